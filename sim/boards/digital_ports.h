// A board whose digital inputs can be fed from its own outputs: the LUMDAQ_SIM key loopback=1
// wires output port n to input port n on every model that offers this interface, as a cable
// between the two connectors would.
#pragma once

#include <cstdint>

namespace lumsim {

class DigitalLoopback {
 public:
  virtual ~DigitalLoopback() = default;
  virtual unsigned di_ports() const = 0;
  virtual void set_di(unsigned port, uint8_t value) = 0;
  // What output port `port` drives, however it was written (register or kernel request).
  virtual uint8_t do_latch(unsigned port) const = 0;
};

}  // namespace lumsim

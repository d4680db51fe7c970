// What a board whose converter runs on its own (a USB module's firmware) tells the acquisition
// engine, besides the BoardModel calls: whether its next sample is there yet, and whether a
// stopped acquisition is still draining. Boards without it deliver whenever the engine asks.
#pragma once

namespace lumsim {

class AcquisitionGate {
 public:
  virtual ~AcquisitionGate() = default;
  // False: no sample now (the module was not armed or started, or no clock edge came yet).
  // True consumes what it needed (an external clock edge, say).
  virtual bool sample_ready() = 0;
  // True: the status keeps reporting a running acquisition although the kernel stopped it.
  virtual bool draining() const = 0;
};

}  // namespace lumsim

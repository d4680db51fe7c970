// The Sarnel board: twelve 14-bit outputs written a byte at a time, two digital input and two
// digital output ports.
//   0x00-0x17  channel n: 2n takes code bits 13-8, 2n+1 bits 7-0 (the code changes on the low byte)
//   0x18, 0x19 digital output port 1, port 0 (read back as written)
//   0x1A, 0x1B digital input port 1, port 0
//   0x1C       synchronous-output enable (bit 0)
//   0x1D       synchronous-output strobe
//   0x22       status: bit 0 set = converter not ready
// Outputs are on a -10 to +10 V scale.
#pragma once

#include <array>

#include "board_model.h"
#include "held_outputs.h"

namespace lumsim {

class SarnelModel : public BoardModel {
 public:
  uint32_t read(uint32_t offset, unsigned width) override;
  void write(uint32_t offset, unsigned width, uint32_t value) override;
  std::string describe() const override;

  uint16_t code(unsigned ch) const { return uint16_t(out_.live(ch)); }
  double volts(unsigned ch) const { return -10.0 + 20.0 * code(ch) / 16383.0; }
  const HeldOutputs& outputs() const { return out_; }

  bool not_ready = false;             // status bit 0
  std::array<uint8_t, 2> di{};        // digital inputs, port 0 and 1
  std::array<uint8_t, 2> dout{};      // digital outputs, port 0 and 1

 private:
  void write_byte(uint32_t offset, uint8_t v);
  uint8_t read_byte(uint32_t offset) const;
  std::array<uint8_t, 24> data_{};
  HeldOutputs out_{12};
};

std::unique_ptr<BoardModel> make_sarnel_model(uint32_t device_type);

}  // namespace lumsim

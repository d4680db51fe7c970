// The Ivaro board: 32 outputs behind one serial 14-bit converter word, and the calibration
// EEPROM pair on a pin register.
//   0x00  converter word: bits 23-20 group select (one-hot, several bits address several groups),
//         19-16 member 0-7, 15-14 register (11 data, 10 zero, 01 span), 13-0 value
//   0x04  read: bit 1 set while a word is being shifted out; write: synchronous-output enable
//   0x08  EEPROM pins (serial_eeprom.h)
//   0x0C  synchronous-output strobe
// Channel 8g + m has converter address 10g + m. Each channel's effective code is
// X' = clamp(X * (span + 1) / 16384 + zero - 8192, 0, 16383), the voltage -10 + 20 X' / 16383.
#pragma once

#include <array>
#include <vector>

#include "board_model.h"
#include "held_outputs.h"
#include "serial_eeprom.h"

namespace lumsim {

class IvaroModel : public BoardModel {
 public:
  IvaroModel();
  uint32_t read(uint32_t offset, unsigned width) override;
  void write(uint32_t offset, unsigned width, uint32_t value) override;
  std::string describe() const override;
  void time_advanced(uint64_t, uint64_t delta_usec) override { pins_.elapse(delta_usec); }

  uint16_t data(unsigned ch) const { return uint16_t(out_.live(ch)); }
  uint16_t zero(unsigned ch) const { return zero_[ch]; }
  uint16_t span(unsigned ch) const { return span_[ch]; }
  uint16_t effective(unsigned ch) const;
  double volts(unsigned ch) const { return -10.0 + 20.0 * effective(ch) / 16383.0; }
  const std::vector<uint32_t>& words() const { return words_; }
  const HeldOutputs& outputs() const { return out_; }
  EepromPins& eeprom() { return pins_; }

  unsigned busy_reads = 1;  // status reads that report busy after each word
  bool busy_stuck = false;

 private:
  std::array<uint16_t, 32> zero_{}, span_{};
  HeldOutputs out_{32};
  std::vector<uint32_t> words_;
  unsigned busy_left_ = 0;
  EepromPins pins_;
};

std::unique_ptr<BoardModel> make_ivaro_model(uint32_t device_type);

}  // namespace lumsim

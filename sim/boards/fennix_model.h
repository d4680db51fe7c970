// The Fennix board: four 12-bit outputs.
//   0x00, 0x02, 0x04, 0x06  data of channel 0-3 (16-bit; a byte write sets only its byte lane;
//                           the converter takes the low 12 bits)
//   0x08                    range control, 2 bits per channel: 0 = 0-5 V, 1 = 0-10 V,
//                           2 = -5..5 V, 3 = -10..10 V (read back as written)
//   0x09                    synchronous-output strobe
//   0x0F                    synchronous-output enable (bit 0)
#pragma once

#include <array>

#include "board_model.h"
#include "held_outputs.h"

namespace lumsim {

class FennixModel : public BoardModel {
 public:
  uint32_t read(uint32_t offset, unsigned width) override;
  void write(uint32_t offset, unsigned width, uint32_t value) override;
  std::string describe() const override;

  uint16_t code(unsigned ch) const { return uint16_t(out_.live(ch)); }
  uint16_t held(unsigned ch) const { return uint16_t(out_.held(ch)); }
  uint8_t range_reg() const { return range_; }
  double volts(unsigned ch) const;  // output voltage of a channel by its range field
  const HeldOutputs& outputs() const { return out_; }

 private:
  void write_byte(uint32_t offset, uint8_t v);
  std::array<uint8_t, 8> data_{};
  uint8_t range_ = 0;
  HeldOutputs out_{4};
};

std::unique_ptr<BoardModel> make_fennix_model(uint32_t device_type);

}  // namespace lumsim

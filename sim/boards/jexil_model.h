// The Jexil board model: the Taviro register layout with a 16-bit converter (the whole data
// word is the sample, bipolar codes offset by 32768), a 1024-sample FIFO, counter 0 on a
// 100 kHz internal clock, and one 16-bit output at offset 10 whose range comes from the
// reference control byte at 14:
//   bits 0-1: 2 = 0 to 5 V, 3 = 0 to 10 V, 0 = -5 to +5 V, 1 = -10 to +10 V
//   bit 2:    external reference (output = -Vref * code / 65536)
// Offset 18 takes trim commands (selector * 256 + value); they are recorded, and a byte read
// of 18 reports the trim interface idle (bit 7 clear).
#pragma once

#include <array>
#include <vector>

#include "taviro_model.h"

namespace lumsim {

// The Jexil's variant record.
const TaviroVariant& jexil_variant();

class JexilModel : public TaviroModel {
 public:
  explicit JexilModel(uint32_t device_type = 0xA100C341u);

  double ao_volts(unsigned ch) const override;
  std::string describe() const override;

  struct TrimWrite {
    unsigned selector;
    unsigned value;
  };
  uint8_t trim(unsigned selector) const { return selector < trims_.size() ? trims_[selector] : 0; }
  const std::vector<TrimWrite>& trim_log() const { return trim_log_; }
  unsigned bad_trim_writes() const { return bad_trim_writes_; }  // selector above 11

 protected:
  bool write_extra(uint32_t offset, unsigned width, uint32_t value) override;
  bool read_extra(uint32_t offset, unsigned width, uint32_t* value) override;

 private:
  std::array<uint8_t, 12> trims_{};
  std::vector<TrimWrite> trim_log_;
  unsigned bad_trim_writes_ = 0;
};

std::unique_ptr<BoardModel> make_jexil_model(uint32_t device_type);

}  // namespace lumsim

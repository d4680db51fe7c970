// The Fennix board model.
#include "fennix_model.h"

#include <cstdio>

namespace lumsim {

// Handles each access to the output board byte by byte, so a word write is its low byte's write
// followed by its high byte's. Data bytes are kept whole for reading back, while the low 12 bits
// of each pair go to the held outputs, whose live codes and the range register give the voltages.
uint32_t FennixModel::read(uint32_t offset, unsigned width) {
  uint32_t v = 0;
  for (unsigned i = 0; i < width; ++i) {
    const uint32_t o = offset + i;
    uint8_t b = o == 0x08 ? range_ : o < data_.size() ? data_[o] : 0;
    v |= uint32_t(b) << (8 * i);
  }
  return v;
}

void FennixModel::write(uint32_t offset, unsigned width, uint32_t value) {
  for (unsigned i = 0; i < width; ++i) write_byte(offset + i, uint8_t(value >> (8 * i)));
}

void FennixModel::write_byte(uint32_t offset, uint8_t v) {
  if (offset < data_.size()) {
    data_[offset] = v;
    const unsigned ch = offset / 2;
    // Both stored lanes form the code, so with sync off a word write of 0x0FFF over zero passes
    // through 0x0FF.
    out_.set(ch, (data_[2 * ch] | unsigned(data_[2 * ch + 1]) << 8) & 0x0FFFu);
  } else if (offset == 0x08) {
    range_ = v;
  } else if (offset == 0x09) {
    out_.strobe();
  } else if (offset == 0x0F) {
    out_.enable_sync(v & 1u);
  }
}

double FennixModel::volts(unsigned ch) const {
  static const double lo[4] = {0, 0, -5, -10}, span[4] = {5, 10, 10, 20};
  // Range 0xE4 gives channel 2 field 2, so code 4095 there is 5 V.
  const unsigned r = (range_ >> (2 * ch)) & 3u;
  return lo[r] + span[r] * code(ch) / 4095.0;
}

std::string FennixModel::describe() const {
  char b[128];
  std::snprintf(b, sizeof b, "Fennix: range 0x%02X, outputs %.3f %.3f %.3f %.3f V", range_, volts(0), volts(1),
                volts(2), volts(3));
  return b;
}

std::unique_ptr<BoardModel> make_fennix_model(uint32_t) { return std::make_unique<FennixModel>(); }

}  // namespace lumsim

// The Sarnel board model.
#include "sarnel_model.h"

#include <cstdio>

namespace lumsim {

// Splits each register access into bytes, lowest offset first, so that read() and write() share
// one byte-wide map. Output bytes collect in data_, and an odd offset passes the finished code to
// out_, which also takes the sync enable and strobe. The high code bits must therefore be written
// before the low byte.
uint8_t SarnelModel::read_byte(uint32_t offset) const {
  switch (offset) {
    case 0x18: return dout[1];
    case 0x19: return dout[0];
    case 0x1A: return di[1];
    case 0x1B: return di[0];
    case 0x22: return not_ready ? 0x01 : 0x00;
    default: return offset < data_.size() ? data_[offset] : 0;
  }
}

uint32_t SarnelModel::read(uint32_t offset, unsigned width) {
  uint32_t v = 0;
  for (unsigned i = 0; i < width; ++i) v |= uint32_t(read_byte(offset + i)) << (8 * i);
  return v;
}

void SarnelModel::write(uint32_t offset, unsigned width, uint32_t value) {
  // Ascending order lets one word write set a channel: 0x0020 stores 0x20, then 0x00, giving code
  // 0x2000.
  for (unsigned i = 0; i < width; ++i) write_byte(offset + i, uint8_t(value >> (8 * i)));
}

void SarnelModel::write_byte(uint32_t offset, uint8_t v) {
  if (offset < data_.size()) {
    data_[offset] = v;
    if (offset & 1u) {
      const unsigned ch = offset / 2;
      // The mask drops the top two bits, keeping the code within 14 bits.
      out_.set(ch, (unsigned(data_[2 * ch] & 0x3Fu) << 8) | data_[2 * ch + 1]);
    }
    return;
  }
  switch (offset) {
    case 0x18: dout[1] = v; break;
    case 0x19: dout[0] = v; break;
    case 0x1C: out_.enable_sync(v & 1u); break;
    case 0x1D: out_.strobe(); break;
    default: break;
  }
}

std::string SarnelModel::describe() const {
  char b[128];
  std::snprintf(b, sizeof b, "Sarnel: channel 0 %.3f V, DO %02X %02X, DI %02X %02X", volts(0), dout[0], dout[1], di[0],
                di[1]);
  return b;
}

std::unique_ptr<BoardModel> make_sarnel_model(uint32_t) { return std::make_unique<SarnelModel>(); }

}  // namespace lumsim

// The plain register file model.
#include "plain_model.h"

namespace lumsim {

// Little-endian: byte i lands in bits 8*i upward. Offsets wrap, so two bytes at 4095 come from
// 4095 and 0.
uint32_t PlainModel::read(uint32_t offset, unsigned width) {
  uint32_t v = 0;
  for (unsigned i = 0; i < width; ++i) v |= uint32_t(regs[(offset + i) % regs.size()]) << (8 * i);
  return v;
}

void PlainModel::write(uint32_t offset, unsigned width, uint32_t value) {
  // Same byte order and wrapping as read.
  for (unsigned i = 0; i < width; ++i) regs[(offset + i) % regs.size()] = uint8_t(value >> (8 * i));
}

std::unique_ptr<BoardModel> make_plain_model(uint32_t) { return std::make_unique<PlainModel>(); }

}  // namespace lumsim

// The plain register file model.
#include <array>
#include "board_model.h"

namespace lumsim {
namespace {
class PlainModel : public BoardModel {
 public:
  uint32_t read(uint32_t offset, unsigned width) override {
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) v |= uint32_t(regs_[(offset + i) % regs_.size()]) << (8 * i);
    return v;
  }
  void write(uint32_t offset, unsigned width, uint32_t value) override {
    for (unsigned i = 0; i < width; ++i) regs_[(offset + i) % regs_.size()] = uint8_t(value >> (8 * i));
  }

 private:
  std::array<uint8_t, 4096> regs_{};
};
}  // namespace

std::unique_ptr<BoardModel> make_plain_model(uint32_t) { return std::make_unique<PlainModel>(); }
}  // namespace lumsim

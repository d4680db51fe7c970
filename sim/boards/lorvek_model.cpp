// The Lorvek board rows of the queue + FIFO board model (see lorvek_model.h).
#include "lorvek_model.h"

namespace lumsim {

namespace {

// Full scale in volts per gain code (0: not a code of the board).
const double kLorvekFs[32] = {5, 2.5, 1.25, 0.625, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              10, 5, 2.5, 1.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr ConverterLayout kLorvekConverter{64, 1024, 16, kLorvekFs};

}  // namespace

const std::vector<QueueBoardVariant>& lorvek_variants() {
  static const std::vector<QueueBoardVariant> all = {
      {"lorvek", 0xC347u, kLorvekConverter, 0, false, false, 8, 1e6, 10e6, true},
      {"lorvek_b", 0xE347u, kLorvekConverter, 0, false, false, 8, 1e6, 10e6, true},
  };
  return all;
}

const QueueBoardVariant* lorvek_variant(uint32_t device_type) {
  for (const QueueBoardVariant& v : lorvek_variants())
    if (v.device_type == device_type) return &v;
  return nullptr;
}

}  // namespace lumsim

/* The Eskran boards: one row per device type, consulted by every operation that asks which board. */
#include "UEskran.h"

namespace lum::eskran {
namespace {

/* full scale by range code; codes 4 to 7 are unipolar (zero code 0), the others bipolar (2048) */
constexpr FP32 kHduRanges[] = {5.0f, 2.5f, 1.25f, 0.625f, 10.0f, 5.0f, 2.5f, 1.25f, 10.0f};
constexpr FP32 kHguRanges[] = {5.0f, 0.5f, 0.05f, 0.005f, 10.0f, 1.0f, 0.1f, 0.01f, 10.0f, 1.0f, 0.1f, 0.01f};

constexpr EskranVariant kVariants[] = {
    {BOARD_ESKRAN_HDU, "Eskran HDU", 8, kHduRanges},
    {BOARD_ESKRAN_HGU, "Eskran HGU", 11, kHguRanges},
};
static_assert(sizeof kHduRanges / sizeof kHduRanges[0] == 9u, "HDU codes 0 to 8");
static_assert(sizeof kHguRanges / sizeof kHguRanges[0] == 12u, "HGU codes 0 to 11");

}  // namespace

const EskranVariant* FindVariant(INT32U device_type) {
  for (const EskranVariant& v : kVariants)
    if (v.type == device_type) return &v;
  return nullptr;
}

const EskranVariant& OpenVariant(INT32U device_type) {
  return device_type == BOARD_ESKRAN_HDU ? kVariants[0] : kVariants[1];
}

}  // namespace lum::eskran

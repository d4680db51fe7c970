/* The Lorvek family: one row per device type, and the gain table of the converter. */
#include "ULorvek.h"

namespace lum::lorvek {

/* codes 0-4 bipolar, 16-19 unipolar; every other entry is not a code of the board */
const FP32 max_volt_Lorvek[kMaxGainArg + 1] = {5.0f, 2.5f, 1.25f, 0.625f, 10.0f, 0, 0, 0, 0, 0, 0,
                                               0,    0,    0,     0,      0,     10.0f, 5.0f, 2.5f, 1.25f};

namespace {
/*                       type             single-channel interrupt start */
constexpr Variant kVariants[] = {
    {BOARD_LORVEK, true},
    {BOARD_LORVEK_B, false},
};
}  // namespace

const Variant* FindVariant(INT32U device_type) {
  for (const Variant& v : kVariants)
    if (v.device_type == device_type) return &v;
  return nullptr;
}

}  // namespace lum::lorvek

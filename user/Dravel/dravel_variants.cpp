/* The Dravel family: one row per device type, and the range table of the converter. */
#include "UDravel.h"

namespace lum::dravel {

const FP32 max_volt_Dravel[32] = {5.0f, 2.5f, 1.25f, 0.625f, 10.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  10.0f, 5.0f, 2.5f, 1.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {
/*                       type            AIConfig  scan start  outputs  output properties */
constexpr Variant kVariants[] = {
    {BOARD_DRAVEL, true, true, true, true},
    {BOARD_DRAVEL_L, false, false, false, false},
};
}  // namespace

const Variant* FindVariant(INT32U device_type) {
  for (const Variant& v : kVariants)
    if (v.device_type == device_type) return &v;
  return nullptr;
}

}  // namespace lum::dravel

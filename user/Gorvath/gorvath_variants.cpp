/* The boards this plug-in serves: one row per device type, consulted by every operation. */
#include "UGorvath.h"

namespace lum::gorvath {

namespace {
constexpr GorvathVariant kVariants[] = {
    {BOARD_GORVATH, "Gorvath", 4, 4096, 10, 10000000u, 2500000u, {5000000u, 10000000u}, 15999999u, 2, 1.0e7f},
};
}  // namespace

const GorvathVariant* FindVariant(INT32U device_type) {
  for (const GorvathVariant& v : kVariants)
    if (v.type == device_type) return &v;
  return nullptr;
}

}  // namespace lum::gorvath

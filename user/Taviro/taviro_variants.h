/* The device types drv_taviro serves (taviro_variants.cpp). */
#ifndef TAVIRO_VARIANTS_H
#define TAVIRO_VARIANTS_H

#include "taviro_core.h"

namespace lum::taviro {

inline constexpr INT32U TAVIRO_VARIANT_COUNT = 8;
extern LUM_HIDDEN const TaviroVariant taviro_variants[TAVIRO_VARIANT_COUNT];

}  // namespace lum::taviro

#endif

/* The one device type drv_jexil serves (jexil_variant.cpp); any other: 24. */
#ifndef JEXIL_VARIANT_H
#define JEXIL_VARIANT_H

#include "taviro_core.h"

namespace lum::taviro {

extern LUM_HIDDEN const TaviroVariant jexil_variants[1];

}  // namespace lum::taviro

#endif

/* Volts to output codes on a Kalvor output range: a pure function, tested alone. */
#ifndef KALVOR_AO_H
#define KALVOR_AO_H

#include <cmath>

#include "lumcpu.h"

namespace lum::taviro {

/* (value - min) * 65535 / (max - min), truncated; values beyond the range give the end codes
 * (a wrapped code would drive the far end of the range), no range (max = min) gives 0, and so
 * does a value that is not a number */
constexpr INT16U KalAoCode(FP32 value, FP32 max, FP32 min) {
  const FP64 span = (FP64)max - (FP64)min;
  if (span == 0.0 || value != value) return 0;
  const FP64 code = ((FP64)value - (FP64)min) * 65535.0 / span;
  if (!(code > 0.0)) return 0;
  if (code >= 65535.0) return 65535;
  return (INT16U)code;
}

}  // namespace lum::taviro

#endif

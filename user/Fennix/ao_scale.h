/* Output scaling: a value in volts or milliamperes to the code of a board's converter. */
#pragma once

#include "fennix_core.h"

namespace lum::fennix {

struct ScaleResult {
  INT32S rc;   /* 0, 10 for a value that is not a number, 32 for an empty or reversed range */
  INT16U code;
};

/* The value is clamped into min..max and scaled by the board's formula for the kind, the code
 * truncated toward zero. */
ScaleResult ScaleToCode(const Variant& v, OutputKind kind, FP32 value, FP32 min, FP32 max);

}  // namespace lum::fennix

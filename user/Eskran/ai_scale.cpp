/* Scaling of input codes: a pure function of its arguments. */
#include "UEskran.h"

namespace lum::eskran {

INT32S AIChannelScale(INT16U raw, FP32 max_volt, INT32U max_count, INT16U gain_offset, FP32* scaled) {
  if (max_count == gain_offset) return ERR_INVALID_SCALE;
  if (scaled == nullptr) return ERR_NULL_POINTER;
  const FP32 span = static_cast<FP32>(static_cast<int64_t>(max_count) - gain_offset);
  *scaled = static_cast<FP32>(static_cast<INT32S>(raw) - gain_offset) * max_volt / span;
  return ERR_NONE;
}

}  // namespace lum::eskran

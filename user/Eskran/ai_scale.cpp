/* Scaling of input codes: a pure function of its arguments. */
#include "UEskran.h"

namespace lum::eskran {

/* the conversion's data bits: high byte 0xAB and low byte 0xC5 (channel 5) are code 0xABC */
static_assert(AssembleSample(0xAB, 0xC5) == 0xABC);
static_assert(AssembleSample(0xFF, 0xFF) == 0xFFF);
/* a scan from channel 14: channel 0 is its third position, never a negative one */
static_assert(ScanPosition(0, 14, 16) == 2);
static_assert(ScanPosition(14, 14, 16) == 0);
static_assert(ScanPosition(13, 14, 16) == 15);
static_assert(ScanPosition(3, 6, 8) == 5);

INT32S AIChannelScale(INT16U raw, FP32 max_volt, INT32U max_count, INT16U gain_offset, FP32* scaled) {
  if (max_count == gain_offset) return ERR_INVALID_SCALE;
  if (scaled == nullptr) return ERR_NULL_POINTER;
  const FP32 span = static_cast<FP32>(static_cast<int64_t>(max_count) - gain_offset);
  *scaled = static_cast<FP32>(static_cast<INT32S>(raw) - gain_offset) * max_volt / span;
  return ERR_NONE;
}

}  // namespace lum::eskran

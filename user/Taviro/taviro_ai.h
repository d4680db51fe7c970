/*
 * Internal helpers of the Taviro input and acquisition code (ai_*.cpp, dll_ai.cpp, dll_fai.cpp):
 * the walk over logical channels and the per-channel scaling used by transfers.
 */
#ifndef TAVIRO_AI_H
#define TAVIRO_AI_H

#include "taviro_core.h"

namespace lum::taviro {

#define TAV_MAX_CHANS 32u

/* bit n of sd_mask: channel n is part of a differential pair */
static inline INT32U TavIsDiff(const DEVICE_DATA* dev, INT32U c) {
  return c < TAV_MAX_CHANS ? (dev->sd_mask >> c) & 1u : 0u;
}

/* logical channels among the P physical ones (a pair counts once) */
INT16U TavLogicalCount(const DEVICE_DATA* dev, INT16U phys);

/* first physical channel of a walk from `start`: lowered to the pair's even member */
INT16U TavFirstChannel(const DEVICE_DATA* dev, INT16U start);

/* the physical channels that `num` logical channels from `start` read, wrapping at P and
 * skipping the odd member of each pair; `chans` holds at least `num` entries; num <= P */
VOID TavWalk(const DEVICE_DATA* dev, INT16U phys, INT16U start, INT16U num, INT16U* chans);

/* software (0) or external (else) triggered conversion without re-programming on time-out;
 * 0, 70 or 24 */
INT32S TavConvert(DEVICE_DATA* dev, INT16U trigmode, INT16U* reading);

/* one logical channel's scaling: volts = ((raw & mask) - offset) * step, exact in single
 * precision when `exact` (then it equals AIScale bit for bit) */
struct TavScale {
  FP32 max_volt{};
  FP32 offset{};
  FP64 step{};
  INT8U exact{};
};
VOID TavScaleFor(DEVICE_DATA* dev, INT16U gain, TavScale* s);

/* volts of samples [start, start + count) of the acquisition buffer into `out`; sample i is
 * scaled with the range of logical channel i mod num_chan of the programmed scan (fai_volts.cpp) */
INT32S TavTransferVolts(DEVICE_DATA* dev, INT32U start, INT32U count, FP32* out);

}  // namespace lum::taviro

#endif

/*
 * Internal helpers of the Taviro input and acquisition code (ai_*.cpp, dll_ai.cpp, dll_fai.cpp):
 * the walk over logical channels and the per-channel scaling used by transfers.
 */
#ifndef TAVIRO_AI_H
#define TAVIRO_AI_H

#include <errno.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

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

/* ---------------------------------------------------------------- background acquisition
 * Pieces of the starts (dll_fai.cpp) that every start of these boards shares. */

/* bytes of `count` samples, or 0 when they would not fit the address space */
size_t TavSampleBytes(INT32U count);

/* whether an acquisition (or the counter) holds the converter: 0, 43 or 50; `scan` as for the
 * scan start, which answers 50 for every conversion source */
INT32S TavStartBusy(DEVICE_DATA* dev, INT8U scan);

/* a refused start request: EFAULT 67, EINVAL 10, any other 101 */
INT32S TavStartError(int err);

/* Locks the buffer and issues the start request `code` with `record`. The kernel fills the
 * buffer while the acquisition runs, so it stays locked; a refused request gives the lock back
 * at once and answers TavStartError. */
template <class Record>
INT32S TavIssueStart(INT32S fd, unsigned long code, Record* record, INT16U* buffer, size_t bytes) {
  (void)mlock(buffer, bytes);
  if (ioctl(fd, code, record) < 0) {
    const INT32S rc = TavStartError(errno);
    (void)munlock(buffer, bytes);
    return rc;
  }
  return ERR_NONE;
}

/* what the device record keeps of an acquisition the kernel has accepted */
struct TavAcquisition {
  INT32U rate;
  INT16U* buffer;
  INT32U count;
  INT16U intr_count;
  INT16U cyclic;
  INT16U clk_src;
  INT16U trig_mode;
  INT16U divisor1, divisor2;
  INT16U half_fifo;
};
VOID TavCommitStart(DEVICE_DATA* dev, const TavAcquisition& a);

/* volts of samples [start, start + count) of the acquisition buffer into `out`; sample i is
 * scaled with the range of logical channel i mod num_chan of the programmed scan (fai_volts.cpp) */
INT32S TavTransferVolts(DEVICE_DATA* dev, INT32U start, INT32U count, FP32* out);

}  // namespace lum::taviro

#endif

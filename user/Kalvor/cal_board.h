/*
 * Board access of the Kalvor calibration: trims, calibration conversions and their averages.
 * Every wait on the board is bounded: a board that stays busy (or never converts) marks the
 * session failed, after which nothing more is asked of it, so a procedure ends instead of
 * hanging.
 */
#ifndef KALVOR_CAL_BOARD_H
#define KALVOR_CAL_BOARD_H

#include "kalvor.h"

namespace lum::taviro {

#define KAL_CTRL_CAL_NORMAL 0x8001u /* calibration source, software trigger */
#define KAL_CTRL_CAL_WARP 0x9001u   /* the same in the high-rate mode */

struct KalCal {
  INT32S fd;
  bool failed; /* a wait on the board timed out */
};

KalCal KalCalOpen(PTR_T phandle);
VOID KalPause(unsigned ms);
VOID KalWrite(KalCal* k, INT16U reg, INT16U value);
/* trim n = value: the word (n << 8) | value to 0x12 */
VOID KalTrim(KalCal* k, unsigned n, unsigned value);
/* waits while the trim interface reports busy (bounded) */
VOID CheckBusy(KalCal* k);
/* the average of kCalSamples conversions of the programmed entry, as a real number and as the
 * truncated integer average; 0 once the session has failed */
FP64 KalAverage(KalCal* k, INT32U* truncated = nullptr);

}  // namespace lum::taviro

#endif

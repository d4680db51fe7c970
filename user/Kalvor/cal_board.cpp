/* Board access of the Kalvor calibration (cal_board.h). */
#include "cal_board.h"

#include <unistd.h>

#include "kalvor_cal.h"

namespace lum::taviro {

#define KAL_TRIM_BUSY 0x0080u     /* read of 0x12: the trim interface is busy */
#define KAL_NOT_READY 0x0100u     /* read of 0x06: no sample yet */
#define KAL_WAIT_POLLS 100000u    /* a board that needs longer does not answer */

KalCal KalCalOpen(PTR_T phandle) { return KalCal{(INT32S)((DEVICE_DATA*)phandle)->fd, false}; }

VOID KalPause(unsigned ms) { usleep(ms * 1000u); }

VOID KalWrite(KalCal* k, INT16U reg, INT16U value) {
  if (!k->failed) uOutpw(k->fd, reg, value);
}

VOID KalTrim(KalCal* k, unsigned n, unsigned value) { KalWrite(k, KAL_REG_TRIM, (INT16U)((n << 8) + (value & 0xFFu))); }

VOID CheckBusy(KalCal* k) {
  for (INT32U i = 0; !k->failed && (uInpw(k->fd, KAL_REG_TRIM) & KAL_TRIM_BUSY); i++)
    if (i == KAL_WAIT_POLLS) k->failed = true;
}

/* one conversion: trigger, wait for the sample, read it */
static INT16U Convert(KalCal* k) {
  uOutpw(k->fd, TAV_REG_AD_DATA, 0);
  for (INT32U i = 0; uInpw(k->fd, TAV_REG_CONTROL) & KAL_NOT_READY; i++) {
    if (i == KAL_WAIT_POLLS) {
      k->failed = true;
      return 0;
    }
  }
  return uInpw(k->fd, TAV_REG_AD_DATA);
}

FP64 KalAverage(KalCal* k, INT32U* truncated) {
  INT32U sum = 0;
  for (int i = 0; i < kCalSamples && !k->failed; i++) sum += Convert(k);
  if (k->failed) sum = 0;
  if (truncated != nullptr) *truncated = sum / (INT32U)kCalSamples;
  return (FP64)sum / kCalSamples;
}

}  // namespace lum::taviro

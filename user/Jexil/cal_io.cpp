/* The calibration worker's access to the board: stoppable, and bounded where the board could hang. */
#include <string.h>
#include <unistd.h>

#include "cal_core.h"

namespace lum::taviro {

namespace {
// Gives the calibration worker register access, conversions, trim writes and sleeps that end early
// with false on a stop request. Waits on the board also give up after JEX_MAX_POLLS reads.
// Finished records are copied under the session lock for the screen to draw.
constexpr INT32U kSleepSliceUs = 10000; /* a stop request is seen within 10 ms of any sleep */
}

bool CalIo::out(INT16U reg, INT16U value) const {
  if (stopped()) return false;
  uOutpw(fd, reg, value);
  return true;
}

bool CalIo::convert(INT16U* sample) const {
  if (!out(JEX_REG_CONVERT, 0)) return false;
  for (INT32U polls = 0;; ++polls) {
    if (stopped() || polls >= JEX_MAX_POLLS) return false;
    if ((uInpw(fd, JEX_REG_CONTROL) & JEX_NO_SAMPLE) == 0) break;
  }
  if (stopped()) return false;
  *sample = uInpw(fd, JEX_REG_CONVERT);
  return true;
}

bool CalIo::check_busy(INT32U* reads) const {
  INT32U n = 0;
  for (;;) {
    // Tested before each read, so n is the exact number of reads made.
    if (stopped() || n >= JEX_MAX_POLLS) {
      if (reads) *reads = n;
      return false;
    }
    ++n;
    if ((uInp(fd, JEX_REG_TRIM) & JEX_TRIM_BUSY) == 0) break;
  }
  if (reads) *reads = n;
  return true;
}

bool CalIo::trim(INT16U selector, INT16U value) const {
  // Selector 3 with value 128 sends 896; a value above 255 would spill into the next selector.
  if (!out(JEX_REG_TRIM, static_cast<INT16U>(selector * 256u + value))) return false;
  return check_busy(nullptr);
}

bool CalIo::sleep_us(INT32U usec) const {
  // 25000 us sleeps as 10000, 10000 and 5000, with a stop check before each.
  while (usec > 0) {
    if (stopped()) return false;
    const INT32U slice = usec < kSleepSliceUs ? usec : kSleepSliceUs;
    usleep(slice);
    usec -= slice;
  }
  return !stopped();
}

void CalIo::publish(int record) const {
  pthread_mutex_lock(&session->lock);
  memcpy(&session->shown[record], &session->work[record], sizeof(CAL_DATA));
  pthread_mutex_unlock(&session->lock);
}

}  // namespace lum::taviro

/*
 * Counter 0 of the board's 8254 for the user: event counting, frequency measurement and pulse
 * output, and the reset of any of the three counters (1 and 2 are the pacer). The counting is
 * the frame's (counter.h); this file checks the calls and does the register work. Register 10
 * selects counter 0's clock: 0 its external input, 2 the 100 kHz clock.
 */
#include <time.h>
#include <unistd.h>

#include "UEskran.h"

namespace lum::eskran {
namespace {

constexpr LumTimer kTimer = {REG_TIMER_CTRL, REG_COUNTER0, COUNTER0_CLOCK_HZ};
constexpr INT8U CW_MODE5_LOW_HIGH = 0x3A; /* counter n: n * 64 + 0x3A */

const LumPortPolicy* Pol() { return &lum_profile.port; }
INT32S Fd(const DEVICE_DATA* dev) { return static_cast<INT32S>(dev->fd); }

/* a monotonic time as the frequency reading keeps it: clock steps never reach the arithmetic */
struct timeval Now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  struct timeval tv;
  tv.tv_sec = ts.tv_sec;
  tv.tv_usec = static_cast<suseconds_t>(ts.tv_nsec / 1000);
  return tv;
}

/* counter 0 loaded with 0xFFFF in mode 0 on its external input */
VOID LoadForCounting(const DEVICE_DATA* dev) {
  uOutp(dev, REG_CLOCK, 0);
  lum_timer_command(Pol(), Fd(dev), &kTimer, LUM_8254_C0_MODE0);
  lum_timer_load(Pol(), Fd(dev), &kTimer, 0xFFFFu);
}

}  // namespace

extern "C" DLL_EXPORT INT32S DLL_CounterEventStart(PTR_T handle, PT_CounterEventStart* lpCounterEventStart) {
  if (lpCounterEventStart == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpCounterEventStart->counter != USER_COUNTER) return ERR_INVALID_CHANNEL;
  LoadForCounting(dev);
  lum_event_start(&dev->evn[USER_COUNTER], lum_timer_latch_read(Pol(), Fd(dev), &kTimer));
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterEventRead(PTR_T handle, PT_CounterEventRead* lpCounterEventRead) {
  if (lpCounterEventRead == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpCounterEventRead->counter != USER_COUNTER) return ERR_INVALID_CHANNEL;
  if (lpCounterEventRead->overflow == nullptr || lpCounterEventRead->count == nullptr) return ERR_NULL_POINTER;
  const INT16U current = lum_timer_latch_read(Pol(), Fd(dev), &kTimer);
  lum_event_update(&dev->evn[USER_COUNTER], current, lpCounterEventRead->count, lpCounterEventRead->overflow);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterFreqStart(PTR_T handle, PT_CounterFreqStart* lpCounterFreqStart) {
  if (lpCounterFreqStart == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpCounterFreqStart->counter != USER_COUNTER) return ERR_INVALID_CHANNEL;
  LoadForCounting(dev);
  usleep(10);
  const struct timeval now = Now();
  lum_freq_start(&dev->freq[USER_COUNTER], lum_timer_latch_read(Pol(), Fd(dev), &kTimer), &now);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterFreqRead(PTR_T handle, PT_CounterFreqRead* lpCounterFreqRead) {
  if (lpCounterFreqRead == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpCounterFreqRead->counter != USER_COUNTER) return ERR_INVALID_CHANNEL;
  if (lpCounterFreqRead->freq == nullptr) return ERR_NULL_POINTER;
  const struct timeval now = Now();
  const INT16U current = lum_timer_latch_read(Pol(), Fd(dev), &kTimer);
  LumFreqState& s = dev->freq[USER_COUNTER];
  const bool time_passed = now.tv_sec != s.pretick.tv_sec ? now.tv_sec > s.pretick.tv_sec : now.tv_usec > s.pretick.tv_usec;
  const bool no_pulse = time_passed && current == (s.precount & 0xFFFFu);
  /* no pulse over some time is 0 Hz; no time passed measures nothing and leaves the last value */
  if (!lum_freq_update(&s, current, &now, lpCounterFreqRead->freq) && no_pulse) *lpCounterFreqRead->freq = 0.0f;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterPulseStart(PTR_T handle, PT_CounterPulseStart* lpCounterPulseStart) {
  if (lpCounterPulseStart == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpCounterPulseStart->counter != USER_COUNTER) return ERR_INVALID_CHANNEL;
  const FP32 period = lpCounterPulseStart->period;
  if (!(period > 0.0f)) return ERR_INVALID_PARAM; /* zero, negative or not a number */
  INT32U divisor = 0;
  /* a divisor the counter cannot hold is refused rather than cut to 16 bits */
  if (!lum_pulse_divisor(period, kTimer.clock_hz, LUM_8254_MODULUS, &divisor)) return ERR_VALUE_OUT_OF_RANGE;
  uOutp(dev, REG_CLOCK, CLOCK_COUNTER0_100K);
  lum_timer_command(Pol(), Fd(dev), &kTimer, LUM_8254_C0_MODE3);
  lum_timer_load(Pol(), Fd(dev), &kTimer, divisor);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterReset(PTR_T handle, INT32U counter) {
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (counter > 2) return ERR_INVALID_CHANNEL;
  lum_timer_set(Pol(), Fd(dev), REG_TIMER_CTRL, static_cast<INT16U>(REG_COUNTER0 + counter),
                static_cast<INT8U>(counter * 64u + CW_MODE5_LOW_HIGH), 0);
  return ERR_NONE;
}

}  // namespace lum::eskran

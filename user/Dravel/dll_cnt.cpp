/*
 * Counter 0 of the 8254 for the caller (FIDs 30 to 35): event counting, frequency measurement,
 * pulse output and reset. Counters 1 and 2 are the pacer; only their reset is served here.
 * The counting itself is the frame's (counter.h); this file does the Dravel register work.
 */
#include "UDravel.h"

namespace lum::dravel {

namespace {

constexpr LumTimer kTimer = {REG_TIMER_CTRL, REG_COUNTER0, 1000000.0f}; /* counter 0 divides 1 MHz */
constexpr INT32U kMaxDivisor = 65536;

/* counter 0 in mode 0 from 0xFFFF, counting external pulses; its first count latched */
INT16U StartCounting(DEVICE_DATA* dev, INT16U control_mask) {
  const INT32S fd = Fd(dev);
  uOutpw(fd, REG_CONTROL, (INT16U)((uInpw(fd, REG_CONTROL) | CTRL_COUNTER0_EXT) & control_mask));
  lum_timer_command(&lum_profile.port, fd, &kTimer, LUM_8254_C0_MODE0);
  lum_timer_load(&lum_profile.port, fd, &kTimer, 0xFFFF);
  return lum_timer_latch_read(&lum_profile.port, fd, &kTimer);
}

}  // namespace

}  // namespace lum::dravel

using namespace lum;
using namespace lum::dravel;

extern "C" {

DLL_EXPORT INT32S DLL_CounterEventStart(PTR_T phandle, PT_CounterEventStart* lpCounterEventStart) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpCounterEventStart == nullptr) return ERR_INVALID_PARAM;
  if (lpCounterEventStart->counter != 0) return ERR_INVALID_CHANNEL;
  lum_event_start(&dev->event, StartCounting(dev, 0x7F));
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_CounterEventRead(PTR_T phandle, PT_CounterEventRead* lpCounterEventRead) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpCounterEventRead == nullptr || lpCounterEventRead->overflow == nullptr || lpCounterEventRead->count == nullptr)
    return ERR_INVALID_PARAM;
  if (lpCounterEventRead->counter != 0) return ERR_INVALID_CHANNEL;
  INT16U cur = lum_timer_latch_read(&lum_profile.port, Fd(dev), &kTimer);
  *lpCounterEventRead->overflow = 0; /* no wrap beyond 32 bits before the first one is seen */
  lum_event_update(&dev->event, cur, lpCounterEventRead->count, lpCounterEventRead->overflow);
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_CounterFreqStart(PTR_T phandle, PT_CounterFreqStart* lpCounterFreqStart) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpCounterFreqStart == nullptr) return ERR_INVALID_PARAM;
  if (lpCounterFreqStart->counter != 0) return ERR_INVALID_CHANNEL;
  const INT32S fd = Fd(dev);
  uOutpw(fd, REG_CONTROL, (INT16U)((uInpw(fd, REG_CONTROL) | CTRL_COUNTER0_EXT) & 0x807F));
  lum_timer_command(&lum_profile.port, fd, &kTimer, LUM_8254_C0_MODE0);
  lum_timer_load(&lum_profile.port, fd, &kTimer, 0xFFFF);
  struct timeval now;
  gettimeofday(&now, nullptr);
  lum_freq_start(&dev->freq, lum_timer_latch_read(&lum_profile.port, fd, &kTimer), &now);
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_CounterFreqRead(PTR_T phandle, PT_CounterFreqRead* lpCounterFreqRead) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpCounterFreqRead == nullptr) return ERR_INVALID_PARAM;
  if (lpCounterFreqRead->counter != 0) return ERR_INVALID_CHANNEL;
  if (lpCounterFreqRead->freq == nullptr) return ERR_INVALID_PARAM;
  const INT32S fd = Fd(dev);
  FP32* freq = lpCounterFreqRead->freq;
  /* a counter that has left mode 0 (pulse output, reset) measures nothing */
  if (lum_timer_status(&lum_profile.port, fd, &kTimer) & LUM_8254_STATUS_MODE) {
    *freq = 0.0f;
    return ERR_NONE;
  }
  INT16U cur = lum_timer_latch_read(&lum_profile.port, fd, &kTimer);
  struct timeval now;
  gettimeofday(&now, nullptr);
  if (!lum_freq_update(&dev->freq, cur, &now, freq)) *freq = 0.0f;
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_CounterPulseStart(PTR_T phandle, PT_CounterPulseStart* lpCounterPulseStart) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpCounterPulseStart == nullptr) return ERR_INVALID_PARAM;
  if (lpCounterPulseStart->counter != 0) return ERR_INVALID_CHANNEL;
  const INT32S fd = Fd(dev);
  uOutpw(fd, REG_CONTROL, (INT16U)(uInpw(fd, REG_CONTROL) & 0x3F)); /* counter 0 from the 1 MHz clock */
  INT32U divisor = 0;
  if (!lum_pulse_divisor(lpCounterPulseStart->period, kTimer.clock_hz, kMaxDivisor, &divisor))
    return ERR_VALUE_OUT_OF_RANGE;
  lum_timer_command(&lum_profile.port, fd, &kTimer, LUM_8254_C0_MODE3);
  lum_timer_load(&lum_profile.port, fd, &kTimer, divisor); /* 65536 as 0, 0 */
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_CounterReset(PTR_T phandle, INT32U counter) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (FindVariant(dev->device_type) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (counter > 2) return ERR_INVALID_CHANNEL;
  ResetCounter(dev, (INT16U)counter);
  return ERR_NONE;
}

}  // extern "C"

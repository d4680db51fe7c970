/*
 * Counter 0 of the board's 8254 for the user: event counting, frequency measurement, pulse
 * output and reset. The counting itself is the frame's (counter.h); this file checks the
 * calls and does the register work. With control-register bit 6 set the counter counts its
 * external input, with it clear it runs from the board's pulse clock (kOutCnt).
 */
#include "taviro_core.h"
#include <unistd.h>
#include "counter.h"
#include "taviro_outcnt.h"

namespace lum::taviro {

// Programs one 16-bit down counter and keeps the software half of its state in the device record.
// A start sets the mode and stores a baseline; a read loads that state, combines it with a fresh
// count and stores the result. Event and frequency state are separate although they share the one
// counter, so a read belongs with a start of its own kind. The mode held in the chip links the
// calls: pulse start and reset leave a mode other than 0, which both reads take to mean that
// counting has ended.
#define TAV_USER_COUNTER 0

static LumTimer TavTimer(void) {
  LumTimer t = {TAV_REG_TIMER_CTRL, TAV_REG_COUNTER0, kOutCnt.pulse_clock_hz};
  return t;
}

/* a known type that lacks the counter (27); unknown types are left to the operations */
static INT8U NoCounter(const DEVICE_DATA* dev) {
  // A type without a table row gives 0 here, so event, frequency and reset calls go on; the pulse
  // start does its own lookup and refuses such a type.
  const TaviroVariant* v = FindVariant(dev->device_type);
  return v != NULL && !v->has_dio_counter;
}

/* counter-0 clock select: 8-bit read-modify-write of the control register's low byte */
static VOID CounterClock(const DEVICE_DATA* dev, INT8U external) {
  INT32S fd = (INT32S)dev->fd;
  // The other bits must survive, among them the low three that TavStartBusy tests: 0x03 becomes
  // 0x43 for the external input and 0x03 again for the pulse clock.
  INT8U ctrl = uInp(fd, TAV_REG_CONTROL);
  ctrl = external ? (INT8U)(ctrl | TAV_CTRL_COUNTER_EXT) : (INT8U)(ctrl & ~TAV_CTRL_COUNTER_EXT);
  uOutp(fd, TAV_REG_CONTROL, ctrl);
}

/* the counter's mode bits are not those of mode 0: a pulse start or a reset has taken it over */
static INT8U LeftCountingMode(const DEVICE_DATA* dev, const LumTimer* t) {
  // Mode 0 is coded as zero in the 8254 status byte, so one set bit under the mask is enough: mode
  // 3 reads 011, mode 4 reads 100.
  return (lum_timer_status(&lum_profile.port, (INT32S)dev->fd, t) & LUM_8254_STATUS_MODE) != 0;
}

static LumEventState LoadEvent(const DEVICE_DATA* dev) {
  // Filled by position, so the order here must match the field order of LumEventState. The caller
  // works on this copy, and the record changes only through StoreEvent.
  LumEventState s = {dev->first_count[TAV_USER_COUNTER], dev->pre_count[TAV_USER_COUNTER],
                     dev->err_count[TAV_USER_COUNTER], dev->overflow[TAV_USER_COUNTER]};
  return s;
}

static VOID StoreEvent(DEVICE_DATA* dev, const LumEventState* s) {
  dev->first_count[TAV_USER_COUNTER] = s->first;
  dev->pre_count[TAV_USER_COUNTER] = s->pre;
  dev->err_count[TAV_USER_COUNTER] = s->err;
  dev->overflow[TAV_USER_COUNTER] = s->overflow;
}

static LumFreqState LoadFreq(const DEVICE_DATA* dev) {
  LumFreqState s = {dev->freq_precount[TAV_USER_COUNTER], dev->freq_pretick[TAV_USER_COUNTER]};
  return s;
}

// Count and time are stored as a pair: a frequency is valid only if both belong to the same
// moment.
static VOID StoreFreq(DEVICE_DATA* dev, const LumFreqState* s) {
  dev->freq_precount[TAV_USER_COUNTER] = s->precount;
  dev->freq_pretick[TAV_USER_COUNTER] = s->pretick;
}

DLL_EXPORT INT32S DLL_CounterEventStart(PTR_T phandle, PT_CounterEventStart* lpCounterEventStart) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (NoCounter(dev)) return ERR_FUNCTION_NOT_SUPPORTED;
  if (lpCounterEventStart == NULL) return ERR_INVALID_PARAM;
  if (lpCounterEventStart->counter != TAV_USER_COUNTER) return ERR_INVALID_CHANNEL;

  const LumPortPolicy* pol = &lum_profile.port;
  INT32S fd = (INT32S)dev->fd;
  LumTimer t = TavTimer();
  lum_timer_command(pol, fd, &t, LUM_8254_C0_MODE0);
  // The counter runs down from here, so ten counted pulses leave 0xFFF5; after 0 it wraps to
  // 0xFFFF and goes on.
  lum_timer_load(pol, fd, &t, 0xFFFF);
  // Latched before the external input is selected: the 8254 holds a latched value until it is
  // read, so events arriving after the switch do not shift the baseline read below.
  lum_timer_command(pol, fd, &t, LUM_8254_C0_LATCH);
  CounterClock(dev, 1);
  LumEventState s;
  lum_event_start(&s, lum_timer_read(pol, fd, &t));
  StoreEvent(dev, &s);
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_CounterEventRead(PTR_T phandle, PT_CounterEventRead* lpCounterEventRead) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (NoCounter(dev)) return ERR_FUNCTION_NOT_SUPPORTED;
  if (lpCounterEventRead == NULL) return ERR_INVALID_PARAM;
  if (lpCounterEventRead->counter != TAV_USER_COUNTER) return ERR_INVALID_CHANNEL;
  if (lpCounterEventRead->overflow == NULL || lpCounterEventRead->count == NULL) return ERR_NULL_POINTER;

  LumTimer t = TavTimer();
  LumEventState s = LoadEvent(dev);
  if (LeftCountingMode(dev, &t)) {
    // The copy is not stored back, so repeated reads after a pulse start or reset work from the
    // same saved state.
    lum_event_frozen(&s, lpCounterEventRead->count, lpCounterEventRead->overflow);
    return ERR_NONE;
  }
  INT16U current = lum_timer_latch_read(&lum_profile.port, (INT32S)dev->fd, &t);
  lum_event_update(&s, current, lpCounterEventRead->count, lpCounterEventRead->overflow);
  StoreEvent(dev, &s);
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_CounterFreqStart(PTR_T phandle, PT_CounterFreqStart* lpCounterFreqStart) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (NoCounter(dev)) return ERR_FUNCTION_NOT_SUPPORTED;
  if (lpCounterFreqStart == NULL) return ERR_INVALID_PARAM;
  if (lpCounterFreqStart->counter != TAV_USER_COUNTER) return ERR_INVALID_CHANNEL;

  const LumPortPolicy* pol = &lum_profile.port;
  INT32S fd = (INT32S)dev->fd;
  LumTimer t = TavTimer();
  // Selected before the load, unlike in the event start: an 8254 takes a written count into its
  // counting element on a clock pulse, which here has to come from the measured input.
  CounterClock(dev, 1);
  lum_timer_command(pol, fd, &t, LUM_8254_C0_MODE0);
  lum_timer_load(pol, fd, &t, LUM_8254_MODULUS);
  usleep(1);
  struct timeval now;
  // The time is taken before the count here and after it in DLL_CounterFreqRead, so the measured
  // interval encloses the counted one.
  gettimeofday(&now, NULL);
  (VOID)lum_timer_latch_read(pol, fd, &t); /* the first latch after loading is discarded */
  LumFreqState s;
  lum_freq_start(&s, lum_timer_latch_read(pol, fd, &t), &now);
  StoreFreq(dev, &s);
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_CounterFreqRead(PTR_T phandle, PT_CounterFreqRead* lpCounterFreqRead) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (NoCounter(dev)) return ERR_FUNCTION_NOT_SUPPORTED;
  if (lpCounterFreqRead == NULL) return ERR_INVALID_PARAM;
  if (lpCounterFreqRead->counter != TAV_USER_COUNTER) return ERR_INVALID_CHANNEL;
  if (lpCounterFreqRead->freq == NULL) return ERR_NULL_POINTER;

  LumTimer t = TavTimer();
  // With the counter in another mode there is no input count to measure: the caller gets 0 with
  // ERR_NONE and the stored baseline stays.
  if (LeftCountingMode(dev, &t)) {
    *lpCounterFreqRead->freq = 0.0f;
    return ERR_NONE;
  }
  INT16U current = lum_timer_latch_read(&lum_profile.port, (INT32S)dev->fd, &t);
  struct timeval now;
  gettimeofday(&now, NULL);
  LumFreqState s = LoadFreq(dev);
  // When the update returns 0 the old baseline stays, and the next read measures over the longer
  // interval since then.
  if (lum_freq_update(&s, current, &now, lpCounterFreqRead->freq)) StoreFreq(dev, &s);
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_CounterPulseStart(PTR_T phandle, PT_CounterPulseStart* lpCounterPulseStart) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  // Tested before the board type, so a null request gives ERR_INVALID_PARAM even on a board
  // without the counter.
  if (lpCounterPulseStart == NULL) return ERR_INVALID_PARAM;
  const TaviroVariant* v = FindVariant(dev->device_type);
  if (v != NULL && !v->has_dio_counter) return ERR_FUNCTION_NOT_SUPPORTED;
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  if (lpCounterPulseStart->counter != TAV_USER_COUNTER) return ERR_INVALID_CHANNEL;
  FP32 period = lpCounterPulseStart->period;
  if (!(period > 0.0f)) return ERR_INVALID_PARAM; /* zero, negative or not a number */

  CounterClock(dev, 0); /* switched first: a refused period leaves the pulse clock selected */
  LumTimer t = TavTimer();
  INT32U divisor = 0;
  if (!lum_pulse_divisor(period, t.clock_hz, LUM_8254_MODULUS, &divisor)) return kOutCnt.pulse_range_error;
  const LumPortPolicy* pol = &lum_profile.port;
  // Mode 3 reloads itself, so the square wave runs on without further calls; a divisor of 4 gives
  // two clocks high and two low.
  lum_timer_command(pol, (INT32S)dev->fd, &t, LUM_8254_C0_MODE3);
  lum_timer_load(pol, (INT32S)dev->fd, &t, divisor);
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_CounterReset(PTR_T phandle, INT32U channel) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (NoCounter(dev)) return ERR_FUNCTION_NOT_SUPPORTED;
  // Only the low 16 bits select the counter, so 0x10000 is accepted as counter 0.
  if ((channel & 0xFFFFu) != TAV_USER_COUNTER) return ERR_INVALID_CHANNEL;
  LumTimer t = TavTimer();
  // Mode 4 sets the output high and makes later reads take their not-counting path. The saved
  // event and frequency state is not cleared.
  lum_timer_command(&lum_profile.port, (INT32S)dev->fd, &t, LUM_8254_C0_MODE4_BCD);
  lum_timer_load(&lum_profile.port, (INT32S)dev->fd, &t, 0);
  return ERR_NONE;
}

}  // namespace lum::taviro

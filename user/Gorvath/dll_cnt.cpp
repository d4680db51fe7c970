/*
 * Counter 0 of the board's 8254 (offsets 0x30-0x36, one byte per access): event counting,
 * pulse output and reset. The counting is the frame's (counter.h); the board selects the
 * counter's clock and gate with bits 1-0 of 0x2A and bit 6 of the byte at 0x06.
 */
#include "counter.h"
#include "gorvath_ops.h"

namespace lum::gorvath {

namespace {

constexpr INT16U kUserCounter = 0;

LumTimer Timer(const GorvathVariant& v) { return LumTimer{kRegTimerCtrl, kRegCounter0, v.counter_clock_hz}; }

/* a byte read-modify-write: (value & keep) | set; 101 when the read is refused */
INT32S ModifyByte(const DEVICE_DATA* dev, INT16U reg, INT8U keep, INT8U set) {
  INT8U b = 0;
  if (!ReadByte(dev, reg, &b)) return ERR_DRIVER_IO;
  uOutp(Fd(dev), reg, INT8U((b & keep) | set));
  return ERR_NONE;
}

INT32S CounterChecks(const DEVICE_DATA* dev, INT32U counter, const GorvathVariant** v) {
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  *v = FindVariant(dev->device_type);
  if (*v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (counter != kUserCounter) return ERR_INVALID_CHANNEL;
  return ERR_NONE;
}

LumEventState LoadEvent(const DEVICE_DATA* dev) {
  return LumEventState{dev->first_count[kUserCounter], dev->pre_count[kUserCounter], dev->err_count[kUserCounter],
                       dev->overflow[kUserCounter]};
}

VOID StoreEvent(DEVICE_DATA* dev, const LumEventState& s) {
  dev->first_count[kUserCounter] = s.first;
  dev->pre_count[kUserCounter] = s.pre;
  dev->err_count[kUserCounter] = s.err;
  dev->overflow[kUserCounter] = s.overflow;
}

}  // namespace

extern "C" DLL_EXPORT INT32S DLL_CounterEventStart(PTR_T phandle, PT_CounterEventStart* lpCounterEventStart) {
  if (lpCounterEventStart == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Dev(phandle);
  const GorvathVariant* v = nullptr;
  INT32S rc = CounterChecks(dev, lpCounterEventStart->counter, &v);
  if (rc != ERR_NONE) return rc;

  const LumPortPolicy* pol = &lum_profile.port;
  const LumTimer t = Timer(*v);
  rc = ModifyByte(dev, kRegClock, 0xFF, kClkCounterGate); /* external clock, gate open */
  if (rc != ERR_NONE) return rc;
  lum_timer_command(pol, Fd(dev), &t, LUM_8254_C0_MODE0);
  lum_timer_load(pol, Fd(dev), &t, 0xFFFF);
  lum_timer_command(pol, Fd(dev), &t, LUM_8254_C0_LATCH);
  rc = ModifyByte(dev, kRegCounterSel, 0xFF, kCounterSelEvent);
  if (rc != ERR_NONE) return rc;
  LumEventState s;
  lum_event_start(&s, lum_timer_read(pol, Fd(dev), &t)); /* a new count: no events, no wraps */
  StoreEvent(dev, s);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterEventRead(PTR_T phandle, PT_CounterEventRead* lpCounterEventRead) {
  if (lpCounterEventRead == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Dev(phandle);
  const GorvathVariant* v = nullptr;
  INT32S rc = CounterChecks(dev, lpCounterEventRead->counter, &v);
  if (rc != ERR_NONE) return rc;
  if (lpCounterEventRead->overflow == nullptr || lpCounterEventRead->count == nullptr) return ERR_NULL_POINTER;

  const LumPortPolicy* pol = &lum_profile.port;
  const LumTimer t = Timer(*v);
  LumEventState s = LoadEvent(dev);
  /* the status read-back tells whether a pulse start or a reset has taken the counter over */
  if ((lum_timer_status(pol, Fd(dev), &t) & LUM_8254_STATUS_MODE) != 0) {
    lum_event_frozen(&s, lpCounterEventRead->count, lpCounterEventRead->overflow);
    return ERR_NONE;
  }
  INT16U current = lum_timer_latch_read(pol, Fd(dev), &t);
  lum_event_update(&s, current, lpCounterEventRead->count, lpCounterEventRead->overflow);
  StoreEvent(dev, s);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterPulseStart(PTR_T phandle, PT_CounterPulseStart* lpCounterPulseStart) {
  if (lpCounterPulseStart == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Dev(phandle);
  const GorvathVariant* v = nullptr;
  INT32S rc = CounterChecks(dev, lpCounterPulseStart->counter, &v);
  if (rc != ERR_NONE) return rc;
  const FP32 period = lpCounterPulseStart->period;
  if (!(period > 0.0f)) return ERR_INVALID_PARAM; /* zero, negative or not a number */

  /* the internal clock is selected first: a refused period leaves it selected */
  rc = ModifyByte(dev, kRegClock, 0xFE, 0x02);
  if (rc != ERR_NONE) return rc;
  rc = ModifyByte(dev, kRegCounterSel, INT8U(~kCounterSelEvent), 0);
  if (rc != ERR_NONE) return rc;
  const LumTimer t = Timer(*v);
  INT32U divisor = 0;
  if (!lum_pulse_divisor(period, t.clock_hz, 0xFFFFu, &divisor)) return ERR_VALUE_OUT_OF_RANGE;
  lum_timer_command(&lum_profile.port, Fd(dev), &t, LUM_8254_C0_MODE3);
  lum_timer_load(&lum_profile.port, Fd(dev), &t, divisor);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterReset(PTR_T phandle, INT32U counter) {
  DEVICE_DATA* dev = Dev(phandle);
  const GorvathVariant* v = nullptr;
  INT32S rc = CounterChecks(dev, counter, &v);
  if (rc != ERR_NONE) return rc;
  const LumTimer t = Timer(*v);
  lum_timer_command(&lum_profile.port, Fd(dev), &t, LUM_8254_C0_MODE4_BCD);
  lum_timer_load(&lum_profile.port, Fd(dev), &t, 0);
  return ERR_NONE;
}

}  // namespace lum::gorvath

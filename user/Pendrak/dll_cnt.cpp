// The three 8254 counters: event counting, frequency, pulse output and reset.
#include <sys/time.h>

#include "dll_ops.h"
#include "pendrak_counter.h"

namespace lum::pendrak {
namespace {

// Programs the 8254 counters through a control word followed by two data bytes, low then high. The
// event and frequency starts load 0xFFFF and save a baseline in the device record; the matching
// reads latch the current count and compare it with that baseline, so a start must come before its
// read. A counter serves one use at a time: starting another measurement, a pulse output or a
// reset on it reprograms the same hardware.
inline constexpr INT16U kCounters = 3;
inline constexpr INT8U CW_MODE0 = 0x30;     // mode 0, low then high byte
inline constexpr INT8U CW_MODE3 = 0x36;     // mode 3, square wave
inline constexpr INT8U CW_MODE4_BCD = 0x39; // mode 4, BCD: parks the counter

INT16U CounterReg(INT16U n) { return static_cast<INT16U>(REG_COUNTER0 + n); }
// The counter number sits in bits 6-7 of the control word: counter 2 gives 0x80, and with CW_MODE0
// added 0xB0.
INT8U Select(INT16U n) { return static_cast<INT8U>(n * 64u); }

// latch counter n and read it, low byte first
INT16U LatchRead(DEVICE_DATA* d, INT16U n) {
  // With the other bits zero this is the 8254 latch command, which holds the count so that both
  // bytes come from the same moment while counting goes on. Both bytes must be read, or the next
  // read would start with the high one.
  uOutp(Fd(d), REG_TIMER_CTRL, Select(n));
  const INT16U low = uInp(Fd(d), CounterReg(n));
  const INT16U high = uInp(Fd(d), CounterReg(n));
  return static_cast<INT16U>(high << 8 | low);
}

// mode 0 from 0xFFFF with the counter on its input
VOID LoadForCounting(DEVICE_DATA* d, INT16U n) {
  // Clears the pulse clock bit and the pacer and DMA request bit along with it.
  uOutp(Fd(d), REG_CONTROL, 0);
  uOutp(Fd(d), REG_TIMER_CTRL, static_cast<INT8U>(Select(n) + CW_MODE0));
  // The 8254 counts down, so 0xFFFF leaves the longest run before it passes zero.
  uOutp(Fd(d), CounterReg(n), 0xFF);
  uOutp(Fd(d), CounterReg(n), 0xFF);
}

// the checks of the device-numbered operations
INT32S NumberedChecks(DEVICE_DATA* d, INT16U counter) {
  if (FindVariant(d->DevCfg.dwBoardID) == nullptr) return DeviceCode(d, ERR_BOARD_NOT_SUPPORTED);
  if (counter >= kCounters) return DeviceCode(d, ERR_INVALID_CHANNEL);
  return ERR_NONE;
}

// the checks of the plain-coded operations
INT32S PlainChecks(DEVICE_DATA* d, INT16U counter) {
  if (FindVariant(d->DevCfg.dwBoardID) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  // A bad counter number is ERR_INVALID_PARAM here but a numbered ERR_INVALID_CHANNEL in
  // NumberedChecks.
  if (counter >= kCounters) return ERR_INVALID_PARAM;
  return ERR_NONE;
}

int64_t MicrosBetween(const struct timeval& a, const struct timeval& b) {
  // The microsecond part may be negative: from 1.9 s to 2.1 s it is 1000000 - 800000 = 200000.
  return (static_cast<int64_t>(b.tv_sec) - a.tv_sec) * 1000000 + (static_cast<int64_t>(b.tv_usec) - a.tv_usec);
}

}  // namespace

extern "C" DLL_EXPORT INT32S DLL_CounterEventStart(PTR_T phandle, PT_CounterEventStart* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (INT32S rc = NumberedChecks(d, p->counter); rc != ERR_NONE) return rc;
  const INT16U n = p->counter;
  d->ulOverFlow[n] = 0;
  d->usFirstCount[n] = 1;
  LoadForCounting(d, n);
  // Latched after the load, so the baseline belongs to this start and not to an earlier use of the
  // counter.
  d->usPreCount[n] = LatchRead(d, n);
  d->usErrCount[n] = 0;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterEventRead(PTR_T phandle, PT_CounterEventRead* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (INT32S rc = NumberedChecks(d, p->counter); rc != ERR_NONE) return rc;
  // Checked before the latch, so a refused call does not touch the counter.
  if (p->overflow == nullptr || p->count == nullptr) return ERR_INVALID_PARAM;
  const INT16U n = p->counter;
  const INT16U cur = LatchRead(d, n);
  EventRead({d->usFirstCount[n], d->usPreCount[n], d->usErrCount[n], d->ulOverFlow[n]}, cur, p->count, p->overflow);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterFreqStart(PTR_T phandle, PT_CounterFreqStart* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (INT32S rc = NumberedChecks(d, p->counter); rc != ERR_NONE) return rc;
  const INT16U n = p->counter;
  d->freq_overflow[n] = 0;
  d->freq_predata[n] = 0;
  d->usFirstCount[n] = 1;
  LoadForCounting(d, n);
  struct timeval now;
  // Time and count are taken back to back, because any delay between them goes into the measured
  // interval.
  gettimeofday(&now, nullptr);
  d->freq_precount[n] = LatchRead(d, n);
  d->freq_pretick[n] = now;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterFreqRead(PTR_T phandle, PT_CounterFreqRead* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (INT32S rc = PlainChecks(d, p->counter); rc != ERR_NONE) return rc;
  if (p->freq == nullptr) return ERR_INVALID_PARAM;
  const INT16U n = p->counter;
  const INT16U cur = LatchRead(d, n);
  struct timeval now;
  gettimeofday(&now, nullptr);
  // The baseline moves on only when FreqRead accepts the interval, so each accepted read measures
  // from the previous accepted one. Otherwise the old baseline stays, the interval keeps growing,
  // and the call still returns ERR_NONE.
  if (FreqRead(d->freq_precount[n], cur, MicrosBetween(d->freq_pretick[n], now), p->freq)) {
    d->freq_precount[n] = cur;
    d->freq_pretick[n] = now;
    d->usFirstCount[n] = 0;
  }
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterPulseStart(PTR_T phandle, PT_CounterPulseStart* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (INT32S rc = PlainChecks(d, p->counter); rc != ERR_NONE) return rc;
  const INT16U n = p->counter;
  // Switches to the counter clock; writing the whole register also clears the pacer and DMA
  // request bit.
  uOutp(Fd(d), REG_CONTROL, CONTROL_PULSE_CLOCK);
  const INT16U divisor = PulseDivisor(p->period);
  uOutp(Fd(d), REG_TIMER_CTRL, static_cast<INT8U>(Select(n) + CW_MODE3));
  // The byte order is the one CW_MODE3 announces: divisor 1000 (0x03E8) goes out as 0xE8, then
  // 0x03.
  uOutp(Fd(d), CounterReg(n), static_cast<INT8U>(divisor & 0xFFu));
  uOutp(Fd(d), CounterReg(n), static_cast<INT8U>(divisor >> 8));
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterReset(PTR_T phandle, INT32U counter) {
  // Tested at full 32-bit width, since the later narrowing would turn 65536 into counter 0.
  if (counter >= kCounters) return ERR_INVALID_PARAM;  // before the variant is looked at
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (FindVariant(d->DevCfg.dwBoardID) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  const INT16U n = static_cast<INT16U>(counter);
  uOutp(Fd(d), REG_TIMER_CTRL, static_cast<INT8U>(Select(n) + CW_MODE4_BCD));
  // The control word announces two bytes, so both are written; after only one, the chip would take
  // the next write as the high byte.
  uOutp(Fd(d), CounterReg(n), 0);
  uOutp(Fd(d), CounterReg(n), 0);
  return ERR_NONE;
}

}  // namespace lum::pendrak

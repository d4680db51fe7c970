// PWM output (continuous, or a counted number of periods gated by counter c - 1) and PWM input
// measurement.
#include <sys/time.h>

#include "quorvel_ops.h"

namespace lum::quorvel {

namespace {

// Produces pulse-width output on a counter and measures the high and low times of an input on an
// even and odd pair. For output, DLL_CounterPWMSetting works out counts and modes, and
// DLL_CounterPWMEnable, which refuses a counter without a successful setting, starts it; a counted
// output also occupies counter c - 1. For input, DLL_PWMStartRead first finds the frequency,
// because the capture clock and the waiting time depend on it, and then captures both phases.
// cnt_src records which counters are taken, and freq_src does the same for the frequency outputs.
constexpr INT16U kModePwm = 0x0036, kModePwmCounted = 0x1036, kModePwmGate = 0x0026;
constexpr INT16U kModeCaptureHigh = 0xA048, kModeCaptureHighOut = 0xA848, kCaptureLowOffset = 0x5000;
constexpr double kPwmInSettleS = 3.0;

VOID WriteMode(DEVICE_DATA* dev, unsigned c, INT16U mode) { uOutpw(Fd(dev), RegMode(c), mode); }

// The gate counter c - 1 of a counted PWM on c: `count` periods of `period` ms, low time `low` ms.
INT32S SetPWMGateCounter(DEVICE_DATA* dev, unsigned c, INT32U count, double period, double low) {
  if (count == 0) return ERR_NONE;
  // The gate is counter c - 1, so a counted output needs an odd counter.
  if ((c & 1u) == 0) return ERR_INVALID_CHANNEL;
  if (dev->cnt_src[c - 1] != kIdle || dev->cnt_src[c] != kIdle) return ERR_COUNTER_BUSY;
  const double gate = count * period;
  // Written as a negated range so that a NaN is refused too. For example, 100 periods of 2 ms need
  // a 200 ms gate.
  if (!(gate > 0.5 && gate <= 60000)) return ERR_VALUE_OUT_OF_RANGE;
  const GateCount g = PwmGateSearch(gate);
  if (!g.ok) return ERR_VALUE_OUT_OF_RANGE;
  // The source code is the output number plus 4, here output c - 1. For c = 1 the mode is 0x0426.
  const INT16U mode = g.clock.master() ? kModePwmGate : static_cast<INT16U>((c + 3) << 8 | kModePwmGate);
  uOutpw(Fd(dev), RegLoad(c - 1), 1);
  // the full count when one more clock period (and the search error) still ends inside the low time
  const double clock_ms = 1000.0 / g.clock.hz, error_ms = g.error * 1000.0;
  // With a 100 kHz clock and no error, one clock period is 0.01 ms: a low time of 0.5 ms keeps the
  // full count, one of 0.01 ms takes one less.
  const bool full = clock_ms + error_ms < low - 1e-6 && g.count != 0xFFFF;
  uOutpw(Fd(dev), RegHold(c - 1), static_cast<INT16U>(full ? g.count : g.count - 1));
  if (!g.clock.master()) {
    OutStateOr(dev, c - 1, kOutPwmRequested);
    const INT32S rc = FreqOutClock(dev, c - 1, g.clock);
    if (rc != ERR_NONE) return rc;
    OutStateSet(dev, c - 1, kOutPwm);
  }
  // Only remembered here; DLL_CounterPWMEnable writes it to the register.
  dev->cnt_mode[c - 1] = mode;
  return ERR_NONE;
}

// The capture of one high and one low phase of the input (results in µs).
VOID PWMStart(DEVICE_DATA* dev, unsigned c, FP32 f, bool master) {
  const INT16U m = master ? kModeCaptureHigh : static_cast<INT16U>(kModeCaptureHighOut | (c / 2) << 8);
  for (unsigned k : {c, c + 1}) {
    uOutp(Fd(dev), RegCommand(k), kCmdStop);
    uOutp(Fd(dev), RegCommand(k), kCmdReset);
  }
  uOutp(Fd(dev), kRegStrobe, PairMask(c));
  WriteMode(dev, c, m);
  WriteMode(dev, c + 1, static_cast<INT16U>(m + kCaptureLowOffset));
  uOutpw(Fd(dev), RegLoad(c), 1);
  uOutpw(Fd(dev), RegLoad(c + 1), 1);
  IssuePairCommand(dev, c, kCmdLoadStart);
  const FP32 period_ms = 1000.0f / f;
  // Waits two whole periods and 10 ms more, so a complete high and low phase fit in wherever the
  // capture begins. At 50 Hz that is 50 ms; above 1 kHz a flat 5 ms is enough.
  SleepMs(period_ms < 1.0f ? 5.0 : static_cast<INT32U>(period_ms) * 2.0 + 10, Caller::Host);
  IssuePairCommand(dev, c, kCmdLatch);
  INT16U high = uInpw(Fd(dev), RegHold(c)), low = uInpw(Fd(dev), RegHold(c + 1));
  // A full count in either phase makes both unusable, so both times are reported as 0.
  if (high == 0xFFFF || low == 0xFFFF) high = low = 0;
  // in double: hold * 1,000,000 overflows 32 bits for holds above 4294
  const double clock = dev->pwm_clk_rate[c];
  dev->pwm_high_val[c] = static_cast<FP32>(high * 1e6 / clock);
  dev->pwm_low_val[c] = static_cast<FP32>(low * 1e6 / clock);
  // only the clock this measurement started is stopped
  FreqOutResetIf(dev, GateOutput(c), kOutPwmIn);
  dev->cnt_src[c] = dev->cnt_src[c + 1] = kIdle;
}

INT32S CounterPWMConfig(DEVICE_DATA* dev, unsigned c, FP32 f) {
  const Clock clock = PwmInputClock(f);
  dev->pwm_clk_rate[c] = static_cast<INT32U>(clock.hz);
  if (!clock.master()) {
    // An output already in use is refused before its clock is touched.
    if (OutState(dev, GateOutput(c)) != 0) return ERR_COUNTER_BUSY;
    const INT32S rc = FreqOutClock(dev, GateOutput(c), clock);
    if (rc != ERR_NONE) {
      FreqOutReset(dev, GateOutput(c));
      return rc;
    }
    // This mark lets PWMStart stop the clock after the capture; without it FreqOutResetIf would
    // leave the output running.
    OutStateOr(dev, GateOutput(c), kOutPwmIn);
  }
  dev->cnt_src[c] = static_cast<INT16U>(dev->cnt_src[c] | kUsePwmIn);
  dev->cnt_src[c + 1] = static_cast<INT16U>(dev->cnt_src[c + 1] | kUsePwmIn);
  PWMStart(dev, c, f, clock.master());
  return ERR_NONE;
}

double Seconds() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + tv.tv_usec * 1e-6;
}

// The frequency the pair's input has: one coarse measurement, then up to 3 s of reads while
// it is 0. Whatever the reads started (threads, the gate clock) is ended before the capture.
INT32S MeasureInputFrequency(DEVICE_DATA* dev, unsigned c, FP32* f) {
  INT32S rc = FreqRead(dev, c);
  *f = Load(dev->freq_record[c]);
  const double t0 = Seconds();
  while (rc == ERR_NONE && *f == 0.0f && Seconds() - t0 < kPwmInSettleS) {
    // This may still return the old 0 while a thread measures. After the waits below, the next
    // round reads what the thread published. High and mid threads are not awaited, since they loop
    // as long as the input stays in their range.
    rc = CounterFreqRead(dev, c, f);
    // a slow measurement publishes once from its thread: wait for it rather than spin on reads
    AwaitThread(dev, c, Role::Low);
    AwaitThread(dev, c, Role::Manual);
  }
  // Threads go first, because they could otherwise still drive the counters or change the output
  // state being cleared below.
  const INT32S stop = StopPairThreads(dev, c);
  if (stop != ERR_NONE) return stop;
  FreqOutResetIf(dev, GateOutput(c), kOutGate);
  dev->cnt_src[c] = dev->cnt_src[c + 1] = kIdle;
  dev->freq_measure[c / 2] = 0;
  OutStateSet(dev, GateOutput(c), 0);
  // Puts back the value handed to the caller, as a thread may have published another one before it
  // was stopped.
  if (rc == ERR_NONE) Store(dev->freq_record[c], *f);
  return rc;
}

}  // namespace

}  // namespace lum::quorvel

namespace lum::quorvel {

extern "C" DLL_EXPORT INT32S DLL_CounterPWMSetting(PTR_T handle, PT_CounterPWMSetting* lpCounterPWMSetting) {
  DEVICE_DATA* dev = Device(handle);
  const PT_CounterPWMSetting* p = lpCounterPWMSetting;
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (p == nullptr) return ERR_INVALID_PARAM;
  const unsigned c = p->Port;
  if (c >= kCounters) return ERR_INVALID_CHANNEL;
  // An even counter may be serving as the gate of a counted output on c + 1, and must then not be
  // reprogrammed.
  if ((c & 1u) == 0 && dev->cnt_src[c + 1] == kUsePwm && dev->pwm_cyclic[c + 1] == 0) return ERR_COUNTER_BUSY;
  // Seconds become milliseconds: a Period of 0.01 is 10 ms.
  const FP32 period = p->Period * 1000.0f, high = p->HiPeriod * 1000.0f;
  if (!(period > 0.5f && period <= 60000.0f)) return ERR_VALUE_OUT_OF_RANGE;
  if (!(high >= 0.5f && high < 60000.0f && high < period)) return ERR_VALUE_OUT_OF_RANGE;
  const FP32 low = period - high;
  const bool counted = p->OutCount != 0;

  // nothing of the counter's state changes until the setting has succeeded
  auto fail = [dev, c](INT32S rc) {
    // After a failure DLL_CounterPWMEnable refuses this counter until a setting succeeds.
    dev->pwm_set_flag[c] = 0;
    return rc;
  };
  const PwmCounts counts = PwmClockSearch(low, high);
  if (!counts.ok) return fail(ERR_VALUE_OUT_OF_RANGE);
  const INT16U base = counted ? kModePwmCounted : kModePwm;
  const INT16U mode = counts.clock.master() ? base : static_cast<INT16U>((c + 4) << 8 | base);
  const double e = counts.clock.hz;
  // The period the rounded counts really give. The gate is computed from it, since a small
  // rounding error would add up over many periods.
  const double actual_period = (counts.low + counts.high) / e * 1000.0;
  const double actual_low = actual_period - counts.high / e * 1000.0;
  INT32S rc = SetPWMGateCounter(dev, c, p->OutCount, actual_period, actual_low);
  if (rc != ERR_NONE) return fail(rc);
  uOutpw(Fd(dev), RegLoad(c), static_cast<INT16U>(counts.low - 1));
  uOutpw(Fd(dev), RegHold(c), static_cast<INT16U>(counts.high - 1));
  if (!counts.clock.master()) {
    OutStateOr(dev, c, kOutPwmRequested);
    rc = FreqOutClock(dev, c, counts.clock);
    if (rc != ERR_NONE) return fail(rc);
    OutStateSet(dev, c, kOutPwm);
  }
  // An output already running takes the new mode at once, an idle one waits for the enable call.
  // Only a continuous setting gets here while running, as SetPWMGateCounter reports a counted one
  // as busy.
  if (dev->cnt_src[c] == kUsePwm) WriteMode(dev, c, mode);
  dev->cnt_mode[c] = mode;
  dev->pwm_cyclic[c] = counted ? 0 : 1;
  dev->pwm_set_flag[c] = 1;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterPWMEnable(PTR_T handle, INT32U channel) {
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const unsigned c = channel;
  if (c >= kCounters) return ERR_INVALID_CHANNEL;
  if (dev->pwm_set_flag[c] != 1) return ERR_INVALID_PARAM;
  const bool counted = dev->pwm_cyclic[c] == 0 && c > 0;
  if (counted) {
    // The low three mode bits are cleared while arming and then restored: 0x0026 becomes 0x0020
    // for that step.
    WriteMode(dev, c - 1, static_cast<INT16U>(dev->cnt_mode[c - 1] & 0xFFF8u));
    IssueCommand(dev, c - 1, kCmdArm);
    WriteMode(dev, c - 1, dev->cnt_mode[c - 1]);
  }
  WriteMode(dev, c, static_cast<INT16U>(dev->cnt_mode[c] & 0xFFFBu));
  IssueCommand(dev, c, kCmdLoadStart);
  WriteMode(dev, c, dev->cnt_mode[c]);
  if (counted) {
    // The gate starts last, when the output counter is already loaded and started; the other order
    // could lose part of the counted time.
    IssueCommand(dev, c - 1, kCmdLoadStart);
    dev->cnt_src[c - 1] = kUsePwm;
  }
  dev->cnt_src[c] = kUsePwm;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_PWMStartRead(PTR_T handle, PT_PWMStartRead* lpPWMStartRead) {
  DEVICE_DATA* dev = Device(handle);
  const PT_PWMStartRead* p = lpPWMStartRead;
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (p == nullptr) return ERR_INVALID_PARAM;
  const unsigned c = p->usChan;
  if (c >= kCounters || (c & 1u)) return ERR_INVALID_CHANNEL;
  if (p->flHiperiod == nullptr || p->flLowperiod == nullptr) return ERR_NULL_POINTER;
  if (dev->cnt_src[c] != kIdle || dev->cnt_src[c + 1] != kIdle) return ERR_COUNTER_BUSY;

  FP32 f = 0;
  INT32S rc = MeasureInputFrequency(dev, c, &f);
  if (rc != ERR_NONE) return rc;
  // No signal or one outside the range is not an error: both times are returned as 0. The upper
  // limit is 5 MHz plus one 500 Hz step of the coarse gate.
  if (f < 1.0f || f > 5000500.0f) {
    *p->flHiperiod = *p->flLowperiod = 0;
    return ERR_NONE;
  }
  rc = CounterPWMConfig(dev, c, f);
  if (rc != ERR_NONE) return rc;
  *p->flHiperiod = dev->pwm_high_val[c];
  *p->flLowperiod = dev->pwm_low_val[c];
  return ERR_NONE;
}

}  // namespace lum::quorvel

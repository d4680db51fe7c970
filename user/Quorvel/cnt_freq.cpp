// Frequency measurement on a counter pair (c even, c + 1): the coarse gate method, the longer
// gates with the high and mid threads, the fast and slow pulse-width methods (the slow one in
// the low thread) and the manual gate (the manual thread).
#include <stdio.h>

#include "quorvel_core.h"

namespace lum::quorvel {

namespace {

// Measures the frequency at an even counter and its odd partner, either by counting edges during a
// gate or by timing the two phases of one pulse. CounterFreqStart is the way in: without a gate
// period it runs a 2 ms gate, whose count decides whether the result is published at once, refined
// by a longer gate in a thread, or replaced by the pulse-width path, which goes from the fast
// clock to the slow one. The steps hand their state on through freq, gate_val, cnt_val and the
// flag arrays, and CounterFreqRead returns what was last published in freq_record.
constexpr INT16U kCoarseGateMs = 2, kCoarseLoad = 40000;
constexpr FP32 kMaxHz = 20000000.0f;
// Clocks in Hz for the pulse-width method. A 16-bit phase can last about 3.3 ms at the fast clock
// and about 0.66 s at the slow one.
constexpr FP32 kMasterClock = 20000000.0f, kSlowClock = 100000.0f;
constexpr INT16U kModeGate = 0x0016, kModeGatedEdges = 0x9C48;
constexpr INT16U kModeHighFast = 0xA040, kModeLowFast = 0xF040, kModeHighSlow = 0xA840, kModeLowSlow = 0xF840;

// Declared early because the methods call in a circle: FreqMHStart can reach FreqMLStart, which
// can go back to FreqMHConfig or on to FreqMMConfig.
INT32S FreqMHConfig(DEVICE_DATA* dev, unsigned c, Caller who);
INT32S FreqMMConfig(DEVICE_DATA* dev, unsigned c, FP32 clock);

// freq is the working estimate that the loops and method choices test; freq_record is the value
// readers load while a thread may be writing it.
VOID Publish(DEVICE_DATA* dev, unsigned c, FP32 f) {
  dev->freq[c] = f;
  Store(dev->freq_record[c], f);
}

VOID WriteMode(DEVICE_DATA* dev, unsigned c, INT16U mode) { uOutpw(Fd(dev), RegMode(c), mode); }

// The gate sequence: load both counters, start them, wait for the gate, latch the partner.
INT16U RunGate(DEVICE_DATA* dev, unsigned c, INT16U load, INT16U partner_load, double sleep_ms, INT8U latch_mask,
               Caller who) {
  uOutpw(Fd(dev), RegLoad(c), load);
  uOutpw(Fd(dev), RegLoad(c + 1), partner_load);
  IssuePairCommand(dev, c, kCmdLoadStart);
  // The wait has to outlast the gate, or the latch would catch an unfinished count. The callers
  // pass at least twice the gate time.
  SleepMs(sleep_ms, who);
  uOutp(Fd(dev), RegCommand(c + 1), kCmdLatch);
  uOutp(Fd(dev), kRegStrobe, latch_mask);
  return uInpw(Fd(dev), RegHold(c + 1));
}

// ---------------------------------------------------------------- threads (run by ThreadMain)

// Repeats a long gate while the estimate stays in [lo, hi) and no stop is asked for.
VOID GateLoop(MeasureThread* t, FP32 lo, FP32 hi, const INT16U& stop, INT16U load, double sleep_ms, INT8U latch_mask,
              FP32 gate_ms) {
  DEVICE_DATA* dev = t->dev;
  const unsigned c = t->counter;
  while (dev->freq[c] >= lo && dev->freq[c] < hi && !Load(stop)) {
    const INT16U n = RunGate(dev, c, load, 1, sleep_ms, latch_mask, Caller::Thread);
    // Scales the count to one second: 15000 edges in a 2000 ms gate are 7500 Hz. The result also
    // decides whether the loop goes round again.
    Publish(dev, c, static_cast<FP32>(n) * 1000.0f / gate_ms);
  }
}

VOID FreqHThread(MeasureThread* t) {
  DEVICE_DATA* dev = t->dev;
  const unsigned c = t->counter;
  // With a one-second gate the count equals the frequency, so the 50000 limit keeps it within 16
  // bits.
  GateLoop(t, 10000.0f, 50000.0f, dev->stop_high_flag[c], 10000, 2000, PairMask(c), 1000.0f);
  // Makes the next FreqMHStart fall back to the coarse gate, and keeps SetGateSrc from starting
  // another high thread until that has happened.
  Store<INT16U>(dev->freq_high_flag[c], 1);
  FreqOutResetIf(dev, GateOutput(c), kOutGate);
}

VOID FreqMThread(MeasureThread* t) {
  DEVICE_DATA* dev = t->dev;
  const unsigned c = t->counter;
  GateLoop(t, 5000.0f, 10000.0f, dev->stop_mid_flag[c], dev->cnt_val[c], 4000, Mask(c + 1), 2000.0f);
  Store<INT16U>(dev->freq_mid_flag[c], 1);
  FreqOutResetIf(dev, GateOutput(c), kOutGate);
}

INT32S FreqMLStart(DEVICE_DATA* dev, unsigned c, FP32 clock, Caller who);

VOID FreqLThread(MeasureThread* t) {
  DEVICE_DATA* dev = t->dev;
  const unsigned c = t->counter;
  // Runs a single pass. If it ends in FreqMMConfig again, this thread's own slot still counts as
  // existing, so no second low thread is started.
  const INT32S rc = FreqMLStart(dev, c, dev->clk_rate[c], Caller::Thread);
  if (rc != ERR_NONE) {
    printf("something is wrong in low thread.\n");
    Store(dev->err_num[c], rc);
  }
}

VOID FreqManualThread(MeasureThread* t) {
  DEVICE_DATA* dev = t->dev;
  const unsigned c = t->counter;
  // its own copy: a later start may store another gate period while this one measures
  const INT32S g = static_cast<INT32S>(t->gate_ms);
  IssuePairCommand(dev, c, kCmdLoadStart);
  SleepMs(static_cast<double>(t->gate_ms) * 2 + 1, Caller::Thread);
  uOutp(Fd(dev), RegCommand(c + 1), kCmdLatch);
  uOutp(Fd(dev), kRegStrobe, PairMask(c));
  const INT16U n = uInpw(Fd(dev), RegHold(c + 1));
  // The partner was loaded with 1, so a count of 1 means no edge arrived and is published as 0 Hz.
  Publish(dev, c, n == 1 ? 0.0f : static_cast<FP32>(n) * 1000.0f / static_cast<FP32>(g));
}

// ---------------------------------------------------------------- methods
// A longer gate for a coarse count n of 10..9999.
INT32S SetGateSrc(DEVICE_DATA* dev, unsigned c, INT16U n, INT16U gate) {
  if (dev->reenter_flag != 0) OutStateSet(dev, GateOutput(c), 0);
  dev->reenter_flag++;
  // Widened to 32 bits before multiplying, since 9999 * 1000 does not fit 16. A count of 50 in 2
  // ms gives 25000 Hz.
  const INT32U estimate = static_cast<INT32U>(n) * 1000u / gate;
  dev->freq[c] = static_cast<FP32>(estimate);
  const GateRange row = GateSource(estimate);
  if (!row.ok) return ERR_NONE;
  const INT16U mode = uInpw(Fd(dev), RegMode(c));
  // Adds the clock source to the mode read back, leaving its other bits set. For c = 2 the gate
  // mode 0x0016 becomes 0x0916.
  WriteMode(dev, c, static_cast<INT16U>(mode | ((8 + c / 2) << 8)));
  const INT32S rc = FreqOutClock(dev, GateOutput(c), row.clock);
  if (rc != ERR_NONE) return rc;
  OutStateOr(dev, GateOutput(c), kOutGate);
  // These must be stored before a thread starts: the mid thread takes its load from cnt_val.
  dev->gate_val[c] = row.gate_ms;
  dev->cnt_val[c] = row.load;
  dev->gate_level = row.level;
  if (row.gate_ms == 1000) {
    if (!ThreadExists(dev, c, Role::High) && !Load(dev->freq_high_flag[c])) return StartThread(dev, c, Role::High, FreqHThread);
    return ERR_NONE;
  }
  if (row.gate_ms == 2000) {
    if (!ThreadExists(dev, c, Role::Mid) && !Load(dev->freq_mid_flag[c])) return StartThread(dev, c, Role::Mid, FreqMThread);
    return ERR_NONE;
  }
  // No thread refines this range, so the coarse estimate itself becomes the published value.
  Store(dev->freq_record[c], dev->freq[c]);
  return ERR_NONE;
}

INT32S FreqMLConfig(DEVICE_DATA* dev, unsigned c, Caller who) {
  dev->clk_rate[c] = kMasterClock;
  // Zero stops FreqMLStart from turning back to the gate method and gives a later slow pass its
  // longest wait, 1300 ms.
  dev->freq[c] = 0;
  WriteMode(dev, c, kModeHighFast);
  WriteMode(dev, c + 1, kModeLowFast);
  return FreqMLStart(dev, c, kMasterClock, who);
}

INT32S FreqMHStart(DEVICE_DATA* dev, unsigned c, INT16U gate, INT16U load, Caller who) {
  if (ThreadExists(dev, c, Role::High)) return ERR_NONE;
  if (Load(dev->freq_high_flag[c])) {
    gate = kCoarseGateMs;
    load = kCoarseLoad;
    Store<INT16U>(dev->freq_high_flag[c], 0);
  }
  if (ThreadExists(dev, c, Role::Mid)) return ERR_NONE;
  if (Load(dev->freq_mid_flag[c])) {
    gate = kCoarseGateMs;
    load = kCoarseLoad;
    Store<INT16U>(dev->freq_mid_flag[c], 0);
  }
  const INT16U n = RunGate(dev, c, load, 1, dev->gate_val[c] * 2.0 + 10, PairMask(c), who);
  // Each count of the 2 ms gate is worth 500 Hz, so 9 or fewer is too coarse and the pulse is
  // timed instead. Up to 9999 a longer gate is tried; from 10000 (5 MHz) the coarse result is good
  // enough to publish.
  if (n <= 9) return FreqMLConfig(dev, c, who);
  if (n <= 9999) return SetGateSrc(dev, c, n, gate);
  const FP32 f = static_cast<FP32>(n) * 1000.0f / static_cast<FP32>(gate);
  if (n <= 60000) {
    Publish(dev, c, f);
  } else {
    FreqOutResetIf(dev, GateOutput(c), kOutGate);
  }
  return f > kMaxHz ? ERR_VALUE_OUT_OF_RANGE : ERR_NONE;
}

INT32S FreqMHConfig(DEVICE_DATA* dev, unsigned c, Caller who) {
  if (Load(dev->stop_high_flag[c]) == 1) return ERR_NONE;
  dev->freq_measure[c / 2] = 1;
  WriteMode(dev, c, kModeGate);
  WriteMode(dev, c + 1, kModeGatedEdges);
  return FreqMHStart(dev, c, dev->gate_val[c], kCoarseLoad, who);
}

INT32S FreqMLStart(DEVICE_DATA* dev, unsigned c, FP32 clock, Caller who) {
  dev->clk_rate[c] = clock;
  uOutpw(Fd(dev), RegLoad(c), 0xFFFF);
  uOutpw(Fd(dev), RegLoad(c + 1), 0xFFFF);
  uOutpw(Fd(dev), RegCommand(c), kCmdLoadStart);
  uOutpw(Fd(dev), RegCommand(c + 1), kCmdLoadStart);
  uOutp(Fd(dev), kRegStrobe, PairMask(c));
  const INT32U sleep_ms = clock == kMasterClock ? 15u : static_cast<INT32U>(1200.0f / (dev->freq[c] + 1.0f)) + 100u;
  SleepMs(sleep_ms, who);
  IssuePairCommand(dev, c, kCmdLatch);
  const INT16U hold_h = uInpw(Fd(dev), RegHold(c)), hold_l = uInpw(Fd(dev), RegHold(c + 1));
  const INT16U h = static_cast<INT16U>(~hold_h), l = static_cast<INT16U>(~hold_l);
  // The counters run down from 0xFFFF, so the complement is the elapsed count: hold 0xFF37 gives
  // 200. A zero on either side means a phase that never counted or used the full range. At 20 MHz,
  // h = l = 5000 gives 2000 Hz.
  if (h != 0 && l != 0 && hold_h != 0 && hold_l != 0) {
    if (dev->freq[c] >= 5000.0f) {
      dev->gate_val[c] = kCoarseGateMs;
      return FreqMHConfig(dev, c, who);
    }
    // in floating point: an integer quotient would round 1.5 Hz down to 1 Hz
    Publish(dev, c, clock / static_cast<FP32>(static_cast<INT32U>(h) + l));
    return ERR_NONE;
  }
  // Only a long slow pass, the first since the start, may conclude that there is no signal. A fast
  // pass waits just 15 ms and goes on to the slow clock below.
  if (sleep_ms > 1000 && dev->freq_low_flag[c] == 1) {
    Publish(dev, c, 0.0f);
    dev->freq_low_flag[c] = 0;
    return ERR_NONE;
  }
  return FreqMMConfig(dev, c, clock);
}

INT32S FreqMMConfig(DEVICE_DATA* dev, unsigned c, FP32 clock) {
  (void)clock;
  if (c >= kCounters || (c & 1u)) return ERR_INVALID_CHANNEL;
  dev->freq_low_flag[c]++;
  WriteMode(dev, c, static_cast<INT16U>(kModeHighSlow | (c / 2) << 8));
  WriteMode(dev, c + 1, static_cast<INT16U>(kModeLowSlow | (c / 2) << 8));
  const INT32S rc = FreqOutClock(dev, GateOutput(c), OutputClock(5, 1));
  if (rc != ERR_NONE) return rc;
  // Set before the thread is created, because FreqLThread reads its clock from here.
  dev->clk_rate[c] = kSlowClock;
  if (!ThreadExists(dev, c, Role::Low)) return StartThread(dev, c, Role::Low, FreqLThread);
  return ERR_NONE;
}

INT32S FreqManualStart(DEVICE_DATA* dev, unsigned c) {
  const ManualGate row = ManualGateClock(static_cast<INT32S>(dev->gate_period[c]));
  if (!row.ok) return ERR_VALUE_OUT_OF_RANGE;
  if (row.clock.master()) {
    WriteMode(dev, c, kModeGate);
  } else {
    WriteMode(dev, c, static_cast<INT16U>(0x0816u | (c / 2) << 8));
    const INT32S rc = FreqOutClock(dev, GateOutput(c), row.clock);
    if (rc != ERR_NONE) return rc;
    OutStateOr(dev, GateOutput(c), kOutGate);
  }
  WriteMode(dev, c + 1, kModeGatedEdges);
  uOutpw(Fd(dev), RegLoad(c), row.load);
  uOutpw(Fd(dev), RegLoad(c + 1), 1);
  // Stored last before the start, since the thread reads it at once; modes and loads are also in
  // place by then.
  Slot(dev, c, Role::Manual).gate_ms = dev->gate_period[c];
  return StartThread(dev, c, Role::Manual, FreqManualThread);
}

}  // namespace

INT32S CounterFreqStart(DEVICE_DATA* dev, unsigned c, FP32 gate_period) {
  if (c >= kCounters || (c & 1u)) return ERR_INVALID_CHANNEL;
  // Zero keeps the period stored by an earlier call, and a stored period other than zero selects
  // the manual gate below.
  if (gate_period != 0) dev->gate_period[c] = gate_period;
  bool running = false;
  for (Role r : {Role::High, Role::Mid, Role::Low, Role::Manual}) {
    // Finished threads are joined first, so that only one still measuring counts as running. The
    // resets below rely on no thread using this state.
    ReapThread(dev, c, r);
    running = running || ThreadExists(dev, c, r);
  }
  if (running) return ERR_NONE;  // the running measurement keeps publishing
  dev->freq_low_flag[c] = 0;
  dev->cnt_val[c] = kCoarseLoad;
  dev->gate_val[c] = kCoarseGateMs;
  dev->gate_level = 0;
  Store<INT16U>(dev->stop_high_flag[c], 0);
  Store<INT16U>(dev->stop_mid_flag[c], 0);
  const INT32S rc = dev->gate_period[c] != 0 ? FreqManualStart(dev, c) : FreqMHConfig(dev, c, Caller::Host);
  if (rc == ERR_NONE) {
    dev->cnt_src[c] = kUseFreq;
    OutStateSet(dev, GateOutput(c), kOutGate);
  }
  return rc;
}

INT32S CounterFreqRead(DEVICE_DATA* dev, unsigned c, FP32* freq) {
  const INT32S rc = CounterFreqStart(dev, c, dev->gate_period[c]);
  if (rc != ERR_NONE) return rc;
  const FP32 f = Load(dev->freq_record[c]);
  // Leaves *freq untouched when the published value is out of range.
  if (f > kMaxHz) return ERR_VALUE_OUT_OF_RANGE;
  *freq = f;
  return ERR_NONE;
}

INT32S FreqRead(DEVICE_DATA* dev, unsigned c) {
  dev->gate_val[c] = kCoarseGateMs;
  WriteMode(dev, c, kModeGate);
  WriteMode(dev, c + 1, kModeGatedEdges);
  const INT16U n = RunGate(dev, c, kCoarseLoad, 1, kCoarseGateMs * 2.0 + 10, PairMask(c), Caller::Host);
  if (n > 60000) {
    FreqOutResetIf(dev, GateOutput(c), kOutPwmIn);
    return ERR_VALUE_OUT_OF_RANGE;
  }
  // The smallest count above the preload, 2, already reads as 1000 Hz; a slower input may read as
  // 0 here.
  Publish(dev, c, n <= 1 ? 0.0f : static_cast<FP32>(n) * 1000.0f / kCoarseGateMs);
  return ERR_NONE;
}

}  // namespace lum::quorvel

// Counter configuration, event counting, pulse output, the frequency outputs and the counter
// reset: exported operations that the entry does not route.
#include <stdio.h>

#include "quorvel_ops.h"

namespace lum::quorvel {

namespace {

// Programs the counters through their mode, load and hold registers and records in cnt_src what
// each one is in use for. A start sets that use, and the reset reads it to decide which outputs
// and partner counters to stop as well, then sets the counter idle again. A configuration call can
// come before an event start, which then keeps the caller's mode. The frequency calls check their
// arguments and pass the work to helpers.
constexpr INT16U kModeEvent = 0x0218, kModePulse = 0x0016;
constexpr INT16U kModeSourceBits = 0x0F00;

}  // namespace

// Stops the counter's threads before its registers are reset. If a thread cannot be stopped, the
// error is returned with the registers and cnt_src untouched, so the counter still counts as in
// use and the reset can be called again.
INT32S CounterReset(DEVICE_DATA* dev, unsigned c) {
  if (c >= kCounters) return ERR_INVALID_CHANNEL;
  for (Role r : {Role::Low, Role::Mid, Role::High, Role::Manual}) {
    const INT32S rc = StopThread(dev, c, r);
    if (rc != ERR_NONE) return rc;
  }
  ResetCounterRegs(dev, c);
  // the partner of a pair that a coarse measurement used (only an even counter has one)
  if ((c & 1u) == 0 && dev->freq_measure[c / 2] == 1) {
    // For counter 2 the flag is freq_measure[1] and the partner is counter 3.
    ResetCounterRegs(dev, c + 1);
    dev->freq_measure[c / 2] = 0;
  }
  // Read before the counter is marked idle, since the branches below depend on it.
  const INT16U use = dev->cnt_src[c];
  // the output this counter's own use started
  if (use & (kUseFreq | kUsePwmIn)) {
    FreqOutResetIf(dev, GateOutput(c), kOutGate | kOutPwmIn);
  } else if (use == kUsePulse || use == kUsePwm) {
    // A pulse on the master clock starts no output, so the output is reset only when its state
    // shows a pulse or PWM.
    const INT16U state = OutState(dev, c);
    if (state == kOutPulse || state == kOutPwm) FreqOutReset(dev, c);
  }
  // a counted PWM also stops its gate counter c - 1
  if (use == kUsePwm && dev->pwm_cyclic[c] == 0 && (c & 1u)) {
    // With c = 5 this stops counter 4 and frees it too; left marked as in use, it would be refused
    // by the next event start.
    ResetCounterRegs(dev, c - 1);
    if (OutState(dev, c - 1) == kOutPwm) FreqOutReset(dev, c - 1);
    dev->cnt_src[c - 1] = kIdle;
  }
  // Comes last, so that the counter is not offered as free while its outputs are still being
  // stopped.
  dev->cnt_src[c] = kIdle;
  return ERR_NONE;
}

}  // namespace lum::quorvel

namespace lum::quorvel {

extern "C" DLL_EXPORT INT32S DLL_CounterConfig(PTR_T handle, PT_CounterConfig* lpCounterConfig) {
  DEVICE_DATA* dev = Device(handle);
  const PT_CounterConfig* p = lpCounterConfig;
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (p == nullptr) return ERR_INVALID_PARAM;
  const unsigned c = p->usCounter;
  if (c >= kCounters) return ERR_INVALID_CHANNEL;
  if (p->usInitValue == 0) return ERR_INVALID_PARAM;

  // Tells the next DLL_CounterEventStart to leave the mode and load registers as they are set
  // here.
  dev->cnt_cfg_flag[c] = 1;
  uOutp(Fd(dev), RegCommand(c), kCmdReset);
  uOutp(Fd(dev), kRegStrobe, Mask(c));
  // The fields are joined without shifting or masking, so the caller has to pass each one already
  // in its bit position.
  const INT16U mode = static_cast<INT16U>(p->usCountMode | p->usCountEdge | p->usCountDirect | p->usOutputEnable |
                                          p->usClkSrc | p->usOutputMode | p->usGateSrc | p->usGatePolarity);
  uOutpw(Fd(dev), RegMode(c), mode);
  uOutpw(Fd(dev), RegLoad(c), p->usInitValue);
  uOutpw(Fd(dev), RegHold(c), p->usInitValue);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterEventStart(PTR_T handle, PT_CounterEventStart* lpCounterEventStart) {
  DEVICE_DATA* dev = Device(handle);
  const PT_CounterEventStart* p = lpCounterEventStart;
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (p == nullptr) return ERR_INVALID_PARAM;
  const unsigned c = p->counter;
  if (c >= kCounters) return ERR_INVALID_CHANNEL;
  // a busy counter is refused before anything of it changes
  if (dev->cnt_src[c] != kIdle) return ERR_COUNTER_BUSY;

  if (dev->cnt_cfg_flag[c]) {
    // The configuration serves one start; the next one without a new DLL_CounterConfig uses
    // kModeEvent and a load of 1.
    dev->cnt_cfg_flag[c] = 0;  // keep the caller's configuration
  } else {
    uOutpw(Fd(dev), RegMode(c), kModeEvent);
    uOutpw(Fd(dev), RegLoad(c), 1);
  }
  CounterStart(dev, c);
  dev->cnt_src[c] = kUseEvent;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterEventRead(PTR_T handle, PT_CounterEventRead* lpCounterEventRead) {
  DEVICE_DATA* dev = Device(handle);
  const PT_CounterEventRead* p = lpCounterEventRead;
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (p == nullptr) return ERR_INVALID_PARAM;
  const unsigned c = p->counter;
  if (c >= kCounters) return ERR_INVALID_CHANNEL;
  if (p->count == nullptr) return ERR_NULL_POINTER;

  INT32U count = 0;
  // With bit 0x20 of the mode register set, nothing is latched and the count is reported as 0.
  if ((uInpw(Fd(dev), RegMode(c)) & 0x20u) == 0) {
    // The latch has to come before the read, because the count is taken from the hold register.
    IssueCommand(dev, c, kCmdLatch);
    count = uInpw(Fd(dev), RegHold(c));
  }
  *p->count = count;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterPulseStart(PTR_T handle, PT_CounterPulseStart* lpCounterPulseStart) {
  DEVICE_DATA* dev = Device(handle);
  const PT_CounterPulseStart* p = lpCounterPulseStart;
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (p == nullptr) return ERR_INVALID_PARAM;
  const unsigned c = p->counter;
  if (c >= kCounters) return ERR_INVALID_CHANNEL;
  // Written as a negated range test so that NaN, which fails both comparisons, is refused as well.
  if (!(p->period >= 0.001f && p->period <= 50.0f)) return ERR_VALUE_OUT_OF_RANGE;

  uOutpw(Fd(dev), RegMode(c), kModePulse);
  uOutpw(Fd(dev), RegLoad(c), 1);
  const PulseRow row = PulseClock(p->period);
  if (!row.ok) return ERR_VALUE_OUT_OF_RANGE;
  INT16U source_bits = 0;
  // On the master clock the source bits stay 0 and no frequency output is taken.
  if (!row.clock.master()) {
    const INT32S rc = FreqOutClock(dev, c, row.clock);
    if (rc != ERR_NONE) return rc;
    // Recorded so that CounterReset finds the output and stops it together with the counter.
    OutStateSet(dev, c, kOutPulse);
    // the counter counts the divided clock of output c
    source_bits = static_cast<INT16U>((4 + c) << 8);
  }
  const INT16U mode = uInpw(Fd(dev), RegMode(c));
  uOutpw(Fd(dev), RegLoad(c), row.load);
  uOutpw(Fd(dev), RegHold(c), row.load);
  // Only the source field changes: for counter 2 the bits are (4 + 2) << 8 = 0x0600, so a mode
  // read back as 0x0016 becomes 0x0616.
  uOutpw(Fd(dev), RegMode(c), static_cast<INT16U>((mode & ~kModeSourceBits) | source_bits));
  CounterStart(dev, c);
  dev->cnt_src[c] = kUsePulse;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_FreqOutStart(PTR_T handle, PT_FreqOutStart* lpFreqOutStart) {
  DEVICE_DATA* dev = Device(handle);
  const PT_FreqOutStart* p = lpFreqOutStart;
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (p == nullptr) return ERR_INVALID_PARAM;
  if (p->usChannel > 3) return ERR_INVALID_CHANNEL;
  return FreqOutStart(dev, p->usChannel, p->usDivider, p->usFoutSrc);
}

extern "C" DLL_EXPORT INT32S DLL_FreqOutReset(PTR_T handle, INT32U channel) {
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (channel >= kCounters) return ERR_INVALID_CHANNEL;
  FreqOutReset(dev, channel);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterReset(PTR_T handle, INT32U channel) {
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (channel >= kCounters) return ERR_INVALID_CHANNEL;
  return CounterReset(dev, channel);
}

extern "C" DLL_EXPORT INT32S DLL_CounterFreqStart(PTR_T handle, PT_CounterFreqStart* lpCounterFreqStart) {
  DEVICE_DATA* dev = Device(handle);
  const PT_CounterFreqStart* p = lpCounterFreqStart;
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (p == nullptr) return ERR_INVALID_PARAM;
  return CounterFreqStart(dev, p->counter, static_cast<FP32>(p->GatePeriod));
}

extern "C" DLL_EXPORT INT32S DLL_CounterFreqRead(PTR_T handle, PT_CounterFreqRead* lpCounterFreqRead) {
  DEVICE_DATA* dev = Device(handle);
  const PT_CounterFreqRead* p = lpCounterFreqRead;
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (p == nullptr) return ERR_INVALID_PARAM;
  const unsigned c = p->counter;
  // An odd counter is refused because a measurement is addressed by the even counter of a pair,
  // and its partner c + 1 may be part of it.
  if (c >= kCounters || (c & 1u)) return ERR_INVALID_CHANNEL;
  if (p->freq == nullptr) return ERR_NULL_POINTER;
  return CounterFreqRead(dev, c, p->freq);
}

}  // namespace lum::quorvel

// Register sequences of the counter block and the frequency outputs.
#include <errno.h>
#include <time.h>

#include "quorvel_core.h"

namespace lum::quorvel {

namespace {

// Holds out_mu for a scope.
class OutLock {
 public:
  explicit OutLock(DEVICE_DATA* dev) : mu_(&dev->out_mu) { pthread_mutex_lock(mu_); }
  ~OutLock() { pthread_mutex_unlock(mu_); }
  OutLock(const OutLock&) = delete;
  OutLock& operator=(const OutLock&) = delete;

 private:
  pthread_mutex_t* mu_;
};

// Frequency output k from `divisor` and `clk_src` (a clock code already in bits 11-8).
INT32S FreqOut(DEVICE_DATA* dev, unsigned k) {
  // The register holds divisor - 1 in its low four bits, hence 1 to 16.
  if (dev->divisor == 0 || dev->divisor > 16) return ERR_INVALID_PARAM;
  if ((dev->clk_src & 0x00FFu) != 0 || dev->clk_src > 0x0700u) return ERR_INVALID_PARAM;
  // Divisor 5 with clock code 0x0100 is written as 0x1104.
  uOutpw(Fd(dev), RegFreqOut(k), static_cast<INT16U>(dev->clk_src | (dev->divisor - 1) | 0x1000u));
  dev->freq_src[k] = static_cast<INT16U>(dev->freq_src[k] | kOutStarted);
  return ERR_NONE;
}

// The caller must hold out_mu. FreqOutReset and FreqOutResetIf share this step because locking the
// default mutex twice in one thread would deadlock.
VOID FreqOutResetLocked(DEVICE_DATA* dev, unsigned k) {
  uOutpw(Fd(dev), RegFreqOut(k), 0);
  dev->freq_src[k] = 0;
}

}  // namespace

VOID IssueCommand(DEVICE_DATA* dev, unsigned c, INT8U cmd) {
  uOutp(Fd(dev), RegCommand(c), cmd);
  uOutp(Fd(dev), kRegStrobe, Mask(c));
}

// Both commands are written before a single strobe covers the pair, so neither counter is strobed
// ahead of the other.
VOID IssuePairCommand(DEVICE_DATA* dev, unsigned c, INT8U cmd) {
  uOutp(Fd(dev), RegCommand(c), cmd);
  uOutp(Fd(dev), RegCommand(c + 1), cmd);
  uOutp(Fd(dev), kRegStrobe, PairMask(c));
}

VOID CounterStart(DEVICE_DATA* dev, unsigned c) {
  IssueCommand(dev, c, kCmdArm);
  IssueCommand(dev, c, kCmdStart);
}

VOID ResetCounterRegs(DEVICE_DATA* dev, unsigned c) {
  uOutp(Fd(dev), RegCommand(c), kCmdStop);
  uOutp(Fd(dev), RegCommand(c), kCmdReset);
  uOutp(Fd(dev), kRegStrobe, Mask(c));
}

INT32S FreqOutStart(DEVICE_DATA* dev, unsigned k, INT16U divider, INT16U code) {
  // divisor and clk_src are shared by all outputs of the device, so the lock is held from storing
  // them until FreqOut has used them.
  OutLock lock(dev);
  dev->divisor = divider;
  dev->clk_src = code;
  return FreqOut(dev, k);
}

INT32S FreqOutClock(DEVICE_DATA* dev, unsigned k, const Clock& clock) {
  return FreqOutStart(dev, k, clock.divider, static_cast<INT16U>(clock.source << 8));
}

VOID FreqOutReset(DEVICE_DATA* dev, unsigned k) {
  OutLock lock(dev);
  FreqOutResetLocked(dev, k);
}

VOID FreqOutResetIf(DEVICE_DATA* dev, unsigned k, INT16U bits) {
  OutLock lock(dev);
  // Test and reset happen under one lock, so the output cannot change hands in between.
  if (dev->freq_src[k] & bits) FreqOutResetLocked(dev, k);
}

VOID OutStateSet(DEVICE_DATA* dev, unsigned k, INT16U value) {
  OutLock lock(dev);
  dev->freq_src[k] = value;
}

VOID OutStateOr(DEVICE_DATA* dev, unsigned k, INT16U bits) {
  OutLock lock(dev);
  dev->freq_src[k] = static_cast<INT16U>(dev->freq_src[k] | bits);
}

INT16U OutState(DEVICE_DATA* dev, unsigned k) {
  OutLock lock(dev);
  return dev->freq_src[k];
}

VOID SleepMs(double ms, Caller who) {
  const bool cancellable = who == Caller::Thread;
  if (cancellable) {
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    // Measurement threads can be cancelled only within this method. The test before the sleep acts
    // on a request already pending, the one after it on a request that came late.
    pthread_testcancel();
  }
  if (ms > 0) {
    const double ns = ms * 1e6;
    struct timespec ts;
    // Splits the time into seconds and the rest: 1500 ms becomes 1 s and 500,000,000 ns.
    ts.tv_sec = static_cast<time_t>(ns / 1e9);
    ts.tv_nsec = static_cast<long>(ns - static_cast<double>(ts.tv_sec) * 1e9);
    // nanosleep leaves the remaining time in ts, so a sleep interrupted by a signal continues
    // instead of starting over.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
  if (cancellable) {
    pthread_testcancel();
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
  }
}

}  // namespace lum::quorvel

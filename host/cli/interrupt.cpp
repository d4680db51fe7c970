/*
 * Turns stop signals into a flag that long waits poll, and supplies the clock and sleep for them.
 * The handler only stores the signal number in g_signal; finish_as_signalled() raises that signal
 * again after the command has cleaned up.
 */
#include "interrupt.h"

#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdio>

namespace lumdaq {

namespace {

volatile sig_atomic_t g_signal = 0;

void on_stop_signal(int sig) { g_signal = sig; }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void catch_interrupt() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  // Holds back the other stop signals while the handler runs, so one store cannot interrupt
  // another.
  for (int sig : kStopSignals) sigaddset(&sa.sa_mask, sig);
  // No SA_RESTART: a wait in progress returns, so the command notices at once.
  sa.sa_flags = SA_RESETHAND;
  for (int sig : kStopSignals) sigaction(sig, &sa, nullptr);
}

bool interrupted() { return g_signal != 0; }

int stop_signal() { return g_signal; }

void finish_as_signalled() {
  const int sig = g_signal;
  if (sig == 0) return;
  // Death by a signal skips the flush that a normal exit does.
  std::fflush(nullptr);
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  // A blocked signal would stay pending and raise() would return.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

unsigned long long monotonic_usec() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<unsigned long long>(ts.tv_sec) * 1000000ull + static_cast<unsigned long long>(ts.tv_nsec) / 1000u;
}

bool pause_ms(long ms) {
  if (ms <= 0) return !interrupted();  // even a zero sleep costs the timer slack
  struct timespec left {ms / 1000, (ms % 1000) * 1000000L};
  // nanosleep() stores the unslept rest in left, so resuming after some other signal does not
  // lengthen the pause.
  while (!interrupted() && nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  return !interrupted();
}

}  // namespace lumdaq

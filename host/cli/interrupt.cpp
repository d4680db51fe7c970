#include "interrupt.h"

#include <signal.h>
#include <time.h>

#include <cerrno>

namespace lumdaq {

namespace {

volatile sig_atomic_t g_interrupted = 0;

void on_interrupt(int) { g_interrupted = 1; }

}  // namespace

void catch_interrupt() {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a wait in progress returns, so the command notices at once.
  sa.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &sa, nullptr);
}

bool interrupted() { return g_interrupted != 0; }

bool pause_ms(long ms) {
  struct timespec left {ms / 1000, (ms % 1000) * 1000000L};
  while (!interrupted() && nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  return !interrupted();
}

}  // namespace lumdaq

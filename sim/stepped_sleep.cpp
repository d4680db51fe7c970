// Stepped sleeps: with the virtual clock on, a sleep normally advances the clock and returns at
// once. In stepped mode the sleeps of every thread other than the one that switched the mode on
// (the test's own thread) wait instead until the virtual clock has reached their end, so that a
// board's background threads move exactly as far as the test advances the clock.
//
// The wait polls the clock in short real sleeps and uses atomics only: it runs inside the
// interposed sleep calls, where a thread sanitizer does not follow locks taken underneath its
// own sleep interceptors.
#include <pthread.h>

#include <atomic>

#include "sim_internal.h"

namespace lumsim {
namespace detail {

namespace {

std::atomic<bool> g_on{false};
std::atomic<pthread_t> g_stepper{};     // the thread whose sleeps stay instant
std::atomic<int> g_sleepers{0};
std::atomic<uint64_t> g_wakeups{0};
std::atomic<uint64_t> g_generation{0};  // moved when the mode is switched off: every sleeper leaves

void leave(void*) { g_sleepers.fetch_sub(1); }

}  // namespace

bool stepped_sleep_ns(uint64_t ns) {
  if (!g_on.load() || pthread_equal(g_stepper.load(), pthread_self())) return false;
  const uint64_t until = virtual_now_ns(CLOCK_MONOTONIC) + ns;
  const uint64_t generation = g_generation.load();
  g_sleepers.fetch_add(1);
  // the real nanosleep is a cancellation point: a thread cancelled while it waits leaves through
  // the handler with the count right
  pthread_cleanup_push(leave, nullptr);
  while (generation == g_generation.load() && virtual_now_ns(CLOCK_MONOTONIC) < until) {
    struct timespec tick {0, 100000};
    real::nanosleep(&tick, nullptr);
  }
  pthread_cleanup_pop(1);
  g_wakeups.fetch_add(1);
  return true;
}

}  // namespace detail

void use_stepped_sleeps(bool on) {
  detail::g_stepper.store(pthread_self());
  if (!on) detail::g_generation.fetch_add(1);
  detail::g_on.store(on);
}

int stepped_sleepers() { return detail::g_sleepers.load(); }

uint64_t stepped_wakeups() { return detail::g_wakeups.load(); }

}  // namespace lumsim

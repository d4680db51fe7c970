// Stepped sleeps: with the virtual clock on, a sleep normally advances the clock and returns at
// once. In stepped mode the sleeps of every thread other than the one that switched the mode on
// (the test's own thread) wait instead until the virtual clock has reached their end, so that a
// board's background threads move exactly as far as the test advances the clock.
#include <pthread.h>

#include <atomic>

#include "sim_internal.h"

namespace lumsim {
namespace detail {

namespace {

pthread_mutex_t g_mu = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_cv = PTHREAD_COND_INITIALIZER;
bool g_on = false;            // guarded by g_mu
pthread_t g_stepper{};        // the thread whose sleeps stay instant
int g_sleepers = 0;           // guarded by g_mu
std::atomic<uint64_t> g_wakeups{0};
uint64_t g_generation = 0;    // bumped when the mode is switched off: every sleeper leaves

void unlock_and_leave(void*) {
  --g_sleepers;
  pthread_mutex_unlock(&g_mu);
}

}  // namespace

bool stepped_sleep_ns(uint64_t ns) {
  pthread_mutex_lock(&g_mu);
  if (!g_on || pthread_equal(g_stepper, pthread_self())) {
    pthread_mutex_unlock(&g_mu);
    return false;
  }
  const uint64_t until = virtual_now_ns(CLOCK_MONOTONIC) + ns;
  const uint64_t generation = g_generation;
  ++g_sleepers;
  // pthread_cond_wait is a cancellation point: a thread cancelled while it sleeps leaves
  // through the handler with the lock released and the count right.
  pthread_cleanup_push(unlock_and_leave, nullptr);
  while (generation == g_generation && virtual_now_ns(CLOCK_MONOTONIC) < until) pthread_cond_wait(&g_cv, &g_mu);
  pthread_cleanup_pop(1);
  g_wakeups.fetch_add(1);
  return true;
}

void stepped_clock_moved() {
  pthread_mutex_lock(&g_mu);
  pthread_cond_broadcast(&g_cv);
  pthread_mutex_unlock(&g_mu);
}

}  // namespace detail

void use_stepped_sleeps(bool on) {
  pthread_mutex_lock(&detail::g_mu);
  detail::g_on = on;
  detail::g_stepper = pthread_self();
  if (!on) ++detail::g_generation;
  pthread_cond_broadcast(&detail::g_cv);
  pthread_mutex_unlock(&detail::g_mu);
}

int stepped_sleepers() {
  pthread_mutex_lock(&detail::g_mu);
  const int n = detail::g_sleepers;
  pthread_mutex_unlock(&detail::g_mu);
  return n;
}

uint64_t stepped_wakeups() { return detail::g_wakeups.load(); }

}  // namespace lumsim

#include "quorvel_fixture.h"

#include <dirent.h>
#include <pthread.h>
#include <time.h>

#include <chrono>

// A cancelled measurement thread leaves its sleep by a jump over the frames below it, as thread
// cancellation does in code built without unwind tables (the plug-ins); the address sanitizer's
// thread exit would then check the alternate signal stack against those frames' stale marks.
extern "C" const char* __asan_default_options() { return "use_sigaltstack=0"; }

namespace quorveltest {

const CounterOps& ops() {
  static const CounterOps o = [] {
    const lumtest::Plugin& p = lumtest::plugin("drv_quorvel");
    CounterOps r{};
    r.config = p.sym<decltype(r.config)>("DLL_CounterConfig");
    r.event_start = p.sym<decltype(r.event_start)>("DLL_CounterEventStart");
    r.event_read = p.sym<decltype(r.event_read)>("DLL_CounterEventRead");
    r.pulse_start = p.sym<decltype(r.pulse_start)>("DLL_CounterPulseStart");
    r.freq_out_start = p.sym<decltype(r.freq_out_start)>("DLL_FreqOutStart");
    r.freq_out_reset = p.sym<decltype(r.freq_out_reset)>("DLL_FreqOutReset");
    r.freq_start = p.sym<decltype(r.freq_start)>("DLL_CounterFreqStart");
    r.freq_read = p.sym<decltype(r.freq_read)>("DLL_CounterFreqRead");
    r.pwm_setting = p.sym<decltype(r.pwm_setting)>("DLL_CounterPWMSetting");
    r.pwm_enable = p.sym<decltype(r.pwm_enable)>("DLL_CounterPWMEnable");
    r.pwm_start_read = p.sym<decltype(r.pwm_start_read)>("DLL_PWMStartRead");
    r.reset = p.sym<decltype(r.reset)>("DLL_CounterReset");
    return r;
  }();
  return o;
}

int thread_count() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

bool wait_for(const std::function<bool()>& cond, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // real time, not the simulator's: the sleep goes straight to the kernel
    struct timespec ts {0, 200000};
    clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
  }
  return true;
}

void Quorvel::SetUp() {
  // A thread sanitizer starts a helper thread with the first thread created: let that happen
  // before any test counts threads.
  pthread_t first;
  pthread_create(&first, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
  pthread_join(first, nullptr);
  BoardTest::SetUp();
  open_board("drv_quorvel", "quorvel");
  lumsim::use_virtual_clock(true);
  lumsim::clear_logs();
}

std::vector<uint32_t> Quorvel::writes(uint32_t offset, unsigned width) const {
  std::vector<uint32_t> out;
  for (const auto& a : lumsim::reg_log(node))
    if (a.write && a.offset == offset && a.width == width) out.push_back(a.value);
  return out;
}

}  // namespace quorveltest

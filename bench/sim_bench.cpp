// The simulated kernel driver's own cost: the stepped engine's throughput for a one-channel
// scan (against a memcpy of the same samples and the board's own pacer rate) and a polled
// reading (DLL_AIBinaryIn, one conversion through the port requests) with logging off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lum_test.h"

namespace {

constexpr INT32U kCount = 65536;   // samples in the cyclic buffer
constexpr INT32U kStep = 16384;    // samples per advance
constexpr double kRate = 100000;   // the scan's sample rate (samples/s)
const char* const kNode = "/dev/lumdaq0";

void fail(const char* what) {
  std::fprintf(stderr, "benchmark set-up failed: %s\n", what);
  std::exit(1);
}

struct Open {
  const lumtest::Plugin* plug = nullptr;
  PTR_T handle = 0;
  explicit Open(const char* model) {
    lumsim::reset();
    std::string err;
    if (!lumsim::configure(std::string(kNode) + "=" + model, &err)) fail(err.c_str());
    plug = &lumtest::plugin("drv_taviro");
    if (plug->entry(0, reinterpret_cast<PTR_T>(&handle), reinterpret_cast<PTR_T>(kNode)) != 0) fail("open");
    lumsim::set_logging(false);
  }
  ~Open() {
    plug->entry(1, reinterpret_cast<PTR_T>(&handle), 0);
    lumsim::set_logging(true);
    lumsim::reset();
  }
};

// The engine delivering a one-channel interrupt scan (one sample per interrupt) of the
// default signal, a 1 Hz sine on channel 0.
void BM_EngineOneChannel(benchmark::State& state) {
  Open o("taviro");
  std::vector<INT16U> buf(kCount);
  INT16U gain = 0;
  PT_FAIIntScanStart r{};
  r.SampleRate = INT32U(kRate);
  r.NumChans = 1;
  r.GainList = &gain;
  r.buffer = buf.data();
  r.count = kCount;
  r.cyclic = 1;
  r.IntrCount = 1;
  if (o.plug->entry(58, o.handle, reinterpret_cast<PTR_T>(&r)) != 0) fail("start");
  for (auto _ : state) {
    if (lumsim::advance(kNode, kStep) != kStep) state.SkipWithError("advance stopped");
    benchmark::ClobberMemory();
  }
  // the engine against a memcpy of the same samples (best of alternating rounds) and against
  // the board's own rate (how much faster than real time a stepped run goes)
  std::vector<INT16U> copy(kStep);
  double best_engine = 1e9, best_copy = 1e9;
  for (int round = 0; round < 10; round++) {
    auto t0 = std::chrono::steady_clock::now();
    lumsim::advance(kNode, kStep);
    auto t1 = std::chrono::steady_clock::now();
    for (int k = 0; k < 64; k++) {
      std::memcpy(copy.data(), buf.data(), kStep * sizeof(INT16U));
      benchmark::ClobberMemory();
    }
    auto t2 = std::chrono::steady_clock::now();
    best_engine = std::min(best_engine, std::chrono::duration<double>(t1 - t0).count());
    best_copy = std::min(best_copy, std::chrono::duration<double>(t2 - t1).count() / 64);
  }
  o.plug->entry(129, o.handle, 0);
  state.SetItemsProcessed(state.iterations() * kStep);
  state.counters["Msamples_per_s"] = double(kStep) / best_engine / 1e6;
  state.counters["per_memcpy"] = best_engine / best_copy;
  state.counters["x_board_rate"] = double(kStep) / best_engine / kRate;
}

// One polled reading with logging off: the plug-in's protocol plus the simulator's requests.
void BM_PolledReading(benchmark::State& state) {
  Open o("taviro");
  INT16U reading = 0;
  PT_AIBinaryIn in{0, 0, &reading};
  for (auto _ : state) {
    if (o.plug->entry(5, o.handle, reinterpret_cast<PTR_T>(&in)) != 0) state.SkipWithError("reading failed");
    benchmark::DoNotOptimize(reading);
  }
}

// The same with the scaling (DLL_AIVoltageIn).
void BM_PolledVoltage(benchmark::State& state) {
  Open o("taviro");
  FP32 volts = 0;
  PT_AIVoltageIn in{};
  in.chan = 0;
  in.gain = 0;
  in.TrigMode = 0;
  in.voltage = &volts;
  for (auto _ : state) {
    if (o.plug->entry(7, o.handle, reinterpret_cast<PTR_T>(&in)) != 0) state.SkipWithError("reading failed");
    benchmark::DoNotOptimize(volts);
  }
}

BENCHMARK(BM_EngineOneChannel);
BENCHMARK(BM_PolledReading);
BENCHMARK(BM_PolledVoltage);

}  // namespace

BENCHMARK_MAIN();

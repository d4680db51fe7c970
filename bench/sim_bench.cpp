// The simulated kernel driver's own cost: the stepped engine's throughput for a one-channel
// scan (against a memcpy of the same samples and the board's own pacer rate) and a polled
// reading (DLL_AIBinaryIn, one conversion through the port requests) with logging off.
#include <benchmark/benchmark.h>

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
  o.plug->entry(129, o.handle, 0);
  state.SetItemsProcessed(state.iterations() * kStep);
  state.counters["x_board_rate"] =
      benchmark::Counter(double(kStep) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// The reference: a memcpy of the same samples.
void BM_EngineReferenceMemcpy(benchmark::State& state) {
  std::vector<INT16U> a(kStep, 0x1234), b(kStep);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kStep * sizeof(INT16U));
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kStep);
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

BENCHMARK(BM_EngineReferenceMemcpy);
BENCHMARK(BM_EngineOneChannel);
BENCHMARK(BM_PolledReading);

}  // namespace

BENCHMARK_MAIN();

// DLL_FAITransfer of one buffer half: volts against the raw copy, for scans of 1, 4 and 16
// channels. The acquisition runs on the simulated Taviro board in stepped mode: one half is
// acquired, then the same half is transferred again and again.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lum_test.h"

namespace {

constexpr INT32U kCount = 32768;  // samples in the buffer; a half is 16384
const char* const kNode = "/dev/lumdaq0";

struct Session {
  const lumtest::Plugin* plug = nullptr;
  PTR_T handle = 0;
  std::vector<INT16U> buf = std::vector<INT16U>(kCount);
  std::vector<FP32> volts = std::vector<FP32>(kCount / 2);
  std::vector<INT16U> raw = std::vector<INT16U>(kCount / 2);

  explicit Session(INT16U nchans) {
    lumsim::reset();
    std::string err;
    if (!lumsim::configure(std::string(kNode) + "=taviro", &err)) fail(err.c_str());
    plug = &lumtest::plugin("drv_taviro");
    if (plug->entry(0, reinterpret_cast<PTR_T>(&handle), reinterpret_cast<PTR_T>(kNode)) != 0) fail("open");
    std::vector<INT16U> gains(nchans);
    for (INT16U k = 0; k < nchans; k++) gains[k] = (k % 2) ? 16 : static_cast<INT16U>(k % 5);
    PT_FAIIntScanStart r{};
    r.SampleRate = 100000;
    r.NumChans = nchans;
    r.StartChan = 0;
    r.GainList = gains.data();
    r.buffer = buf.data();
    r.count = kCount;
    r.cyclic = 1;
    r.IntrCount = 1;
    if (plug->entry(58, handle, reinterpret_cast<PTR_T>(&r)) != 0) fail("start");
    lumsim::advance(kNode, kCount / 2);
  }
  ~Session() {
    plug->entry(129, handle, 0);
    plug->entry(1, reinterpret_cast<PTR_T>(&handle), 0);
    lumsim::reset();
  }
  static void fail(const char* what) {
    std::fprintf(stderr, "benchmark set-up failed: %s\n", what);
    std::exit(1);
  }
  INT32S transfer(INT16U type) {
    PT_FAITransfer t{};
    t.DataBuffer = type ? static_cast<void*>(volts.data()) : static_cast<void*>(raw.data());
    t.DataType = type;
    t.start = 0;
    t.count = kCount / 2;
    return plug->entry(64, handle, reinterpret_cast<PTR_T>(&t));
  }
};

void Transfer(benchmark::State& state, INT16U type) {
  Session s(static_cast<INT16U>(state.range(0)));
  for (auto _ : state) {
    if (s.transfer(type) != 0) state.SkipWithError("transfer failed");
    benchmark::DoNotOptimize(s.volts.data());
    benchmark::DoNotOptimize(s.raw.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (kCount / 2));
}

void BM_TransferRaw(benchmark::State& state) { Transfer(state, 0); }
void BM_TransferVolts(benchmark::State& state) { Transfer(state, 1); }

BENCHMARK(BM_TransferRaw)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_TransferVolts)->Arg(1)->Arg(4)->Arg(16);

}  // namespace

BENCHMARK_MAIN();

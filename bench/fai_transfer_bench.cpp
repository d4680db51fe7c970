// DLL_FAITransfer of one buffer half: volts against the raw copy, for scans of 1, 4 and 16
// channels. The acquisition runs in stepped mode on the simulated Taviro board (interrupt scan)
// or the Dravel board (DMA, 16-bit samples), and on the Mirsk and Nevrel USB modules (paced
// scan through their firmware): one half is acquired, then the same half is
// transferred again and again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lum_test.h"

namespace {

constexpr INT32U kCount = 32768;  // samples in the buffer; a half is 16384
const char* const kNode = "/dev/lumdaq0";

// Where the acquisition runs and how it is started.
struct Board {
  const char* model;
  const char* plugin;
  bool dma;  // DLL_FAIDmaExStart instead of DLL_FAIIntScanStart
  INT16U odd_gain = 16;  // the gain code of the odd scan positions (a unipolar range where there is one)
};
constexpr Board kTaviro{"taviro", "drv_taviro", false};
constexpr Board kDravel{"dravel", "drv_dravel", true};
constexpr Board kMirsk{"mirsk", "drv_mirsk", false, 1};
constexpr Board kNevrel{"nevrel", "drv_nevrel", false};

struct Session {
  const lumtest::Plugin* plug = nullptr;
  PTR_T handle = 0;
  std::vector<INT16U> buf = std::vector<INT16U>(kCount);
  std::vector<FP32> volts = std::vector<FP32>(kCount / 2);
  std::vector<INT16U> raw = std::vector<INT16U>(kCount / 2);

  Session(const Board& board, INT16U nchans) {
    lumsim::reset();
    std::string err;
    if (!lumsim::configure(std::string(kNode) + "=" + board.model, &err)) fail(err.c_str());
    plug = &lumtest::plugin(board.plugin);
    if (plug->entry(0, reinterpret_cast<PTR_T>(&handle), reinterpret_cast<PTR_T>(kNode)) != 0) fail("open");
    std::vector<INT16U> gains(nchans);
    for (INT16U k = 0; k < nchans; k++) gains[k] = (k % 2) ? board.odd_gain : static_cast<INT16U>(k % 5);
    if (board.dma ? start_dma(gains) : start_scan(gains)) fail("start");
    lumsim::advance(kNode, kCount / 2);
  }
  INT32S start_scan(std::vector<INT16U>& gains) {
    PT_FAIIntScanStart r{};
    r.SampleRate = 100000;
    r.NumChans = static_cast<INT16U>(gains.size());
    r.StartChan = 0;
    r.GainList = gains.data();
    r.buffer = buf.data();
    r.count = kCount;
    r.cyclic = 1;
    r.IntrCount = 1;
    return plug->entry(58, handle, reinterpret_cast<PTR_T>(&r));
  }
  INT32S start_dma(std::vector<INT16U>& gains) {
    PT_FAIDmaExStart r{};
    r.SampleRate = 100000;
    r.CyclicMode = 1;
    r.NumChans = static_cast<INT16U>(gains.size());
    r.StartChan = 0;
    r.GainList = gains.data();
    r.buffer0 = buf.data();
    r.count = kCount;
    return plug->entry(101, handle, reinterpret_cast<PTR_T>(&r));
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

// Seconds for `reps` transfers of one type.
double Timed(Session& s, INT16U type, int reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < reps; k++) {
    s.transfer(type);
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Transfer(benchmark::State& state, const Board& board, INT16U type) {
  Session s(board, static_cast<INT16U>(state.range(0)));
  for (auto _ : state) {
    if (s.transfer(type) != 0) state.SkipWithError("transfer failed");
    benchmark::DoNotOptimize(s.volts.data());
    benchmark::DoNotOptimize(s.raw.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (kCount / 2));
  if (type != 0) {
    // volts against the raw copy of the same half, in rounds that alternate the two so that
    // a busy machine slows both alike; the best round of each counts
    double best_raw = 1e9, best_volts = 1e9;
    for (int round = 0; round < 20; round++) {
      best_raw = std::min(best_raw, Timed(s, 0, 200));
      best_volts = std::min(best_volts, Timed(s, type, 200));
    }
    state.counters["volts_per_raw"] = best_volts / best_raw;
  }
}

void BM_TransferRaw(benchmark::State& state) { Transfer(state, kTaviro, 0); }
void BM_TransferVolts(benchmark::State& state) { Transfer(state, kTaviro, 1); }
void BM_DravelDmaRaw(benchmark::State& state) { Transfer(state, kDravel, 0); }
void BM_DravelDmaVolts(benchmark::State& state) { Transfer(state, kDravel, 1); }

void BM_MirskRaw(benchmark::State& state) { Transfer(state, kMirsk, 0); }
void BM_MirskVolts(benchmark::State& state) { Transfer(state, kMirsk, 1); }
void BM_NevrelRaw(benchmark::State& state) { Transfer(state, kNevrel, 0); }
void BM_NevrelVolts(benchmark::State& state) { Transfer(state, kNevrel, 1); }

BENCHMARK(BM_TransferRaw)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_TransferVolts)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_DravelDmaRaw)->Arg(1)->Arg(16);
BENCHMARK(BM_DravelDmaVolts)->Arg(1)->Arg(16);
BENCHMARK(BM_MirskRaw)->Arg(1)->Arg(16);
BENCHMARK(BM_MirskVolts)->Arg(1)->Arg(16);
BENCHMARK(BM_NevrelRaw)->Arg(1)->Arg(16);
BENCHMARK(BM_NevrelVolts)->Arg(1)->Arg(16);

}  // namespace

BENCHMARK_MAIN();

/*
 * Runs one scan through a buffer that is filled in the background while this code waits for
 * events. ScanRun allocates the buffer and makes the CSV writer, then run() turns the events on,
 * starts the acquisition, loops over the events and stops it. Each half taken goes through volts_
 * into the statistics and the CSV. A one-shot scan ends once both halves are taken, a cyclic one
 * only on Ctrl+C or an exception.
 */
#include "scan_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <time.h>

#include "csv_writer.h"
#include "interrupt.h"
#include "progress_bar.h"

namespace lumdaq {

namespace {

constexpr size_t kBufferAlignment = 4096;

struct AlignedFree {
  void operator()(void* p) const { std::free(p); }
};

// posix_memalign returns its error code and leaves the memory unset, hence the fill with T{}. The
// deleter runs no destructors, so T must be a trivial type.
template <class T>
std::unique_ptr<T[], AlignedFree> aligned_array(size_t count) {
  void* p = nullptr;
  if (posix_memalign(&p, kBufferAlignment, count * sizeof(T)) != 0) throw HostError("out of memory for the scan buffer");
  std::unique_ptr<T[], AlignedFree> out(static_cast<T*>(p));
  for (size_t i = 0; i < count; ++i) out[i] = T{};
  return out;
}

// Stops the acquisition on every way out, so the kernel never keeps writing into freed memory.
class RunningAcquisition {
 public:
  explicit RunningAcquisition(const BoardSession& board) : board_(board) {}
  // Covers a run left by an exception. It uses call() and drops the code, because throwing from a
  // destructor during unwinding would end the program.
  ~RunningAcquisition() {
    if (running_) board_.call(129, PTR_T{0});
  }
  void started() { running_ = true; }
  void stop() {
    // Cleared before the call, so that a failing stop that throws is not repeated by the
    // destructor.
    running_ = false;
    board_.check(129, PTR_T{0});
  }

 private:
  const BoardSession& board_;
  bool running_ = false;
};

class ScanRun {
 public:
  // board and request are kept by reference and must outlive the run. The CSV writer is made here,
  // before the board starts, so a failure there leaves nothing to stop.
  ScanRun(const BoardSession& board, const ScanRequest& request, const ScanPlan& plan, uint32_t half_fifo)
      : board_(board),
        request_(request),
        plan_(plan),
        half_fifo_(half_fifo),
        buffer_(aligned_array<INT16U>(plan.buffer_samples)),
        volts_(plan.half_samples),
        stats_(request.channels),
        progress_(request.cyclic ? 0 : plan.buffer_samples) {
    if (request.csv) csv_ = std::make_unique<CsvWriter>(*request.csv, request.start, request.channels);
  }

  void run() {
    // Events go on before the start, so that a first half that fills quickly is not missed.
    enable_events();
    start();
    wait_for_halves();
    acquisition_.stop();
    progress_.finish();
    if (csv_) csv_->close();
  }

  ScanResult result() {
    ScanResult r{stats_, overruns_, stopped_by_user_, csv_ ? csv_->rows() : 0};
    return r;
  }

 private:
  void enable_events() {
    for (INT32U type : {EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY, EVT_AI_TERMINATED, EVT_AI_OVERRUN}) {
      PT_EnableEvent enable{type, 1, 1};
      board_.check(77, &enable);
    }
  }

  void start() {
    if (request_.dma) {
      start_dma();
      return;
    }
    PT_FAIIntScanStart s{};
    s.TrigSrc = 0;
    s.SampleRate = request_.rate;
    s.NumChans = request_.channels;
    s.StartChan = request_.start;
    s.GainList = const_cast<INT16U*>(request_.gains.data());
    s.buffer = buffer_.get();
    s.count = plan_.buffer_samples;
    s.cyclic = request_.cyclic ? 1 : 0;
    // At slow rates an interrupt per sample costs nothing and lets the progress bar move
    // smoothly; faster scans are taken a FIFO half at a time.
    s.IntrCount = request_.rate <= kPerSampleRate ? 1 : static_cast<INT16U>(half_fifo_);
    board_.check(58, &s);
    acquisition_.started();
  }

  // The board moves the samples itself and interrupts once per FIFO half.
  void start_dma() {
    if (request_.dma_start == ScanRequest::DmaStart::Plain) {
      start_plain_dma();
      return;
    }
    PT_FAIDmaExStart s{};
    s.CyclicMode = request_.cyclic ? 1 : 0;
    s.NumChans = request_.channels;
    s.StartChan = request_.start;
    s.count = plan_.buffer_samples;
    s.SampleRate = request_.rate;
    s.GainList = const_cast<INT16U*>(request_.gains.data());
    s.buffer0 = buffer_.get();
    board_.check(101, &s);
    acquisition_.started();
  }

  // One channel (FID 59) or a scan (FID 60) into one buffer.
  void start_plain_dma() {
    if (request_.channels == 1) {
      PT_FAIDmaStart s{};
      s.SampleRate = request_.rate;
      s.chan = request_.start;
      s.gain = request_.gains.at(0);
      s.buffer = buffer_.get();
      s.count = plan_.buffer_samples;
      board_.check(59, &s);
    } else {
      PT_FAIDmaScanStart s{};
      s.SampleRate = request_.rate;
      s.NumChans = request_.channels;
      s.StartChan = request_.start;
      s.GainList = const_cast<INT16U*>(request_.gains.data());
      s.buffer = buffer_.get();
      s.count = plan_.buffer_samples;
      board_.check(60, &s);
    }
    acquisition_.started();
  }

  // The events of a plain DMA start are polled for: its plug-in may refuse timed waits.
  bool polls_events() const { return request_.dma && request_.dma_start == ScanRequest::DmaStart::Plain; }

  // Copies one half out in volts and clears its ready flag (the transfer does that).
  void take_half(unsigned half) {
    PT_FAITransfer t{};
    INT16U overrun = 0;
    t.DataBuffer = volts_.data();
    t.DataType = 1;
    t.start = half == 0 ? 0 : plan_.half_samples;
    t.count = plan_.half_samples;
    t.overrun = &overrun;
    board_.check(64, &t);
    // plan_scan makes half_samples a multiple of the channel count, so a half begins at the first
    // channel and both consumers get whole scans.
    stats_.add(volts_.data(), plan_.half_samples);
    if (csv_) csv_->write_scans(volts_.data(), plan_.half_samples);
    taken_[half] = true;
    progress_.update(stats_.total(), overruns_);
  }

  bool all_taken() const { return !request_.cyclic && taken_[0] && taken_[1]; }

  // For a one-shot scan that has ended. Low goes before high to keep the CSV in time order, and
  // the check keeps a half from being counted twice.
  void take_remaining() {
    for (unsigned h = 0; h < 2; ++h)
      if (!taken_[h]) take_half(h);
  }

  // Waits in short steps so that Ctrl+C is noticed quickly even at slow rates.
  long wait_step_ms() const {
    // 1024 samples per half at 5000 S/s take 204.8 ms, giving 204; at 100000 S/s they take 10.24
    // ms, raised to 100.
    const double half_ms = 1000.0 * plan_.half_samples / request_.rate;
    return static_cast<long>(std::min(250.0, std::max(100.0, half_ms)));
  }

  static constexpr uint32_t kPerSampleRate = 5000;  // S/s

  // No event for this long means the board has stopped delivering.
  long stall_limit_ms() const {
    // 1024 samples at 500 S/s take 2048 ms, so the limit is 4 * 2048 + 2000 = 10192 ms; at 5000
    // S/s the sum is only 2819 and the 5000 ms floor holds.
    const double half_ms = 1000.0 * plan_.half_samples / request_.rate;
    return static_cast<long>(std::max(5000.0, 4 * half_ms + 2000.0));
  }

  void wait_for_halves() {
    catch_interrupt();
    long idle_ms = 0;
    while (!all_taken()) {
      if (interrupted()) {
        // Halves not yet taken are left out of the statistics and the CSV.
        stopped_by_user_ = true;
        return;
      }
      PT_CheckEvent check{0, polls_events() ? 0u : static_cast<INT32U>(wait_step_ms())};
      INT32S rc = board_.call(78, &check);
      if (polls_events() && rc == 0 && check.EventType == EVT_NONE) {
        // A step is at most 250 ms, so tv_nsec stays under the one second that nanosleep accepts.
        struct timespec pause = {0, wait_step_ms() * 1000000L};
        nanosleep(&pause, nullptr);
        // The poll asked for no wait, so the slept time is filled in here for idle_ms to add up.
        check.Milliseconds = static_cast<INT32U>(wait_step_ms());
      }
      // The wait was cut short: back to the top, where interrupted() decides whether to stop. This
      // must come before the rc != 0 test, which would throw.
      if (rc == ERR_INTERRUPTED) continue;
      if (rc != 0) throw PluginFailure(operation_name(78), rc);
      if (check.EventType == EVT_NONE) {
        idle_ms += static_cast<long>(check.Milliseconds);
        PT_FAICheck status{};
        board_.check(63, &status);
        if (status.retrieved != last_retrieved_) idle_ms = 0;  // samples are still arriving
        last_retrieved_ = status.retrieved;
        // stats_ grows by whole halves only, while retrieved can run ahead of it between them, so
        // the larger value is shown.
        progress_.update(std::max<uint64_t>(stats_.total(), status.retrieved), overruns_);
        if (!request_.cyclic && status.stopped) {
          take_remaining();
          return;
        }
        if (idle_ms > stall_limit_ms())
          throw HostError("scan: no data from " + board_.node() + " for " + std::to_string(idle_ms / 1000) + " s");
        continue;
      }
      idle_ms = 0;
      switch (check.EventType) {
        case EVT_AI_LOW_HALF_READY:
          // In a one-shot scan a repeated event must not add the same samples twice; in a cyclic
          // scan the half is taken again because it has been refilled.
          if (request_.cyclic || !taken_[0]) take_half(0);
          break;
        case EVT_AI_HIGH_HALF_READY:
          if (request_.cyclic || !taken_[1]) take_half(1);
          break;
        case EVT_AI_OVERRUN:
          ++overruns_;
          board_.check(118, PTR_T{EVT_AI_OVERRUN});
          progress_.update(stats_.total(), overruns_);
          break;
        case EVT_AI_TERMINATED:
          if (!request_.cyclic) {
            take_remaining();
            return;
          }
          break;
        default:
          break;
      }
    }
  }

  // A one-shot acquisition that has ended without a final event still holds its data.
  bool poll_stopped() {
    if (request_.cyclic) return false;
    PT_FAICheck status{};
    board_.check(63, &status);
    return status.stopped != 0;
  }

  const BoardSession& board_;
  const ScanRequest& request_;
  const ScanPlan plan_;
  const uint32_t half_fifo_;
  std::unique_ptr<INT16U[], AlignedFree> buffer_;
  std::vector<FP32> volts_;
  ChannelStats stats_;
  ProgressBar progress_;
  std::unique_ptr<CsvWriter> csv_;
  // Declared after buffer_ because members are destroyed in reverse order: the acquisition is
  // stopped first, the buffer freed after.
  RunningAcquisition acquisition_{board_};
  bool taken_[2] = {false, false};
  INT32U last_retrieved_ = 0;
  unsigned overruns_ = 0;
  bool stopped_by_user_ = false;
};

}  // namespace

ScanResult run_scan(const BoardSession& board, const ScanRequest& request, const ScanPlan& plan, uint32_t half_fifo) {
  ScanRun scan(board, request, plan, half_fifo);
  scan.run();
  return scan.result();
}

void print_scan_summary(const ScanRequest& request, const ScanResult& result) {
  // With the CSV on standard output the summary goes to stderr, so that the two do not mix.
  FILE* out = request.csv && *request.csv == "-" ? stderr : stdout;
  const ChannelStats& stats = result.stats;
  const uint64_t per_channel = stats.total() / request.channels;
  std::fprintf(out, "scan: %u channel%s from ch%u at %u S/s, %llu samples (%llu per channel), %u overrun%s%s\n",
               request.channels, request.channels == 1 ? "" : "s", request.start, request.rate,
               static_cast<unsigned long long>(stats.total()), static_cast<unsigned long long>(per_channel),
               result.overruns, result.overruns == 1 ? "" : "s", result.stopped_by_user ? ", stopped by Ctrl+C" : "");
  std::fprintf(out, "%-8s %12s %12s %12s\n", "channel", "min", "mean", "max");
  for (size_t c = 0; c < stats.channels().size(); ++c) {
    const ChannelStats::Summary& s = stats.channels()[c];
    std::string name = "ch" + std::to_string(request.start + c);
    // A scan stopped before its first half was taken has no samples, so there is no min, mean or
    // max to print.
    if (s.count == 0)
      std::fprintf(out, "%-8s %12s %12s %12s\n", name.c_str(), "-", "-", "-");
    else
      std::fprintf(out, "%-8s %12.6f %12.6f %12.6f\n", name.c_str(), s.min, s.mean(), s.max);
  }
  if (request.csv && *request.csv != "-")
    std::fprintf(out, "wrote %llu rows to %s\n", static_cast<unsigned long long>(result.csv_rows), request.csv->c_str());
}

}  // namespace lumdaq

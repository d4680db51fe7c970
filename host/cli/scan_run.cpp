#include "scan_run.h"

#include <signal.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "interrupt.h"
#include "progress_bar.h"

namespace lumdaq {

namespace {

constexpr size_t kBufferAlignment = 4096;

struct AlignedFree {
  void operator()(void* p) const { std::free(p); }
};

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
  ~RunningAcquisition() {
    if (running_) board_.call(129, PTR_T{0});
  }
  void started() { running_ = true; }
  void stop() {
    if (!running_) return;
    running_ = false;
    board_.check(129, PTR_T{0});
  }

 private:
  const BoardSession& board_;
  bool running_ = false;
};

const char* signal_word(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

class ScanRun {
 public:
  ScanRun(const BoardSession& board, const ScanRequest& request, const ScanPlan& plan, uint32_t half_fifo,
          const ScanHeader& header)
      : board_(board),
        request_(request),
        plan_(plan),
        half_fifo_(half_fifo),
        limit_(request.cyclic ? std::numeric_limits<uint64_t>::max() : request.count),
        buffer_(aligned_array<INT16U>(plan.buffer_samples)),
        volts_(plan.half_samples),
        progress_(request.cyclic ? 0 : request.count) {
    result_.stats = ChannelStats(request.channels);
    if (request.out) out_ = open_scan_output(request.format, *request.out, header);
  }

  void run() {
    enable_events();
    start();
    wait();
    finish();
    progress_.finish();
    if (out_) {
      std::string reason = "complete";
      if (result_.stop_signal)
        reason = std::string("stopped by ") + signal_word(result_.stop_signal);
      else if (!request_.cyclic && result_.samples + result_.lost < limit_)
        reason = "ended by the board early";
      ScanEnd end{result_.samples, result_.lost, reason};
      out_->close(end);
      result_.rows = out_->rows();
    }
  }

  ScanResult result() const { return result_; }

 private:
  void enable_events() {
    for (INT32U type : {EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY, EVT_AI_TERMINATED, EVT_AI_OVERRUN}) {
      PT_EnableEvent enable{type, 1, 1};
      board_.check(77, &enable);
    }
  }

  // Starts the acquisition. A board whose rule for the buffer length is stricter than whole
  // FIFO halves and scans refuses it with ERR_INVALID_TRANSFER_RANGE: the buffer then grows
  // (to the next power of two, or twice) until the board takes it, and the scan says so.
  void start() {
    const uint32_t first = plan_.buffer_samples;
    for (;;) {
      INT32S rc = dma_ ? start_dma() : start_interrupt();
      if (!dma_ && (rc == ERR_FUNCTION_NOT_SUPPORTED || rc == ERR_BOARD_NOT_SUPPORTED)) {
        // A board that acquires only by DMA: the same scan through its DMA start (a plain one
        // takes one buffer, so only a scan that needs no refill).
        std::optional<ScanRequest::DmaStart> start = board_dma_start(board_);
        if (start && (*start == ScanRequest::DmaStart::Extended || (!request_.cyclic && !plan_.refill))) {
          std::fprintf(stderr, "lumdaq scan: the board has no interrupt start: acquiring by DMA\n");
          dma_ = true;
          dma_start_ = *start;
          rc = start_dma();
        }
      }
      if (rc == 0) break;
      if (rc != ERR_INVALID_TRANSFER_RANGE || !enlarge_buffer()) board_.fail(dma_ ? dma_fid() : 58, rc);
    }
    acquisition_.started();
    if (plan_.buffer_samples != first)
      std::fprintf(stderr, "lumdaq scan: the board refuses a buffer of %u samples: acquiring into one of %u\n", first,
                   plan_.buffer_samples);
  }

  bool enlarge_buffer() {
    const uint64_t b = plan_.buffer_samples;
    uint64_t next = std::bit_ceil(b + 1);
    if (next % (2 * request_.channels) != 0) next = 2 * b;
    if (next > kMaxScanBuffer) return false;
    plan_.buffer_samples = static_cast<uint32_t>(next);
    plan_.half_samples = static_cast<uint32_t>(next / 2);
    if (plan_.refill && next >= request_.count) plan_.refill = false;
    buffer_ = aligned_array<INT16U>(plan_.buffer_samples);
    volts_.assign(plan_.half_samples, 0.0f);
    return true;
  }

  INT32S start_interrupt() {
    PT_FAIIntScanStart s{};
    s.TrigSrc = 0;
    s.SampleRate = request_.rate;
    s.NumChans = request_.channels;
    s.StartChan = request_.start;
    s.GainList = const_cast<INT16U*>(request_.gains.data());
    s.buffer = buffer_.get();
    s.count = plan_.buffer_samples;
    s.cyclic = request_.cyclic || plan_.refill ? 1 : 0;
    s.IntrCount = request_.rate <= kPerSampleInterruptRate ? 1 : static_cast<INT16U>(half_fifo_);
    return board_.call(58, &s);
  }

  INT32U dma_fid() const {
    if (dma_start_ == ScanRequest::DmaStart::Extended) return 101;
    return request_.channels == 1 ? 59 : 60;
  }

  // The board moves the samples itself and interrupts once per FIFO half.
  INT32S start_dma() {
    if (dma_start_ == ScanRequest::DmaStart::Plain) return start_plain_dma();
    PT_FAIDmaExStart s{};
    s.CyclicMode = request_.cyclic || plan_.refill ? 1 : 0;
    s.NumChans = request_.channels;
    s.StartChan = request_.start;
    s.count = plan_.buffer_samples;
    s.SampleRate = request_.rate;
    s.GainList = const_cast<INT16U*>(request_.gains.data());
    s.buffer0 = buffer_.get();
    return board_.call(101, &s);
  }

  // One channel (FID 59) or a scan (FID 60) into one buffer.
  INT32S start_plain_dma() {
    if (request_.channels == 1) {
      PT_FAIDmaStart s{};
      s.SampleRate = request_.rate;
      s.chan = request_.start;
      s.gain = request_.gains.at(0);
      s.buffer = buffer_.get();
      s.count = plan_.buffer_samples;
      return board_.call(59, &s);
    }
    PT_FAIDmaScanStart s{};
    s.SampleRate = request_.rate;
    s.NumChans = request_.channels;
    s.StartChan = request_.start;
    s.GainList = const_cast<INT16U*>(request_.gains.data());
    s.buffer = buffer_.get();
    s.count = plan_.buffer_samples;
    return board_.call(60, &s);
  }

  // The events of a plain DMA start are polled for: its plug-in may refuse timed waits.
  bool polls_events() const { return dma_ && dma_start_ == ScanRequest::DmaStart::Plain; }

  // Samples delivered since the start, from the 32-bit count of the status.
  PT_FAICheck status() {
    PT_FAICheck s{};
    board_.check(63, &s);
    delivered_ += static_cast<INT32U>(s.retrieved - last_retrieved_);
    last_retrieved_ = s.retrieved;
    return s;
  }

  // Copies out what half `half` holds beyond the samples already taken.
  void take_half(unsigned half) {
    std::vector<HalfSegment> segments = half_segments(half, delivered_, next_, plan_.half_samples);
    bool transferred = false;
    for (const HalfSegment& seg : segments) {
      if (seg.first >= limit_) break;
      if (!transferred) {
        transfer(half);
        transferred = true;
      }
      if (seg.first > next_) {
        const uint64_t lost = seg.first - next_;
        result_.lost += lost;
        if (out_) out_->gap(seg.first, lost);
      }
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(seg.count, limit_ - seg.first));
      const float* v = volts_.data() + seg.offset;
      result_.stats.add(seg.first, v, n);
      if (out_) out_->samples(seg.first, v, n);
      result_.samples += n;
      next_ = seg.first + n;
    }
    progress_.update(result_.samples, result_.overruns);
  }

  // One whole half in volts; the transfer also clears its ready flag.
  void transfer(unsigned half) {
    PT_FAITransfer t{};
    INT16U overrun = 0;
    t.DataBuffer = volts_.data();
    t.DataType = 1;
    t.start = half == 0 ? 0 : plan_.half_samples;
    t.count = plan_.half_samples;
    t.overrun = &overrun;
    board_.check(64, &t);
  }

  // Stops the board and takes what both halves still hold, oldest first.
  void finish() {
    status();
    acquisition_.stop();
    const uint64_t h = plan_.half_samples;
    const unsigned older = ((next_ / h) % 2 == 0) ? 0u : 1u;  // the half that holds next_
    take_half(older);
    take_half(1u - older);
  }

  bool reached_count() const { return delivered_ >= limit_; }

  // Waits in short steps so that a stop signal or the count is noticed quickly at any rate.
  long wait_step_ms() const {
    double ms = 250.0;
    if (!request_.cyclic && limit_ > delivered_) ms = std::min(ms, 1000.0 * static_cast<double>(limit_ - delivered_) / request_.rate);
    return static_cast<long>(std::max(10.0, ms));
  }

  // No sample for this long means the board has stopped delivering.
  long stall_limit_ms() const {
    const double half_ms = 1000.0 * plan_.half_samples / request_.rate;
    return static_cast<long>(std::max(5000.0, 4 * half_ms + 2000.0));
  }

  void wait() {
    catch_interrupt();
    long idle_ms = 0;
    for (;;) {
      if (interrupted()) {
        result_.stop_signal = stop_signal();
        return;
      }
      PT_CheckEvent check{0, polls_events() ? 0u : static_cast<INT32U>(wait_step_ms())};
      INT32S rc = board_.call(78, &check);
      if (polls_events() && rc == 0 && check.EventType == EVT_NONE) {
        pause_ms(wait_step_ms());
        check.Milliseconds = static_cast<INT32U>(wait_step_ms());
      }
      if (rc == ERR_INTERRUPTED) continue;
      if (rc != 0) board_.fail(78, rc);
      const uint64_t before = delivered_;
      PT_FAICheck s = status();
      if (delivered_ != before) idle_ms = 0;
      if (check.EventType == EVT_NONE) {
        idle_ms += static_cast<long>(check.Milliseconds);
        progress_.update(std::min(delivered_, limit_), result_.overruns);
        if (idle_ms > stall_limit_ms())
          throw HostError("scan: no data from " + board_.node() + " for " + std::to_string(idle_ms / 1000) + " s");
      }
      switch (check.EventType) {
        case EVT_AI_LOW_HALF_READY:
          take_half(0);
          break;
        case EVT_AI_HIGH_HALF_READY:
          take_half(1);
          break;
        case EVT_AI_OVERRUN:
          ++result_.overruns;
          board_.check(118, PTR_T{EVT_AI_OVERRUN});
          break;
        default:
          break;
      }
      if (reached_count() || s.stopped) return;
    }
  }

  const BoardSession& board_;
  const ScanRequest& request_;
  ScanPlan plan_;
  const uint32_t half_fifo_;
  const uint64_t limit_;  // index of the first sample not wanted
  bool dma_ = request_.dma;  // the DMA start, asked for or the board's only one
  ScanRequest::DmaStart dma_start_ = request_.dma_start;
  std::unique_ptr<INT16U[], AlignedFree> buffer_;
  std::vector<FP32> volts_;
  ProgressBar progress_;
  std::unique_ptr<ScanOutput> out_;
  RunningAcquisition acquisition_{board_};
  INT32U last_retrieved_ = 0;
  uint64_t delivered_ = 0;  // samples the board has written since the start
  uint64_t next_ = 0;       // index of the next sample to take
  ScanResult result_;
};

}  // namespace

std::optional<ScanRequest::DmaStart> board_dma_start(const BoardSession& board) {
  // A plug-in without the start answers 27 whatever the record.
  if (board.call(101, PTR_T{0}) != ERR_FUNCTION_NOT_SUPPORTED) return ScanRequest::DmaStart::Extended;
  if (board.call(60, PTR_T{0}) != ERR_FUNCTION_NOT_SUPPORTED) return ScanRequest::DmaStart::Plain;
  return std::nullopt;
}

ScanResult run_scan(const BoardSession& board, const ScanRequest& request, const ScanPlan& plan, uint32_t half_fifo,
                    const ScanHeader& header) {
  ScanRun scan(board, request, plan, half_fifo, header);
  scan.run();
  return scan.result();
}

void print_scan_summary(const ScanRequest& request, const ScanHeader& header, const ScanResult& result) {
  FILE* out = request.out && *request.out == "-" ? stderr : stdout;
  const ChannelStats& stats = result.stats;
  // The first line keeps its long-standing form; losses and the stop signal are added to it.
  std::string extra;
  if (result.lost) extra += ", " + std::to_string(result.lost) + " samples lost";
  if (result.stop_signal) extra += std::string(", stopped by ") + signal_word(result.stop_signal);
  std::fprintf(out, "scan: %u channel%s from %s at %u S/s, %llu samples (%llu per channel), %u overrun%s%s\n",
               request.channels, request.channels == 1 ? "" : "s", header.labels.front().c_str(), request.rate,
               static_cast<unsigned long long>(result.samples),
               static_cast<unsigned long long>(result.samples / request.channels), result.overruns,
               result.overruns == 1 ? "" : "s", extra.c_str());
  std::fprintf(out, "%-8s %12s %12s %12s\n", "channel", "min", "mean", "max");
  for (size_t c = 0; c < stats.channels().size(); ++c) {
    const ChannelStats::Summary& s = stats.channels()[c];
    const std::string& name = header.labels[c];
    if (s.count == 0)
      std::fprintf(out, "%-8s %12s %12s %12s\n", name.c_str(), "-", "-", "-");
    else
      std::fprintf(out, "%-8s %12.6f %12.6f %12.6f\n", name.c_str(), s.min, s.mean(), s.max);
  }
  if (request.out && *request.out != "-")
    std::fprintf(out, "wrote %llu rows to %s\n", static_cast<unsigned long long>(result.rows), request.out->c_str());
}

}  // namespace lumdaq

// One paced scan from start to stop: the kernel fills a buffer of two halves in the background
// and reports each half as it becomes ready; the scan waits for those events (FID 78), copies
// each half out in volts (FID 64) into the statistics and the output, and stops the
// acquisition (FID 129) once the count is reached, at the end of the buffer, or on a stop
// signal. Whatever the board has delivered by then is written, a half that is not full
// included; samples that the board overwrote before they were taken (an overrun) are counted
// and marked as a gap.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board_session.h"
#include "channel_stats.h"
#include "scan_output.h"
#include "scan_plan.h"

namespace lumdaq {

struct ScanRequest {
  INT16U start = 0;
  INT16U channels = 1;
  std::vector<INT16U> gains;
  INT32U rate = 0;
  uint64_t count = 0;  // samples to keep; 0 with `cyclic`: until stopped
  bool cyclic = false;
  bool dma = false;  // a DMA start instead of the interrupt scan start
  // Which DMA start the board has: the extended one (FID 101), or the single-channel and scan
  // starts (FIDs 59 and 60) of one buffer whose events are polled for.
  enum class DmaStart { Extended, Plain } dma_start = DmaStart::Extended;
  std::optional<std::string> out;  // file, or "-" for standard output
  ScanFormat format = ScanFormat::kCsv;
};

struct ScanResult {
  ChannelStats stats{1};
  uint64_t samples = 0;    // written
  uint64_t lost = 0;       // lost in overruns
  unsigned overruns = 0;   // overrun events
  int stop_signal = 0;     // the signal that ended the scan early (0: none)
  uint64_t rows = 0;
};

// The DMA start the board's plug-in serves, if any.
std::optional<ScanRequest::DmaStart> board_dma_start(const BoardSession& board);

// Runs the scan; plug-in failures throw PluginFailure, a stalled board or a file error HostError.
// `labels` names the channels of the scan in order, `header` describes the run for the output.
ScanResult run_scan(const BoardSession& board, const ScanRequest& request, const ScanPlan& plan, uint32_t half_fifo,
                    const ScanHeader& header);

void print_scan_summary(const ScanRequest& request, const ScanHeader& header, const ScanResult& result);

}  // namespace lumdaq

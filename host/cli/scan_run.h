// One paced scan from start to stop: the kernel fills a buffer of two halves in the background
// and reports each half as it becomes ready; the scan waits for those events (FID 78), copies
// each half out in volts (FID 64) into the statistics and the CSV file, and stops the
// acquisition (FID 129) when the buffer is full, or on Ctrl+C.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board_session.h"
#include "channel_stats.h"
#include "scan_plan.h"

namespace lumdaq {

struct ScanRequest {
  INT16U start = 0;
  INT16U channels = 1;
  std::vector<INT16U> gains;
  INT32U rate = 0;
  INT32U count = 0;
  bool cyclic = false;
  bool dma = false;  // a DMA start instead of the interrupt scan start
  // Which DMA start the board has: the extended one (FID 101), or the single-channel and scan
  // starts (FIDs 59 and 60) of one buffer whose events are polled for.
  enum class DmaStart { Extended, Plain } dma_start = DmaStart::Extended;
  std::optional<std::string> csv;
};

struct ScanResult {
  ChannelStats stats;
  unsigned overruns = 0;
  bool stopped_by_user = false;
  uint64_t csv_rows = 0;
};

// Runs the scan; plug-in failures throw PluginFailure, a stalled board or a file error HostError.
ScanResult run_scan(const BoardSession& board, const ScanRequest& request, const ScanPlan& plan, uint32_t half_fifo);

void print_scan_summary(const ScanRequest& request, const ScanResult& result);

}  // namespace lumdaq

// How a scan request becomes an acquisition buffer.
#pragma once

#include <cstdint>
#include <string>

namespace lumdaq {

struct ScanPlan {
  uint32_t buffer_samples = 0;  // length of the acquisition buffer
  uint32_t half_samples = 0;    // one half: the unit of every transfer
  bool rounded = false;         // the requested count was raised to fit
};

// The buffer must hold two halves, each a whole number of FIFO halves (the kernel fills it in
// half-FIFO blocks) and a whole number of scans (so that every transfer starts at the first
// channel). The smallest such buffer not below `requested` samples is chosen. Returns false
// when it would exceed `limit` samples.
bool plan_scan(uint32_t requested, uint32_t half_fifo, uint32_t channels, uint32_t limit, ScanPlan* plan);

}  // namespace lumdaq

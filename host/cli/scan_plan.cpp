#include "scan_plan.h"

#include <numeric>

namespace lumdaq {

bool plan_scan(uint32_t requested, uint32_t half_fifo, uint32_t channels, uint32_t limit, ScanPlan* plan) {
  if (half_fifo == 0 || channels == 0 || requested == 0) return false;
  // Each half is a multiple of both; the buffer is two halves.
  const uint64_t half_unit = std::lcm<uint64_t>(half_fifo, channels);
  const uint64_t unit = 2 * half_unit;
  const uint64_t buffer = (requested + unit - 1) / unit * unit;
  if (buffer > limit) return false;
  plan->buffer_samples = static_cast<uint32_t>(buffer);
  plan->half_samples = static_cast<uint32_t>(buffer / 2);
  plan->rounded = buffer != requested;
  return true;
}

}  // namespace lumdaq

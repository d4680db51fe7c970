/*
 * Sizes a scan's buffer in units of two equal halves, and works out by arithmetic alone which
 * sample indices a half holds after wrapping; no state is kept between calls.
 */
#include "scan_plan.h"

#include <algorithm>
#include <numeric>

namespace lumdaq {

bool plan_scan(uint64_t requested, uint32_t half_fifo, uint32_t channels, uint32_t max_buffer, uint32_t limit,
               ScanPlan* plan) {
  if (half_fifo == 0 || channels == 0 || requested == 0) return false;
  const uint64_t unit = 2 * std::lcm<uint64_t>(half_fifo, channels);
  if (unit > limit) return false;
  const uint64_t whole = (requested + unit - 1) / unit * unit;
  uint64_t buffer = whole;
  plan->refill = false;
  if (whole > std::min(max_buffer, limit)) {
    // Rounding down gives 0 when max_buffer is below one unit, so one unit is the floor; it was
    // checked against limit above.
    buffer = std::max(unit, std::min<uint64_t>(max_buffer, limit) / unit * unit);
    plan->refill = true;
  }
  plan->buffer_samples = static_cast<uint32_t>(buffer);
  plan->half_samples = static_cast<uint32_t>(buffer / 2);
  return true;
}

std::vector<HalfSegment> half_segments(unsigned half, uint64_t delivered, uint64_t from, uint32_t half_samples) {
  std::vector<HalfSegment> out;
  const uint64_t h = half_samples;
  if (h == 0 || delivered <= half * h) return out;
  // Fill f covers samples [f*h, (f+1)*h) and goes to half f mod 2: the latest fill of this
  // half that has begun.
  uint64_t f = (delivered - 1) / h;
  if (f % 2 != half) --f;
  const uint64_t newer_end = std::min(delivered, (f + 1) * h);
  const uint64_t newer_count = newer_end - f * h;
  auto add = [&](uint64_t first, uint64_t offset, uint64_t count) {
    const uint64_t end = first + count;
    if (end <= from) return;
    const uint64_t skip = from > first ? from - first : 0;
    out.push_back(HalfSegment{first + skip, static_cast<uint32_t>(offset + skip), static_cast<uint32_t>(count - skip)});
  };
  // With h = 100 and 250 delivered, half 0 gets f = 2 and newer_count = 50: samples 50 to 99 at
  // offset 50, then 200 to 249 at offset 0.
  if (newer_count < h && f >= 2) add((f - 2) * h + newer_count, newer_count, h - newer_count);
  add(f * h, 0, newer_count);
  return out;
}

}  // namespace lumdaq

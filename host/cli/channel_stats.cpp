/*
 * Folds sample blocks into running per-channel figures, placing each sample by its absolute index,
 * so a block may start mid-scan.
 */
#include "channel_stats.h"

#include <cstddef>

namespace lumdaq {

void ChannelStats::add(uint64_t first, const float* samples, uint32_t count) {
  const size_t n = per_channel_.size();
  for (uint32_t i = 0; i < count; ++i, ++total_) {
    Summary& s = per_channel_[(first + i) % n];
    const double v = samples[i];
    if (s.count == 0 || v < s.min) s.min = v;
    if (s.count == 0 || v > s.max) s.max = v;
    s.sum += v;
    ++s.count;
  }
}

}  // namespace lumdaq

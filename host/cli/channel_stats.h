// Minimum, mean and maximum per channel over the samples of a scan.
#pragma once

#include <cstdint>
#include <vector>

namespace lumdaq {

class ChannelStats {
 public:
  explicit ChannelStats(unsigned channels) : per_channel_(channels) {}

  // Samples in scan order: sample i belongs to channel i mod channels, counted from the first
  // sample ever added (a half always starts at the first channel).
  void add(const float* samples, uint32_t count);

  struct Summary {
    uint64_t count = 0;
    double min = 0, max = 0, sum = 0;
    double mean() const { return count ? sum / static_cast<double>(count) : 0.0; }
  };
  const std::vector<Summary>& channels() const { return per_channel_; }
  uint64_t total() const { return total_; }

 private:
  std::vector<Summary> per_channel_;
  uint64_t total_ = 0;
};

}  // namespace lumdaq

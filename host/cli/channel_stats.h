// Minimum, mean and maximum per channel over the samples of a scan.
#pragma once

#include <cstdint>
#include <vector>

namespace lumdaq {

class ChannelStats {
 public:
  explicit ChannelStats(unsigned channels) : per_channel_(channels) {}

  // `count` consecutive samples in scan order, the first with index `first` counted from the
  // start of the acquisition: sample i belongs to channel i mod channels.
  void add(uint64_t first, const float* samples, uint32_t count);

  struct Summary {
    uint64_t count = 0;
    double min = 0, max = 0, sum = 0;
    double mean() const { return count ? sum / static_cast<double>(count) : 0.0; }
  };
  const std::vector<Summary>& channels() const { return per_channel_; }
  uint64_t total() const { return total_; }  // samples added

 private:
  std::vector<Summary> per_channel_;
  uint64_t total_ = 0;
};

}  // namespace lumdaq

// Output converters with a synchronous-output mode: while it is enabled, a data write is held
// and every channel changes together at the strobe.
#pragma once

#include <cstdint>
#include <vector>

namespace lumsim {

class HeldOutputs {
 public:
  explicit HeldOutputs(unsigned channels, uint32_t initial = 0) : live_(channels, initial), held_(channels, initial) {}
  void set(unsigned ch, uint32_t code) {
    if (ch >= held_.size()) return;
    held_[ch] = code;
    if (!sync_) live_[ch] = code;
  }
  void strobe() {
    live_ = held_;
    ++strobes_;
  }
  void enable_sync(bool on) { sync_ = on; }
  bool sync() const { return sync_; }
  uint32_t live(unsigned ch) const { return ch < live_.size() ? live_[ch] : 0; }
  uint32_t held(unsigned ch) const { return ch < held_.size() ? held_[ch] : 0; }
  unsigned strobes() const { return strobes_; }
  unsigned channels() const { return unsigned(live_.size()); }

 private:
  std::vector<uint32_t> live_, held_;
  bool sync_ = false;
  unsigned strobes_ = 0;
};

}  // namespace lumsim

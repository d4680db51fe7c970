// A one-line progress display on stderr, drawn only when stderr is a terminal.
#pragma once

#include <cstdint>

namespace lumdaq {

class ProgressBar {
 public:
  // total 0: an open-ended run (cyclic scan): the count and nothing else.
  explicit ProgressBar(uint64_t total);
  ~ProgressBar();
  void update(uint64_t done, unsigned overruns);
  // Clears the line so that what follows starts on a clean one.
  void finish();

 private:
  uint64_t total_;
  bool enabled_;
  bool drawn_ = false;
};

}  // namespace lumdaq

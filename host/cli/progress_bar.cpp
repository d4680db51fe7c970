/*
 * Redraws one stderr line in place with each update and erases it at the end; when stderr is no
 * terminal, update() returns at once and nothing is drawn.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace lumdaq {

namespace {
constexpr int kBarWidth = 30;
}

ProgressBar::ProgressBar(uint64_t total) : total_(total), enabled_(isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(uint64_t done, unsigned overruns) {
  if (!enabled_) return;
  char over[32] = "";
  if (overruns) std::snprintf(over, sizeof over, ", %u overrun%s", overruns, overruns == 1 ? "" : "s");
  // The open-ended form also keeps total_ = 0 away from the divisions below.
  if (total_ == 0) {
    std::fprintf(stderr, "\r%llu samples%s (Ctrl+C stops)\033[K", static_cast<unsigned long long>(done), over);
  } else {
    // Integer division rounds down: 250 of 1000 samples fill 250 * 30 / 1000 = 7 cells. From
    // total_ on the bar stays full.
    int filled = static_cast<int>(done >= total_ ? kBarWidth : done * kBarWidth / total_);
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%% %llu/%llu samples%s\033[K", bar, static_cast<int>(done * 100 / total_),
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_), over);
  }
  std::fflush(stderr);
  drawn_ = true;
}

// Can be called again, as the destructor does: once drawn_ is false nothing is erased, so later
// messages stay on the screen.
void ProgressBar::finish() {
  if (drawn_) std::fprintf(stderr, "\r\033[K");
  drawn_ = false;
}

}  // namespace lumdaq

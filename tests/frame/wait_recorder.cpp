/*
 * Replaces the process's poll() with one that notes time-outs and then forwards to the next
 * definition, found through dlsym. A test sets the descriptor with watch_waits, which also empties
 * the list, and collects the result with watched_timeouts. One mutex guards this shared state.
 */
#include "wait_recorder.h"

#include <dlfcn.h>
#include <poll.h>

#include <mutex>

namespace frametest {
namespace {
std::mutex mu;
int watched = -1;
bool timed_out = false;
std::vector<int> timeouts;
}  // namespace

void watch_waits(int fd, bool answer_timed_out) {
  std::lock_guard<std::mutex> lock(mu);
  watched = fd;
  timed_out = answer_timed_out;
  timeouts.clear();
}

std::vector<int> watched_timeouts() {
  std::lock_guard<std::mutex> lock(mu);
  return timeouts;
}

}  // namespace frametest

extern "C" int poll(struct pollfd* fds, nfds_t n, int timeout) {
  using poll_t = int (*)(struct pollfd*, nfds_t, int);
  static poll_t next = reinterpret_cast<poll_t>(dlsym(RTLD_NEXT, "poll"));
  {
    // The lock ends with this block, so a forwarded poll can block without holding up other
    // threads.
    std::lock_guard<std::mutex> lock(frametest::mu);
    if (n == 1 && fds && fds[0].fd == frametest::watched && frametest::watched >= 0) {
      frametest::timeouts.push_back(timeout);
      if (frametest::timed_out) {
        fds[0].revents = 0;
        return 0;
      }
    }
  }
  return next(fds, n, timeout);
}

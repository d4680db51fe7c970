// Sees every poll() of the test process on its way to the simulated kernel driver: records the
// time-outs asked for on one descriptor and can answer a wait on it as timed out at once.
#pragma once

#include <vector>

namespace frametest {

void watch_waits(int fd, bool answer_timed_out);  // fd -1: stop watching
std::vector<int> watched_timeouts();              // time-outs (ms) of the watched descriptor's polls

}  // namespace frametest

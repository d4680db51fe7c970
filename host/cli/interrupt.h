// Ctrl+C as a request to stop: long-running commands (cyclic scans, event counting, series of
// readings) finish their current step, stop the board and print their summary.
#pragma once

namespace lumdaq {

// Installs the SIGINT handler. A second Ctrl+C ends the program at once.
void catch_interrupt();
bool interrupted();
// Sleeps up to `ms` milliseconds; returns early (false) when interrupted.
bool pause_ms(long ms);

}  // namespace lumdaq

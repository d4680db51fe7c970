// Ctrl+C, SIGTERM and SIGHUP as a request to stop: long-running commands (scans, event
// counting, series of readings) finish their current step, stop the board, write what they
// have and print their summary; main() then ends the program with the signal's own status.
#pragma once

namespace lumdaq {

// Installs the handler for SIGINT, SIGTERM and SIGHUP. A second signal of the same kind ends
// the program at once.
void catch_interrupt();
bool interrupted();
// The signal that asked to stop (0: none).
int stop_signal();
// Ends the process as the stop signal would have: default action, signal raised again. Returns
// only when no stop signal came.
void finish_as_signalled();
// Microseconds of the monotonic clock.
unsigned long long monotonic_usec();
// Sleeps up to `ms` milliseconds; returns early (false) when interrupted.
bool pause_ms(long ms);

}  // namespace lumdaq

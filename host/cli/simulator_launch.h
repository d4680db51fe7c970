// Running lumdaq on simulated boards.
//
// The simulated kernel driver only sees the device requests when it comes before libc in symbol
// lookup, so lumdaq cannot simply load it: it starts itself again with the simulator in
// LD_PRELOAD and the board set-up in LUMDAQ_SIM. The production program is never linked to it.
#pragma once

#include <string>
#include <vector>

namespace lumdaq {

// --sim arguments as one LUMDAQ_SIM value: "taviro" becomes "/dev/lumdaq0=taviro", a second
// board goes to /dev/lumdaq1, and an argument that already names its node is kept as it is.
std::string sim_setup_from_boards(const std::vector<std::string>& boards);

// True when the simulated kernel driver is loaded in this process.
bool simulator_loaded();

// Records the command line and the --sim boards at start-up; nothing is started yet, so that
// help texts and usage errors never need the simulator.
void plan_simulator(char** argv, const std::vector<std::string>& sim_boards);

// Called before the first device access. When simulated boards are wanted (--sim, or LUMDAQ_SIM
// in the environment) and the simulator is not yet loaded, re-executes the program with it
// preloaded and does not return. Returns whether this process runs on the simulator. Throws
// HostError when it cannot be arranged.
bool ensure_simulator();

}  // namespace lumdaq

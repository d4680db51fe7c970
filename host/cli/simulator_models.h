// The board models of the simulated kernel driver, for 'lumdaq list --models'.
#pragma once

#include <string>
#include <vector>

#include "lumcpu.h"

namespace lumdaq {

struct SimulatorModel {
  std::string name;
  INT32U device_type;
  std::string description;
};

// Asks the simulator already in the process, or loads the simulator library just to read its
// table. Throws HostError when neither is possible.
std::vector<SimulatorModel> simulator_models();

}  // namespace lumdaq

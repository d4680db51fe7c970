#include "simulator_models.h"

#include <dlfcn.h>

#include "board_model.h"
#include "failures.h"
#include "runtime_paths.h"

namespace lumdaq {

namespace {

using ModelsFn = const std::vector<lumsim::ModelInfo>& (*)();

// The simulator exports its model table as the C++ function lumsim::models(); lumdaq is not
// linked to the simulator, so it finds the function by its (Itanium ABI) symbol name.
constexpr const char* kModelsSymbol = "_ZN6lumsim6modelsEv";

ModelsFn find_models_function() {
  if (void* in_process = dlsym(RTLD_DEFAULT, kModelsSymbol)) return reinterpret_cast<ModelsFn>(in_process);
  const std::string lib = simulator_library();
  // Kept loaded until the program ends: the table lives in the library.
  void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    throw HostError("cannot load the simulator " + lib + ": " + (why ? why : "unknown error") +
                    " (set LUMDAQ_SIM_LIB)");
  }
  void* fn = dlsym(handle, kModelsSymbol);
  if (!fn) throw HostError(lib + " has no model table");
  return reinterpret_cast<ModelsFn>(fn);
}

}  // namespace

std::vector<SimulatorModel> simulator_models() {
  std::vector<SimulatorModel> out;
  for (const lumsim::ModelInfo& m : find_models_function()())
    out.push_back({m.name ? m.name : "", m.device_type, m.description ? m.description : ""});
  return out;
}

}  // namespace lumdaq

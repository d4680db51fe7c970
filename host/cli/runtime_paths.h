// Where lumdaq finds its plug-ins and the simulated kernel driver.
//
// Both are looked up next to the program, so a build tree works without installing:
//   build/<arch>/host/lumdaq, build/<arch>/plugins/*.so, build/<arch>/lib/liblumsim.so
// and the environment can point elsewhere (LUMDAQ_PLUGIN_DIR, LUMDAQ_SIM_LIB).
#pragma once

#include <string>

namespace lumdaq {

std::string executable_dir();
// --plugin-dir if given, else LUMDAQ_PLUGIN_DIR, else the first existing of
// <exe>/../plugins, <exe>/../lib/<triplet>/lumdaq/plugins and <exe>/../lib/lumdaq/plugins.
std::string plugin_dir(const std::string& from_option);
// LUMDAQ_SIM_LIB, else <exe>/../lib/liblumsim.so or <exe>/../lib/<triplet>/liblumsim.so.
std::string simulator_library();
bool file_exists(const std::string& path);

}  // namespace lumdaq

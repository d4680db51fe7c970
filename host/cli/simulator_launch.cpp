#include "simulator_launch.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "failures.h"
#include "runtime_paths.h"

namespace lumdaq {

namespace {

// Set in the environment of the re-executed program, so that a simulator that fails to load
// (wrong architecture, say) ends in a message instead of an endless chain of re-executions.
constexpr const char* kReexecMarker = "LUMDAQ_SIM_PRELOADED";

std::string absolute(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime insists on being first in the library list; the preloaded simulator
// comes before it, which is harmless here.
void relax_sanitizer_link_order() {
  std::string opts = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  if (opts.find("verify_asan_link_order") == std::string::npos) {
    if (!opts.empty()) opts += ':';
    opts += "verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", opts.c_str(), 1);
  }
}
#else
void relax_sanitizer_link_order() {}
#endif

char** g_argv = nullptr;
std::vector<std::string> g_sim_boards;

}  // namespace

void plan_simulator(char** argv, const std::vector<std::string>& sim_boards) {
  g_argv = argv;
  g_sim_boards = sim_boards;
}

std::string sim_setup_from_boards(const std::vector<std::string>& boards) {
  std::string setup;
  for (size_t i = 0; i < boards.size(); ++i) {
    const std::string& b = boards[i];
    size_t eq = b.find('='), comma = b.find(',');
    bool names_node = eq != std::string::npos && (comma == std::string::npos || eq < comma);
    if (!setup.empty()) setup += ';';
    setup += names_node ? b : "/dev/lumdaq" + std::to_string(i) + "=" + b;
  }
  return setup;
}

bool simulator_loaded() {
  // lum_alloc_fault_hook is a C symbol that only the simulator defines.
  return dlsym(RTLD_DEFAULT, "lum_alloc_fault_hook") != nullptr;
}

bool ensure_simulator() {
  if (!g_sim_boards.empty()) ::setenv("LUMDAQ_SIM", sim_setup_from_boards(g_sim_boards).c_str(), 1);
  const char* wanted = std::getenv("LUMDAQ_SIM");
  if (!wanted || !*wanted) return simulator_loaded();
  if (simulator_loaded()) return true;

  if (std::getenv(kReexecMarker))
    throw HostError("--sim: the simulator was preloaded but is not active (" + simulator_library() +
                    " built for another architecture?)");
  const std::string lib = simulator_library();
  if (!file_exists(lib))
    throw HostError("--sim: simulator library not found: " + lib + " (build it, or set LUMDAQ_SIM_LIB)");

  std::string preload = absolute(lib);
  if (const char* old = std::getenv("LD_PRELOAD"); old && *old) preload += std::string(":") + old;
  ::setenv("LD_PRELOAD", preload.c_str(), 1);
  ::setenv(kReexecMarker, "1", 1);
  relax_sanitizer_link_order();
  std::fflush(nullptr);
  ::execv("/proc/self/exe", g_argv);
  throw HostError(std::string("--sim: cannot restart lumdaq with the simulator: ") + std::strerror(errno));
}

}  // namespace lumdaq

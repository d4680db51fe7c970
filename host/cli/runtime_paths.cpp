/*
 * Finds the plug-in directory and the simulator library: an explicit setting wins, then the first
 * candidate near the executable that exists. An explicit setting is returned as given, without a
 * check that it exists.
 */
#include "runtime_paths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace lumdaq {

namespace {

// Makes an unset variable and an empty one the same, so that both fall through to the defaults.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Resolves "host/../plugins" so that messages show plain paths.
std::string canonical(const std::string& path) {
  char buf[PATH_MAX];
  // realpath() fails when the path does not exist; the path is then returned as it was.
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

}  // namespace

// True for directories as well, which the search for the plug-in directory needs.
bool file_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string executable_dir() {
  char buf[PATH_MAX];
  // readlink() writes no terminating zero, so the string below is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string plugin_dir(const std::string& from_option) {
  if (!from_option.empty()) return from_option;
  if (std::string d = env("LUMDAQ_PLUGIN_DIR"); !d.empty()) return d;
  const std::string exe = executable_dir();
  // The build tree, then an installed tree (bin/lumdaq, lib/<triplet>/lumdaq/plugins).
  const std::string candidates[] = {exe + "/../plugins", exe + "/" LUM_LIBDIR_FROM_BINDIR "/lumdaq/plugins",
                                    exe + "/../lib/lumdaq/plugins"};
  for (const std::string& c : candidates)
    if (file_exists(c)) return canonical(c);
  // With no candidate present the build tree's path is returned, so the caller still has a path to
  // name in its error.
  return candidates[0];
}

std::string simulator_library() {
  if (std::string lib = env("LUMDAQ_SIM_LIB"); !lib.empty()) return lib;
  const std::string exe = executable_dir();
  const std::string candidates[] = {exe + "/../lib/liblumsim.so", exe + "/" LUM_LIBDIR_FROM_BINDIR "/liblumsim.so"};
  for (const std::string& c : candidates)
    if (file_exists(c)) return canonical(c);
  return candidates[0];
}

}  // namespace lumdaq

// The installed plug-in directory, found from where this library itself lies, so that an
// installed tree works at any prefix and without environment variables.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "lumhost.h"

extern "C" const char* lum_plugin_dir(void) {
  // Computed once; the library does not move while it is loaded.
  static char dir[4096];
  if (dir[0] != '\0') return dir;
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&lum_plugin_dir), &info) == 0 || info.dli_fname == nullptr) {
    std::snprintf(dir, sizeof dir, "%s", LUM_PLUGINDIR_FROM_LIBDIR);
    return dir;
  }
  const char* slash = std::strrchr(info.dli_fname, '/');
  const int len = slash ? static_cast<int>(slash - info.dli_fname) : 1;
  const char* base = slash ? info.dli_fname : ".";
  std::snprintf(dir, sizeof dir, "%.*s/%s", len, base, LUM_PLUGINDIR_FROM_LIBDIR);
  return dir;
}

// Loading a plug-in: a shared library with one entry, dll_proc_entry.
//
// Plug-ins are loaded with RTLD_LOCAL so that two of them in one process never bind to each
// other's symbols, and with RTLD_NOW so that a missing host symbol shows at load time rather
// than in the middle of an operation.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lumhost.h"

struct lum_plugin {
  void* handle = nullptr;
  lum_entry_fn entry = nullptr;
  std::string path;
};

namespace {

// Only a bare file name: the name picks a file inside the plug-in directory, nothing else.
bool is_bare_name(const char* name) {
  if (!name || !*name) return false;
  for (const char* p = name; *p; ++p) {
    char c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

void report(char* error, size_t size, const std::string& text) {
  if (error && size) std::snprintf(error, size, "%s", text.c_str());
}

}  // namespace

extern "C" lum_plugin* lum_plugin_load(const char* dir, const char* name, char* error, size_t error_size) {
  if (!is_bare_name(name)) {
    report(error, error_size, std::string("invalid plug-in name '") + (name ? name : "") + "'");
    return nullptr;
  }
  std::string path = std::string(dir && *dir ? dir : ".") + "/" + name + ".so";
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    report(error, error_size, why ? why : ("cannot load " + path));
    return nullptr;
  }
  auto entry = reinterpret_cast<lum_entry_fn>(dlsym(handle, "dll_proc_entry"));
  if (!entry) {
    report(error, error_size, path + " has no dll_proc_entry");
    dlclose(handle);
    return nullptr;
  }
  auto* plugin = new lum_plugin;
  plugin->handle = handle;
  plugin->entry = entry;
  plugin->path = path;
  return plugin;
}

extern "C" lum_entry_fn lum_plugin_entry(const lum_plugin* plugin) { return plugin ? plugin->entry : nullptr; }

extern "C" const char* lum_plugin_path(const lum_plugin* plugin) { return plugin ? plugin->path.c_str() : nullptr; }

extern "C" void* lum_plugin_symbol(const lum_plugin* plugin, const char* symbol) {
  return plugin && symbol ? dlsym(plugin->handle, symbol) : nullptr;
}

extern "C" void lum_plugin_unload(lum_plugin* plugin) {
  if (!plugin) return;
  dlclose(plugin->handle);
  delete plugin;
}

/*
 * Loads plug-in libraries by name and gives each board test a simulated board opened through the
 * plug-in's one entry function. open_board() takes the cached plug-in, configures the simulator
 * and sends function 0, and close_board() sends function 1 with the same handle. The close has to
 * come before TearDown() looks at the unexpected requests, so that a fault made while closing
 * fails the test too.
 */
#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <stdexcept>

#include "lum_test.h"

namespace lumtest {

std::string plugin_path(const std::string& name) { return std::string(LUM_PLUGIN_DIR) + "/" + name + ".so"; }

void* Plugin::lookup(const char* symbol) const { return dlsym(so, symbol); }

const Plugin& plugin(const std::string& name, bool global) {
  // Keyed by name alone, so the global flag counts at the first load of a name and is ignored for
  // a cached one. A failed load throws before the insertion and is tried anew at the next call.
  static std::map<std::string, Plugin> loaded;
  auto it = loaded.find(name);
  if (it != loaded.end()) return it->second;
  Plugin p;
  p.name = name;
  p.so = dlopen(plugin_path(name).c_str(), RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
  if (!p.so) throw std::runtime_error(std::string("cannot load plug-in: ") + dlerror());
  p.entry = reinterpret_cast<Entry>(dlsym(p.so, "dll_proc_entry"));
  if (!p.entry) throw std::runtime_error("plug-in has no dll_proc_entry: " + name);
  return loaded.emplace(name, p).first->second;
}

void BoardTest::SetUp() { lumsim::reset(); }

void BoardTest::open_board(const std::string& plugin_name, const std::string& config, const std::string& path) {
  plug = &plugin(plugin_name);
  std::string error;
  ASSERT_TRUE(lumsim::configure(path + "=" + config, &error)) << error;
  node = path;
  INT32S rc = plug->entry(0, reinterpret_cast<PTR_T>(&handle), reinterpret_cast<PTR_T>(path.c_str()));
  ASSERT_EQ(rc, 0) << "open of " << path << " (" << config << ")";
  ASSERT_NE(handle, 0u);
  // Drops what the open itself logged, so a test sees just its own traffic.
  lumsim::clear_logs();
}

void BoardTest::open_typed(const std::string& plugin_name, const std::string& model, uint32_t type) {
  char cfg[96];
  std::snprintf(cfg, sizeof cfg, "%s,type=0x%X", model.c_str(), static_cast<unsigned>(type));
  open_board(plugin_name, cfg);
  lumsim::use_virtual_clock(true);
  lumsim::clear_logs();
}

void BoardTest::close_board() {
  if (plug && handle) {
    EXPECT_EQ(plug->entry(1, reinterpret_cast<PTR_T>(&handle), 0), 0);
    // Zeroed so that TearDown() skips the close when the test has already closed the board.
    handle = 0;
  }
}

void BoardTest::TearDown() {
  close_board();
  // A request the kernel does not know, or a malformed record, is a plug-in fault in any test.
  for (const lumsim::Request& r : lumsim::unexpected_requests())
    ADD_FAILURE() << "unexpected kernel request " << lumsim::request_name(r.code) << " (errno " << r.err << ")";
  lumsim::reset();
}

}  // namespace lumtest

// Test support: load a plug-in as a host would and open a simulated board through its entry.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lumdevice.h"
#include "lumsim.h"

namespace lumtest {

using Entry = INT32S (*)(INT32U, PTR_T, PTR_T);

// A loaded plug-in (dlopen with RTLD_NOW | RTLD_LOCAL unless `global`).
struct Plugin {
  void* so = nullptr;
  Entry entry = nullptr;
  std::string name;
  template <class F>
  F sym(const char* symbol) const {
    return reinterpret_cast<F>(lookup(symbol));
  }
  void* lookup(const char* symbol) const;
};

// Loads LUM_PLUGIN_DIR/<name>.so once per process and keeps it loaded.
const Plugin& plugin(const std::string& name, bool global = false);
std::string plugin_path(const std::string& name);

// Fixture: a fresh simulator with one board on /dev/lumdaq0, opened through FID 0.
class BoardTest : public ::testing::Test {
 protected:
  // Configure the node with a LUMDAQ_SIM entry body, e.g. "taviro" or "taviro_hg,switch=3",
  // and open it through the plug-in's entry. Fails the test on any error.
  void open_board(const std::string& plugin_name, const std::string& config,
                  const std::string& path = "/dev/lumdaq0");
  INT32S call(INT32U fid, PTR_T param2) const { return plug->entry(fid, handle, param2); }
  template <class T>
  INT32S call(INT32U fid, T* record) const {
    return plug->entry(fid, handle, reinterpret_cast<PTR_T>(record));
  }
  INT32S call_null(INT32U fid) const { return plug->entry(fid, handle, 0); }
  void close_board();
  void SetUp() override;
  void TearDown() override;

  const Plugin* plug = nullptr;
  PTR_T handle = 0;
  std::string node;
};

}  // namespace lumtest

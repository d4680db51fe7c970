// Test support: load a plug-in as a host would and open a simulated board through its entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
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
  // Configure the node as `model` reporting device type `type`, open it through `plugin_name`,
  // run the virtual clock (settling waits cost nothing) and start with empty logs.
  void open_typed(const std::string& plugin_name, const std::string& model, uint32_t type);
  // The simulated board behind the node, as its concrete model.
  template <class M>
  M& model_as() const {
    auto* m = dynamic_cast<M*>(lumsim::board(node));
    if (m == nullptr) {
      ADD_FAILURE() << "no board of the expected model on " << node;
      std::abort();
    }
    return *m;
  }
  // The output operations (FIDs 14 to 17) as one-line calls.
  INT32S ao_config(INT16U chan, INT16U ref, float max, float min) const {
    PT_AOConfig r{chan, ref, max, min};
    return call(14, &r);
  }
  INT32S ao_binary(INT16U chan, INT16U code) const {
    PT_AOBinaryOut r{chan, code};
    return call(15, &r);
  }
  INT32S ao_volts(INT16U chan, float v) const {
    PT_AOVoltageOut r{chan, v};
    return call(16, &r);
  }
  INT32S ao_scale(INT16U chan, float v, INT16U* code) const {
    PT_AOScale r{chan, v, code};
    return call(17, &r);
  }
  void close_board();
  void SetUp() override;
  void TearDown() override;

  const Plugin* plug = nullptr;
  PTR_T handle = 0;
  std::string node;
};

}  // namespace lumtest

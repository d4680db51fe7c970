// Fixture of the drv_pendrak tests: one simulated Pendrak module on /dev/lumdaq0, opened through
// the plug-in's entry, with the virtual clock on and empty logs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "lum_test.h"
#include "pendrak_model.h"

namespace pendrak {

struct Write {
  uint32_t off;
  uint32_t val;
  bool operator==(const Write& o) const { return off == o.off && val == o.val; }
};
inline std::ostream& operator<<(std::ostream& os, const Write& w) {
  char b[32];
  std::snprintf(b, sizeof b, "[0x%02X]=0x%02X", w.off, w.val);
  return os << b;
}

// the variants: device type and the simulator model of the same module
struct Variant {
  const char* name;
  uint32_t type;
  const char* model;
  INT16U highest_code;
};
inline const std::vector<Variant>& variants() {
  static const std::vector<Variant> all = {
      {"L", 33, "pendrak_l", 3},   {"HG", 34, "pendrak_hg", 11}, {"HD", 43, "pendrak_hd", 8},
      {"Two", 55, "pendrak", 8},   {"H", 109, "pendrak_h", 8},
  };
  return all;
}

class PendrakTest : public lumtest::BoardTest {
 protected:
  // the module `model`; the plug-in is told its variant through PROP_BOARD_TYPE unless 0
  void open(const std::string& model = "pendrak_h", uint32_t variant = 0) {
    open_board("drv_pendrak", model);
    lumsim::use_virtual_clock(true);
    if (variant) {
      ASSERT_EQ(set_variant(variant), 0);
    }
    lumsim::clear_logs();
  }
  lumsim::PendrakModel& model() const { return model_as<lumsim::PendrakModel>(); }

  INT32S set_prop(INT16U id, std::vector<uint8_t> bytes) {
    PT_DeviceSetParam r{};
    r.nID = id;
    r.Length = INT32U(bytes.size());
    r.pData = bytes.data();
    return call(108, &r);
  }
  INT32S set_variant(uint32_t type) { return set_prop(PROP_BOARD_TYPE, {uint8_t(type)}); }
  INT32S get_prop(INT16U id, void* data, INT32U* len) {
    PT_DeviceGetParam r{id, len, data};
    return call(109, &r);
  }

  std::vector<Write> writes(std::initializer_list<uint32_t> offsets = {}) const {
    std::vector<Write> out;
    for (const auto& a : lumsim::reg_log(node)) {
      if (!a.write) continue;
      bool take = offsets.size() == 0;
      for (uint32_t o : offsets) take = take || a.offset == o;
      if (take) out.push_back({a.offset, a.value});
    }
    return out;
  }
  size_t reads(uint32_t offset, unsigned width = 0) const {
    size_t n = 0;
    for (const auto& a : lumsim::reg_log(node))
      if (!a.write && a.offset == offset && (width == 0 || a.width == width)) n++;
    return n;
  }
  // the kernel requests of one code
  std::vector<lumsim::Request> reqs(unsigned long code) const { return lumsim::requests(code); }
  void fail(unsigned long code, int err, int nth = 0) {
    lumsim::Fault f;
    f.code = code;
    f.err = err;
    f.nth = nth;
    lumsim::inject(f);
  }

  INT32S ai_config(INT16U chan, INT16U gain) {
    PT_AIConfig r{chan, gain};
    return call(3, &r);
  }
  INT32S ai_volts(INT16U chan, INT16U gain, FP32* v) {
    PT_AIVoltageIn r{chan, gain, 0, v};
    return call(7, &r);
  }
};

}  // namespace pendrak

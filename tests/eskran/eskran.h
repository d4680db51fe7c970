// Fixture of the drv_eskran tests: one simulated Eskran board of a chosen device type, opened
// through the plug-in's entry with the virtual clock on, and the register log in handy forms.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "eskran_model.h"
#include "lum_test.h"

namespace esktest {

constexpr uint32_t kUnknownType = 0xA101;  // opened as the HGU, but scaled by no table

// One register access: offset and value.
struct Reg {
  uint32_t off;
  uint32_t val;
  bool operator==(const Reg& o) const { return off == o.off && val == o.val; }
};
inline std::ostream& operator<<(std::ostream& os, const Reg& w) {
  char b[32];
  std::snprintf(b, sizeof b, "[%u]=0x%02X", w.off, w.val);
  return os << b;
}

// The n-th next request `code` (0: every one) answers `ret` with errno `err`.
inline void fail(unsigned long code, int nth, long ret, int err, int64_t port = -1) {
  lumsim::Fault f;
  f.code = code;
  f.nth = nth;
  f.ret = ret;
  f.err = err;
  f.port = port;
  lumsim::inject(f);
}

class Eskran : public lumtest::BoardTest {
 protected:
  void open(uint32_t type = BOARD_ESKRAN_HGU, const std::string& extra = "") {
    open_typed("drv_eskran", (type == BOARD_ESKRAN_HDU ? "eskran_hdu" : "eskran_hgu") + extra, type);
  }
  lumsim::EskranModel& model() const { return model_as<lumsim::EskranModel>(); }

  // writes (or reads) of the offsets given, in order; every offset when the list is empty
  std::vector<Reg> writes(std::initializer_list<uint32_t> offsets = {}) const { return accesses(true, offsets); }
  std::vector<Reg> reads(std::initializer_list<uint32_t> offsets = {}) const { return accesses(false, offsets); }
  size_t read_count(uint32_t offset) const { return reads({offset}).size(); }

  // ---------------------------------------------------------------- operations
  INT32S ai_config(INT16U chan, INT16U gain) const {
    PT_AIConfig r{chan, gain};
    return call(3, &r);
  }
  INT32S mai_config(INT16U start, std::vector<INT16U> gains) const {
    PT_MAIConfig r{static_cast<INT16U>(gains.size()), start, gains.data()};
    return call(9, &r);
  }
  INT32S binary_in(INT16U* reading, INT16U chan = 0, INT16U trig = 0) const {
    PT_AIBinaryIn r{chan, trig, reading};
    return call(5, &r);
  }
  INT32S volts_in(FP32* v, INT16U chan, INT16U gain, INT16U trig = 0) const {
    PT_AIVoltageIn r{chan, gain, trig, v};
    return call(7, &r);
  }
  INT32S mai_binary(INT16U start, INT16U num, INT16U trig, INT16U* out) const {
    PT_MAIBinaryIn r{num, start, trig, out};
    return call(10, &r);
  }
  INT32S get_prop(INT16U id, void* data, INT32U* len) const {
    PT_DeviceGetParam r{id, len, data};
    return call(109, &r);
  }
  INT32S set_prop(INT16U id, const void* data, INT32U len = 4) const {
    PT_DeviceSetParam r{};
    r.nID = id;
    r.Length = len;
    r.pData = const_cast<void*>(data);
    return call(108, &r);
  }
  INT32S set_prop32(INT16U id, INT32U v) const { return set_prop(id, &v); }
  INT32S set_propf(INT16U id, FP32 v) const { return set_prop(id, &v); }

 protected:
  // Every register request of the plug-in carries PortType 0 and its width in DataLength alone.
  void TearDown() override {
    for (unsigned long code : {LUM_IOC_PORT_READ, LUM_IOC_PORT_WRITE})
      for (const lumsim::Request& r : lumsim::requests(code)) {
        const PT_PortOperation op = r.as<PT_PortOperation>();
        EXPECT_EQ(op.PortType, 0) << "port " << op.PortNumber;
      }
    lumtest::BoardTest::TearDown();
  }

 private:
  std::vector<Reg> accesses(bool write, std::initializer_list<uint32_t> offsets) const {
    std::vector<Reg> out;
    for (const auto& a : lumsim::reg_log(node)) {
      if (a.write != write) continue;
      bool want = offsets.size() == 0;
      for (uint32_t o : offsets) want = want || a.offset == o;
      if (want) out.push_back({a.offset, a.value});
    }
    return out;
  }
};

}  // namespace esktest

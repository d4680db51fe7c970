// Fixture of the drv_gorvath tests: the plug-in on a simulated Gorvath board.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "gorvath_model.h"
#include "lum_test.h"

namespace gorvtest {

// Board type the plug-in accepts; open() takes another value for tests of the refusal.
constexpr uint32_t kGorvath = 0xC321u;
constexpr uint32_t kControl = 0x12, kClock = 0x2A;

struct Access {
  uint32_t off;
  uint32_t width;
  uint32_t val;
  // Lets whole access lists be compared with one EXPECT_EQ, order included.
  bool operator==(const Access& o) const { return off == o.off && width == o.width && val == o.val; }
};
// gtest finds this operator when it prints a mismatch. The longest text has 34 characters, so the
// buffer cannot cut it.
inline std::ostream& operator<<(std::ostream& os, const Access& a) {
  char b[40];
  std::snprintf(b, sizeof b, "[0x%X]w%u=0x%X", a.off, a.width, a.val);
  return os << b;
}

class Gorvath : public lumtest::BoardTest {
 protected:
  void open(uint32_t type = kGorvath) { open_typed("drv_gorvath", "gorvath", type); }
  lumsim::GorvathModel& model() const { return model_as<lumsim::GorvathModel>(); }
  // Register writes since the logs were last cleared, in order; reads are dropped, so a
  // read-modify-write appears as one entry.
  std::vector<Access> writes() const {
    std::vector<Access> out;
    for (const auto& a : lumsim::reg_log(node))
      if (a.write) out.push_back({a.offset, a.width, a.value});
    return out;
  }
  std::vector<Access> writes_to(uint32_t off) const {
    std::vector<Access> out;
    for (const Access& a : writes())
      if (a.off == off) out.push_back(a);
    return out;
  }
  PT_FAODmaExStart start_record(INT16U start, INT16U num, INT16U* buf, INT32U count, INT32U rate = 1000,
                                INT16U cyclic = 1, INT16U pacer = 0) const {
    PT_FAODmaExStart s{};
    s.SampleRate = rate;
    s.StartChan = start;
    s.NumChans = num;
    // The samples are 16 bits wide, but the record declares its buffer as INT32U*, hence the cast.
    s.buffer = reinterpret_cast<INT32U*>(buf);
    s.count = count;
    s.CyclicMode = cyclic;
    s.PacerSource = pacer;
    return s;
  }
  // Takes a copy, so a caller can start repeatedly from the same record.
  INT32S start(PT_FAODmaExStart s) const { return call(128, &s); }
  INT32S load(INT32U start, INT16U* data, INT32U count) const {
    PT_FAOLoad l{0, data, start, count};
    return call(73, &l);
  }
  INT32S set_prop(INT16U id, void* data, INT32U len) const {
    PT_DeviceSetParam p{};
    p.nID = id;
    p.Length = len;
    p.pData = data;
    return call(108, &p);
  }
  INT32S set_range(INT16U chan, INT16U kind, INT16U ref, float max, float min) const {
    // The record wants the reference before the kind, the reverse of the parameter order.
    AORANGESET r{0, ref, kind, chan, max, min};
    return set_prop(PROP_AO_CHAN_RANGE, &r, sizeof r);
  }
  // The length goes in as the buffer size and may come back changed, so it is passed by pointer.
  INT32S get_prop(INT16U id, void* data, INT32U* len) const {
    PT_DeviceGetParam p{id, len, data};
    return call(109, &p);
  }
};

}  // namespace gorvtest

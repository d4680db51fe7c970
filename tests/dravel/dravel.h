// Fixture of the drv_dravel tests: one simulated Dravel board of a chosen device type, opened
// through the plug-in's entry with the virtual clock on, and views of what the board saw.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "dravel_model.h"
#include "lum_test.h"

namespace dravel {

// Gives the tests short calls for building a request record, sending it by operation number and
// reading back what reached the simulated board. A test opens the board first, since the
// operations go through the opened handle and the views read the log of its node. Starts share one
// sample buffer owned by the fixture, which transfers and tests can inspect later. Faults are
// injected per kernel request code and affect later requests with that code.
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

class DravelTest : public lumtest::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    // Holds 65536 samples. A start that has to run with a larger count needs the buffer enlarged
    // beforehand, because the helpers pass its address on.
    buf.assign(65536, 0);
  }
  // Any type other than BOARD_DRAVEL_L gets the full model, so an unknown type still opens and can
  // be refused by the operation itself.
  void open(uint32_t type = BOARD_DRAVEL) { open_typed("drv_dravel", type == BOARD_DRAVEL_L ? "dravel_l" : "dravel", type); }
  lumsim::DravelModel& model() const { return model_as<lumsim::DravelModel>(); }

  // register writes to any of the offsets, in order
  std::vector<Write> writes(std::initializer_list<uint32_t> offsets) const {
    std::vector<Write> out;
    for (const auto& a : lumsim::reg_log(node)) {
      if (!a.write) continue;
      // A write is copied once per matching entry, so an offset listed twice would double its
      // writes.
      for (uint32_t o : offsets)
        if (a.offset == o) out.push_back({a.offset, a.value});
    }
    return out;
  }
  size_t all_writes() const {
    size_t n = 0;
    for (const auto& a : lumsim::reg_log(node)) n += a.write ? 1 : 0;
    return n;
  }

  // ---------------------------------------------------------------- operations
  INT32S mai_config(INT16U start, std::vector<INT16U> gains) {
    // The list is a by-value copy, so its storage is writable and lasts until the call returns.
    PT_MAIConfig r{static_cast<INT16U>(gains.size()), start, gains.data()};
    return call(9, &r);
  }
  INT32S set_prop(INT16U id, const void* data, INT32U len) {
    PT_DeviceSetParam r{};
    r.nID = id;
    r.Length = len;
    r.pData = const_cast<void*>(data);
    return call(108, &r);
  }
  INT32S set_prop32(INT16U id, INT32U value) { return set_prop(id, &value, 4); }
  INT32S get_prop(INT16U id, void* data, INT32U* len) {
    PT_DeviceGetParam r{id, len, data};
    return call(109, &r);
  }
  INT32S get_prop32(INT16U id, INT32U* value) {
    INT32U len = 4;
    return get_prop(id, value, &len);
  }
  INT32S sd_mask(INT32U mask) { return set_prop32(PROP_AI_CHAN_CONFIG, mask); }

  INT32S start_single(INT16U chan, INT16U gain, INT32U count, INT32U rate = 1000, INT16U cyclic = 0) {
    PT_FAIIntStart r{0, rate, chan, gain, buf.data(), count, cyclic, 512};
    return call(57, &r);
  }
  INT32S start_scan(INT16U start, std::vector<INT16U> gains, INT32U count, INT32U rate = 1000, INT16U cyclic = 0) {
    PT_FAIIntScanStart r{0, rate, static_cast<INT16U>(gains.size()), start, gains.data(), buf.data(), count, cyclic, 512};
    return call(58, &r);
  }
  // The gain list is gone once this returns, while the acquisition runs on into the fixture's
  // buffer. Later scaling therefore cannot depend on the caller's list.
  INT32S start_dma(INT16U start, std::vector<INT16U> gains, INT32U count, INT32U rate = 1000, INT16U cyclic = 0) {
    PT_FAIDmaExStart r{};
    r.CyclicMode = cyclic;
    r.NumChans = static_cast<INT16U>(gains.size());
    r.StartChan = start;
    r.count = count;
    r.SampleRate = rate;
    r.GainList = gains.data();
    r.buffer0 = buf.data();
    return call(101, &r);
  }
  INT32S transfer(INT32U start, INT32U count, INT16U type, void* out) {
    PT_FAITransfer t{};
    t.DataBuffer = out;
    t.DataType = type;
    t.start = start;
    t.count = count;
    return call(64, &t);
  }
  // A failed ASSERT leaves this helper only; the calling test carries on.
  void enable(std::initializer_list<INT32U> types) {
    for (INT32U t : types) {
      PT_EnableEvent e{t, 1, 1};
      ASSERT_EQ(call(77, &e), 0);
    }
  }
  std::vector<uint32_t> cleared_flags() const {
    std::vector<uint32_t> out;
    for (const auto& r : lumsim::requests(LUM_IOC_CLEAR_FLAG)) out.push_back(r.as<uint32_t>());
    return out;
  }
  // The request with this code answers ret, with err as its error number. Use clear_faults before
  // expecting the same request to work.
  static void fail(unsigned long code, long ret, int err) {
    lumsim::Fault f;
    f.code = code;
    f.ret = ret;
    f.err = err;
    lumsim::inject(f);
  }

  std::vector<INT16U> buf;
};

}  // namespace dravel

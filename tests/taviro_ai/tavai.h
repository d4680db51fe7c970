// Fixture of the drv_taviro input, acquisition and property tests: one simulated board of a
// chosen device type, opened through the plug-in's entry, with the virtual clock on (the
// 100 ms settling wait of every scan programming costs nothing).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "lum_test.h"
#include "taviro_model.h"

namespace tavai {

// Supplies what the input tests share: the device types, predicates that group them, and a fixture
// that turns plug-in calls into short helpers. A test opens a board by type, calls helpers that
// fill a parameter record and send it under its function number, then inspects the model or the
// register log. writes() and reads() filter that log as it stands, so a test clears it first when
// setup traffic must not count.
struct Variant {
  const char* name;
  uint32_t type;
};

inline const std::vector<Variant>& variants() {
  static const std::vector<Variant> all = {
      {"Taviro", BOARD_TAVIRO},       {"TaviroL", BOARD_TAVIRO_L},   {"TaviroHG", BOARD_TAVIRO_HG},
      {"TaviroHGL", BOARD_TAVIRO_HGL}, {"BelvaneL", BOARD_BELVANE_L}, {"Belvane", BOARD_BELVANE},
      {"Corvix", BOARD_CORVIX},       {"CorvixB", BOARD_CORVIX_B},
  };
  return all;
}

// Must stay different from the types in variants(), as tests use it to provoke the answers for an
// unsupported board.
constexpr uint32_t kUnknownType = 0x1234;

inline bool is_corvix(uint32_t t) { return t == BOARD_CORVIX || t == BOARD_CORVIX_B; }
inline bool is_belvane(uint32_t t) { return t == BOARD_BELVANE || t == BOARD_BELVANE_L; }
inline bool is_hg(uint32_t t) { return t == BOARD_TAVIRO_HG || t == BOARD_TAVIRO_HGL; }
inline bool has_ao(uint32_t t) { return t == BOARD_TAVIRO || t == BOARD_TAVIRO_HG || t == BOARD_BELVANE; }

// One register write: offset and value (width is checked where it matters).
struct Write {
  uint32_t off;
  uint32_t val;
  bool operator==(const Write& o) const { return off == o.off && val == o.val; }
};
inline std::ostream& operator<<(std::ostream& os, const Write& w) {
  char b[32];
  std::snprintf(b, sizeof b, "[%u]=0x%02X", w.off, w.val);
  return os << b;
}

class TavAi : public lumtest::BoardTest {
 protected:
  void open(uint32_t type) { open_typed("drv_taviro", "taviro", type); }
  lumsim::TaviroModel& model() const { return model_as<lumsim::TaviroModel>(); }

  std::vector<lumsim::RegAccess> log() const { return lumsim::reg_log(node); }

  // writes to any of the offsets, in order
  std::vector<Write> writes(std::initializer_list<uint32_t> offsets) const {
    std::vector<Write> out;
    for (const auto& a : lumsim::reg_log(node)) {
      if (!a.write) continue;
      for (uint32_t o : offsets)
        if (a.offset == o) out.push_back({a.offset, a.value});
    }
    return out;
  }
  size_t reads(uint32_t offset) const {
    size_t n = 0;
    for (const auto& a : lumsim::reg_log(node))
      if (!a.write && a.offset == offset) n++;
    return n;
  }

  // ---------------------------------------------------------------- operations
  INT32S ai_config(INT16U chan, INT16U gain) {
    PT_AIConfig r{chan, gain};
    return call(3, &r);
  }
  // A num of 0xFFFF means the count comes from gains.size(); another value is sent as given, so
  // the count can differ from the array. The vector is held by value and so outlives the call that
  // reads through its pointer.
  INT32S mai_config(INT16U start, std::vector<INT16U> gains, INT16U num = 0xFFFF) {
    PT_MAIConfig r{num == 0xFFFF ? static_cast<INT16U>(gains.size()) : num, start, gains.data()};
    return call(9, &r);
  }
  INT32S binary_in(INT16U* reading, INT16U trig = 0, INT16U chan = 0) {
    PT_AIBinaryIn r{chan, trig, reading};
    return call(5, &r);
  }
  INT32S set_prop(INT16U id, const void* data, INT32U len) {
    PT_DeviceSetParam r{};
    r.nID = id;
    r.Length = len;
    // The record's pointer is not const, so the cast lets callers pass constant data such as a row
    // of kMasks.
    r.pData = const_cast<void*>(data);
    return call(108, &r);
  }
  INT32S set_prop32(INT16U id, INT32U value) { return set_prop(id, &value, 4); }
  INT32S get_prop(INT16U id, void* data, INT32U* len) {
    PT_DeviceGetParam r{id, len, data};
    return call(109, &r);
  }
  // The length written back is dropped here; tests that check it use get_prop directly.
  INT32S get_prop32(INT16U id, INT32U* value) {
    INT32U len = 4;
    return get_prop(id, value, &len);
  }
  INT32S sd_mask(INT32U mask) { return set_prop32(PROP_AI_CHAN_CONFIG, mask); }
};

}  // namespace tavai

// Fixture of the drv_fennix tests: one of the four boards opened through the plug-in on the
// virtual clock, the register log as views, and the exported helpers by symbol.
#pragma once

#include <string>
#include <vector>

#include "fennix_model.h"
#include "hestrel_model.h"
#include "ivaro_model.h"
#include "lum_test.h"
#include "sarnel_model.h"

namespace fennix {

struct Board {
  const char* model;
  uint32_t type;
  unsigned channels;
};
inline constexpr Board kFennix{"fennix", BOARD_FENNIX, 4};
inline constexpr Board kHestrel{"hestrel", BOARD_HESTREL, 8};
inline constexpr Board kIvaro{"ivaro", BOARD_IVARO, 32};
inline constexpr Board kSarnel{"sarnel", BOARD_SARNEL, 12};
inline const std::vector<Board>& all_boards() {
  static const std::vector<Board> b = {kFennix, kHestrel, kIvaro, kSarnel};
  return b;
}

struct Access {
  char op;  // 'R' or 'W'
  uint32_t offset;
  unsigned width;
  uint32_t value;
  bool operator==(const Access& o) const {
    return op == o.op && offset == o.offset && width == o.width && value == o.value;
  }
};
std::string show(const std::vector<Access>& v);

class FennixTest : public lumtest::BoardTest {
 protected:
  void open(const Board& b) { open_typed("drv_fennix", b.model, b.type); }
  // the register log since the last clear, optionally only writes
  std::vector<Access> accesses(bool writes_only = false) const;
  std::vector<Access> writes() const { return accesses(true); }
  template <class F>
  F sym(const char* name) const {
    auto f = plug->sym<F>(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  INT32S ao_current(INT16U chan, float ma) const {
    PT_AOCurrentOut r{chan, ma};
    return call(92, &r);
  }
  INT32S range_set(INT16U type, INT16U chan, INT16U ref, float max, float min) const;
  INT32S get_prop(INT16U id, void* data, INT32U* len) const {
    PT_DeviceGetParam p{id, len, data};
    return call(109, &p);
  }
  INT32S set_prop(INT16U id, void* data, INT32U len) const {
    PT_DeviceSetParam p{};
    p.nID = id;
    p.Length = len;
    p.pData = data;
    return call(108, &p);
  }
};

}  // namespace fennix

/*
 * Turns the simulator's register log into Access records for exact comparison, prints them for
 * failure messages, and reaches AORangeSet through its exported symbol.
 */
#include "fennix.h"

#include <cstdio>

namespace fennix {

std::string show(const std::vector<Access>& v) {
  std::string s;
  char b[64];
  for (const Access& a : v) {
    // A two-byte write of 0xABC to register 4 prints as W2 @0x04 = 0xABC.
    std::snprintf(b, sizeof b, "%c%u @0x%02X = 0x%X\n", a.op, a.width, a.offset, a.value);
    s += b;
  }
  return s;
}

std::vector<Access> FennixTest::accesses(bool writes_only) const {
  std::vector<Access> out;
  for (const lumsim::RegAccess& a : lumsim::reg_log(node))
    if (a.write || !writes_only) out.push_back({a.write ? 'W' : 'R', a.offset, a.width, a.value});
  return out;
}

INT32S FennixTest::range_set(INT16U type, INT16U chan, INT16U ref, float max, float min) const {
  using Fn = INT32S (*)(PTR_T, INT16U, INT16U, INT16U, FP32, FP32);
  return sym<Fn>("AORangeSet")(handle, type, chan, ref, max, min);
}

}  // namespace fennix

// Fixture of the Ostrav tests: the simulated module on /dev/lumdaq0 opened through drv_ostrav,
// its firmware model, and the invariants every call keeps (the shared lock is free afterwards,
// the firmware saw no malformed or interleaved transfer).
#pragma once

#include <gtest/gtest.h>
#include <sys/sem.h>

#include <vector>

#include "lum_test.h"
#include "ostrav_model.h"

namespace ostravtest {

constexpr key_t kOstravKey = 0x10D50808;

class OstravTest : public lumtest::BoardTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  lumsim::OstravModel& fw() const { return model_as<lumsim::OstravModel>(); }
  int lock_value() const;
  void expect_lock_free() const { EXPECT_EQ(lock_value(), 1) << "the board lock was left taken"; }
  // a transfer of group/command fails (errno EIO) at its nth use from now
  void fail_transfer(uint8_t group, uint16_t command, int nth = 1);
  // the command leaves this status for 127/3 at its nth use
  void fail_status(uint8_t group, uint16_t command, uint32_t status, int nth = 1);
  std::vector<uint8_t> last_payload(uint8_t group, uint16_t command) const;
  static uint16_t be16(const std::vector<uint8_t>& p, size_t off) { return uint16_t(p[off] << 8 | p[off + 1]); }
  static uint32_t be32(const std::vector<uint8_t>& p, size_t off) {
    return uint32_t(p[off]) << 24 | uint32_t(p[off + 1]) << 16 | uint32_t(p[off + 2]) << 8 | p[off + 3];
  }
  INT32S config(INT16U chan, INT16U gain) const {
    PT_AIConfig r{chan, gain};
    return call(3, &r);
  }
  INT32S volts(INT16U chan, INT16U gain, FP32* v) const {
    PT_AIVoltageIn r{chan, gain, 0, v};
    return call(7, &r);
  }
  INT32S binary(INT16U chan, INT16U* code) const {
    PT_AIBinaryIn r{chan, 0, code};
    return call(5, &r);
  }
  INT32S temp(INT16U chan, INT16U type, INT16U scale, FP32* t) const {
    PT_TCMuxRead r{};
    r.DasChan = chan;
    r.TCType = type;
    r.TempScale = scale;
    r.temp = t;
    return call(13, &r);
  }
  INT32S set_prop(uint16_t id, const void* data, uint32_t length) const;
  INT32S get_prop(uint16_t id, void* data, uint32_t* length) const;
  bool check_protocol = true;
};

}  // namespace ostravtest

// drv_ostrav's analog input on the simulated module: the big-endian wire of ranges and
// conversions, the data-ready poll, check orders, current loops, and the lock on every path.
#include <cmath>

#include "ostrav_fixture.h"

namespace ostravtest {
namespace {

using Input = OstravTest;

TEST_F(Input, RangesTravelBigEndianAsThirtySixBytesWithCurrentCodesAsTheModuleInput) {
  std::vector<INT16U> gains = {0x0D, 0x8000, 255, 0x8001};
  PT_MAIConfig r{4, 6, gains.data()};
  ASSERT_EQ(call(9, &r), 0);
  auto p = last_payload(2, 6);
  ASSERT_EQ(p.size(), 36u);
  EXPECT_EQ(be16(p, 0), 6);
  EXPECT_EQ(be16(p, 2), 4);
  EXPECT_EQ(be16(p, 4), 0x0D);
  EXPECT_EQ(be16(p, 6), 0x1F);   // 0-20 mA sent as the module's current input
  EXPECT_EQ(be16(p, 8), 255);    // passed on unchanged
  EXPECT_EQ(be16(p, 10), 0x1F);
  EXPECT_EQ(fw().input_gain(6), 0x0D);
  EXPECT_EQ(fw().input_gain(1), 0x1F);  // positions wrap from input 7 to input 0
  expect_lock_free();
}

TEST_F(Input, ChecksComeBeforeAnyTransfer) {
  std::vector<INT16U> g(9, 0x0D);
  const struct {
    INT16U num, start;
    INT16U* gains;
    INT32S rc;
  } cases[] = {{0, 0, g.data(), ERR_INVALID_CHANNEL}, {9, 0, g.data(), ERR_INVALID_CHANNEL},
               {1, 8, g.data(), ERR_INVALID_CHANNEL}, {1, 0, nullptr, ERR_INVALID_PARAM}};
  for (const auto& c : cases) {
    PT_MAIConfig r{c.num, c.start, c.gains};
    EXPECT_EQ(call(9, &r), c.rc);
    INT16U out[9];
    PT_MAIBinaryIn b{c.num, c.start, 0, out};
    if (c.gains) {
      EXPECT_EQ(call(10, &b), c.rc);
    }
  }
  EXPECT_EQ(config(0, 0x12), ERR_INVALID_GAIN);  // a thermocouple range on an unmarked input
  EXPECT_EQ(config(0, 0x99), ERR_INVALID_GAIN);
  EXPECT_EQ(call_null(3), ERR_INVALID_PARAM);
  EXPECT_EQ(call_null(5), ERR_INVALID_HANDLE);
  EXPECT_EQ(call_null(13), ERR_INVALID_PARAM);
  FP32 v;
  EXPECT_EQ(volts(0, 0x99, &v), ERR_INVALID_GAIN);
  EXPECT_TRUE(fw().transfers().empty());
}

TEST_F(Input, AReadingStartsSixBytesPollsUntilReadyAndReadsTheStatus) {
  fw().set_input_volts(3, 0.25);
  fw().set_ready_polls(3);
  ASSERT_EQ(config(3, 0x0D), 0);
  fw().clear_transfers();
  FP32 v = 0;
  ASSERT_EQ(volts(3, 0x0D, &v), 0);
  EXPECT_NEAR(v, 0.25f, 1e-4f);
  auto start = last_payload(2, 4);
  ASSERT_EQ(start.size(), 6u);
  EXPECT_EQ(be16(start, 0), 3);
  EXPECT_EQ(be16(start, 2), 1);
  EXPECT_EQ(be16(start, 4), 0);
  EXPECT_EQ(fw().transfers(2, 5).size(), 4u);  // three answers "not ready", then the data
  EXPECT_EQ(fw().transfers(127, 3).size(), 1u);
  expect_lock_free();
}

TEST_F(Input, AConversionThatNeverBecomesReadyFailsAndGivesTheLockBack) {
  fw().set_never_ready(true);
  INT16U code = 0;
  EXPECT_EQ(binary(0, &code), ERR_USB_TRANSFER);
  expect_lock_free();
  fw().set_never_ready(false);
  EXPECT_EQ(binary(0, &code), 0);
}

TEST_F(Input, EveryFailingStepGivesTheLockBack) {
  const struct {
    uint8_t group;
    uint16_t command;
    INT32S rc;
  } steps[] = {{2, 4, ERR_DRIVER_IO}, {2, 5, ERR_USB_TRANSFER}, {127, 3, ERR_USB_TRANSFER}};
  for (const auto& s : steps) {
    fail_transfer(s.group, s.command);
    INT16U code = 0;
    EXPECT_EQ(binary(0, &code), s.rc) << int(s.group) << "/" << s.command;
    expect_lock_free();
    EXPECT_EQ(binary(0, &code), 0);
  }
  fail_status(2, 4, 0x00010001);
  INT16U code = 0;
  EXPECT_EQ(binary(0, &code), ERR_DRIVER_IO);
  fail_transfer(2, 6);
  EXPECT_EQ(config(0, 0x0D), ERR_USB_TRANSFER);
  fail_status(2, 6, 0x00010001);
  EXPECT_EQ(config(0, 0x0D), ERR_DRIVER_IO);
  expect_lock_free();
  check_protocol = false;  // the failed transfers left answers unread on purpose
}

TEST_F(Input, CurrentLoopsAreHandledPerInput) {
  const INT32U actions[8] = {0, 1, 2, 0, 0, 0, 0, 0};
  ASSERT_EQ(set_prop(PROP_DISCONNECT_ACTION, actions, sizeof actions), 0);
  std::vector<INT16U> gains(8, 0x0D);
  gains[0] = gains[1] = gains[2] = 0x8001;
  PT_MAIConfig all{8, 0, gains.data()};
  ASSERT_EQ(call(9, &all), 0);
  // an open loop on each of the three inputs, read one at a time after the eight-input configuration
  for (unsigned in = 0; in < 3; ++in) fw().set_input_current(in, 2.0);
  INT16U code = 1234;
  ASSERT_EQ(binary(0, &code), 0);
  EXPECT_EQ(code, 65535);  // action 0: 20 mA
  ASSERT_EQ(binary(1, &code), 0);
  EXPECT_EQ(code, 0);      // action 1: 4 mA
  ASSERT_EQ(binary(2, &code), 0);
  EXPECT_EQ(code, 0);      // hold the last: nothing valid yet, 4 mA
  fw().set_input_current(2, 12.0);
  ASSERT_EQ(binary(2, &code), 0);
  EXPECT_NEAR(code, 32768, 2);
  fw().set_input_current(2, 1.0);
  ASSERT_EQ(binary(2, &code), 0);
  EXPECT_NEAR(code, 32768, 2);  // the last valid current of this input
  fw().set_input_current(0, 21.0);
  ASSERT_EQ(binary(0, &code), 0);
  EXPECT_EQ(code, 65534);  // the largest 0-20 mA code is 19.9997 mA
  fw().set_input_volts(3, 0.1);
  ASSERT_EQ(binary(3, &code), 0);
  EXPECT_NEAR(code, 13107, 1);  // a voltage input is delivered as converted
  FP32 ma = 0;
  fw().set_input_current(0, 8.0);
  ASSERT_EQ(volts(0, 0x8001, &ma), 0);
  EXPECT_NEAR(ma, 8.0f, 0.01f);
}

TEST_F(Input, CloseClearsTheHandleAndAClosedHandleIsRefused) {
  PTR_T h = handle;
  ASSERT_EQ(plug->entry(1, reinterpret_cast<PTR_T>(&h), 0), 0);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(plug->entry(1, reinterpret_cast<PTR_T>(&h), 0), ERR_INVALID_HANDLE);
  EXPECT_EQ(plug->entry(1, 0, 0), ERR_INVALID_HANDLE);
  EXPECT_EQ(plug->entry(0, 0, reinterpret_cast<PTR_T>("/dev/lumdaq0")), ERR_INVALID_HANDLE);
  handle = 0;
  ASSERT_EQ(plug->entry(0, reinterpret_cast<PTR_T>(&handle), reinterpret_cast<PTR_T>("/dev/lumdaq0")), 0);
  // no device-information request: the module type is fixed
  for (const auto& r : lumsim::requests()) EXPECT_NE(r.code, LUM_IOC_DEVINFO);
}

}  // namespace
}  // namespace ostravtest

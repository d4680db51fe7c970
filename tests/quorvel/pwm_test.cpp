// PWM output (continuous and counted) observed on the simulated counters, and PWM input.
#include <gtest/gtest.h>

#include <algorithm>

#include "quorvel_fixture.h"

namespace {

using quorveltest::ops;
using quorveltest::Quorvel;
using quorveltest::thread_count;

constexpr uint32_t kStrobe = 0x20;

TEST_F(Quorvel, ContinuousPwmOnADividedClock) {
  ASSERT_EQ(pwm_setting(1, 0.010f, 0.005f), 0);
  EXPECT_EQ(model().counter(1).load, 49999);
  EXPECT_EQ(model().counter(1).hold, 49999);
  EXPECT_EQ(model().freq_output_reg(1), 0x1300);  // 10 MHz
  EXPECT_FALSE(model().pwm(1).running);           // not before the enable
  lumsim::clear_logs();
  ASSERT_EQ(ops().pwm_enable(handle, 1), 0);
  EXPECT_EQ(writes(8), (std::vector<uint32_t>{0x0532, 0x0536}));
  EXPECT_EQ(writes(14, 1), std::vector<uint32_t>{5});
  EXPECT_EQ(writes(kStrobe, 1), std::vector<uint32_t>{0x02});
  const auto p = model().pwm(1);
  EXPECT_TRUE(p.running);
  EXPECT_FALSE(p.counted);
  EXPECT_DOUBLE_EQ(p.clock_hz, 10e6);
  EXPECT_NEAR(p.period_s, 0.010, 1e-9);
  EXPECT_NEAR(p.duty, 0.5, 1e-9);
  // a reset stops the PWM and its clock, and leaves counter 0 alone
  ASSERT_EQ(reset(1), 0);
  EXPECT_FALSE(model().pwm(1).running);
  EXPECT_EQ(model().freq_output_reg(1), 0);
  EXPECT_EQ(model().counter(0).strobes, 0u);
}

TEST_F(Quorvel, PwmOnTheMasterClock) {
  ASSERT_EQ(pwm_setting(6, 0.002f, 0.0005f), 0);
  ASSERT_EQ(ops().pwm_enable(handle, 6), 0);
  EXPECT_EQ(model().freq_output_reg(6), 0);
  const auto p = model().pwm(6);
  EXPECT_TRUE(p.running);
  EXPECT_DOUBLE_EQ(p.clock_hz, 20e6);
  EXPECT_NEAR(p.period_s, 0.002, 1e-9);
  EXPECT_NEAR(p.duty, 0.25, 1e-4);
  EXPECT_EQ(model().counter(6).mode, 0x0036);
}

TEST_F(Quorvel, CountedPwmGatedByThePreviousCounter) {
  ASSERT_EQ(pwm_setting(3, 0.010f, 0.005f, 3), 0);
  // gate of 3 periods (30 ms) on 2 MHz (output 2), the full count since it ends in the low time
  EXPECT_EQ(model().freq_output_reg(2), 0x1304);
  EXPECT_EQ(model().counter(2).hold, 60000);
  lumsim::clear_logs();
  ASSERT_EQ(ops().pwm_enable(handle, 3), 0);
  EXPECT_EQ(writes(16), (std::vector<uint32_t>{0x0620, 0x0626}));
  EXPECT_EQ(writes(22, 1), (std::vector<uint32_t>{1, 5}));
  EXPECT_EQ(writes(kStrobe, 1), (std::vector<uint32_t>{0x04, 0x08, 0x04}));
  const auto p = model().pwm(3);
  EXPECT_TRUE(p.running);
  EXPECT_TRUE(p.counted);
  EXPECT_NEAR(p.period_s, 0.010, 1e-9);
  EXPECT_EQ(p.pulses, 3u);
  // the even partner of a counted PWM is its gate
  EXPECT_EQ(pwm_setting(2, 0.010f, 0.005f), 50);
  // a reset stops the PWM, its gate counter and both clocks
  ASSERT_EQ(reset(3), 0);
  EXPECT_FALSE(model().counter(3).running);
  EXPECT_FALSE(model().counter(2).running);
  EXPECT_EQ(model().freq_output_reg(2), 0);
  EXPECT_EQ(model().freq_output_reg(3), 0);
  EXPECT_EQ(event_start(2), 0);
}

TEST_F(Quorvel, PwmSettingChecks) {
  struct Case {
    INT16U port;
    FP32 period, high;
    INT32U count;
    INT32S rc;
  };
  const Case cases[] = {
      {8, 0.01f, 0.005f, 0, 7},   {1, 0.01f, 0.01f, 0, 32},   {1, 60.001f, 1.0f, 0, 32}, {1, 0.0005f, 0.0002f, 0, 32},
      {1, 0.01f, 0.0004f, 0, 32}, {1, 0.01f, 0.011f, 0, 32},  {2, 0.01f, 0.005f, 3, 7},  {3, 0.01f, 0.005f, 7000, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.port << " " << c.period << " " << c.high << " " << c.count);
    EXPECT_EQ(pwm_setting(c.port, c.period, c.high, c.count), c.rc);
  }
  // nothing was set: the enable refuses
  EXPECT_EQ(ops().pwm_enable(handle, 1), 10);
  EXPECT_EQ(ops().pwm_enable(handle, 2), 10);
  EXPECT_EQ(ops().pwm_enable(handle, 8), 7);
  EXPECT_EQ(ops().pwm_setting(handle, nullptr), 10);
}

TEST_F(Quorvel, RefusedCountedSettingKeepsAContinuousPwm) {
  ASSERT_EQ(event_start(2), 0);
  ASSERT_EQ(pwm_setting(3, 0.010f, 0.005f), 0);
  ASSERT_EQ(ops().pwm_enable(handle, 3), 0);
  // counter 2 counts events: a counted PWM on 3 is refused and 3 stays continuous
  EXPECT_EQ(pwm_setting(3, 0.010f, 0.005f, 2), 50);
  ASSERT_EQ(reset(3), 0);
  EXPECT_TRUE(model().counter(2).running);
}

TEST_F(Quorvel, PwmInputBands) {
  struct Case {
    double hz, duty;
    uint16_t clock_reg;  // output 4 during the capture (0: master clock)
    double high_us, low_us;
  };
  const Case cases[] = {
      {50.0, 0.25, 0x1600, 5000.0, 15000.0},  // 10 kHz capture clock, frequency found by the low thread
      {500.0, 0.5, 0x1304, 1000.0, 1000.0},   // 2 MHz
      {5000.0, 0.5, 0, 100.0, 100.0},         // master clock
      {1200.0, 0.5, 0, 416.65, 416.65},       // holds above 4294 on 20 MHz
  };
  const int threads = thread_count();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    model().set_input(0, c.hz, c.duty);
    lumsim::clear_logs();
    FP32 high = -1, low = -1;
    ASSERT_EQ(pwm_in(0, &high, &low), 0);
    EXPECT_NEAR(high, c.high_us, 0.05);
    EXPECT_NEAR(low, c.low_us, 0.05);
    const auto clock_writes = writes(0x58);
    if (c.clock_reg) {
      ASSERT_FALSE(clock_writes.empty());
      EXPECT_NE(std::find(clock_writes.begin(), clock_writes.end(), c.clock_reg), clock_writes.end());
    }
    // nothing is left running: clock off, counters free, no thread
    EXPECT_EQ(model().freq_output_reg(4), 0);
    EXPECT_EQ(thread_count(), threads);
    EXPECT_EQ(event_start(1), 0);
    ASSERT_EQ(reset(1), 0);
  }
}

TEST_F(Quorvel, PwmInputWithoutAPhase) {
  FP32 high = -1, low = -1;
  // a capture that overflowed: both results 0
  model().set_input(0, 1200.0);
  model().force_hold(0, 0xFFFF);
  ASSERT_EQ(pwm_in(0, &high, &low), 0);
  EXPECT_EQ(high, 0.0f);
  EXPECT_EQ(low, 0.0f);
  // no input for 3 s: 0 Hz, both 0
  model().set_input(0, 0.0);
  high = low = -1;
  ASSERT_EQ(pwm_in(0, &high, &low), 0);
  EXPECT_EQ(high, 0.0f);
  EXPECT_EQ(low, 0.0f);
  // checks
  EXPECT_EQ(pwm_in(1, &high, &low), 7);
  EXPECT_EQ(pwm_in(0, nullptr, &low), 59);
  EXPECT_EQ(pwm_in(0, &high, nullptr), 59);
  ASSERT_EQ(event_start(1), 0);
  EXPECT_EQ(pwm_in(0, &high, &low), 50);
}

}  // namespace

// The counter block's clock tables and PWM clock searches as plain functions.
#include <gtest/gtest.h>

#include <cmath>

#include "quorvel_tables.h"

namespace {

using namespace lum::quorvel;

TEST(QuorvelPulseTable, RowsAndTheirEdges) {
  struct Case {
    FP32 period;
    INT16U source, divider, load;
  };
  const Case cases[] = {
      {0.001f, 0, 1, 10000},   // x = 2000: master
      {0.004f, 3, 2, 10000},   // x = 500 belongs to the 5 MHz row
      {0.0041f, 3, 2, 10250},  // just below x = 500: 5 MHz
      {0.01f, 3, 2, 25000},    // x = 200: 5 MHz
      {0.02f, 4, 1, 10000},    // x = 100 belongs to the 1 MHz row
      {0.05f, 4, 1, 25000},    // x = 40: 1 MHz
      {0.2f, 4, 5, 20000},     // x = 10: 200 kHz
      {1.0f, 5, 2, 25000},     // x = 2: 50 kHz
      {2.0f, 6, 1, 10000},     // x = 1 stays on the 10 kHz row
      {5.0f, 6, 1, 25000},     // x = 0.4: 10 kHz
      {10.0f, 6, 5, 10000},    // x = 0.2 belongs to the 2 kHz row
      {50.0f, 6, 5, 50000},    // x = 0.04 in single precision: 2 kHz, last row's lower end
  };
  for (const Case& c : cases) {
    const PulseRow r = PulseClock(c.period);
    ASSERT_TRUE(r.ok) << c.period;
    EXPECT_EQ(r.clock.source, c.source) << c.period;
    EXPECT_EQ(r.clock.divider, c.divider) << c.period;
    EXPECT_EQ(r.load, c.load) << c.period;
  }
  EXPECT_FALSE(PulseClock(0.0009f).ok);
  EXPECT_FALSE(PulseClock(51.0f).ok);
}

TEST(QuorvelGateTable, RowsByEstimate) {
  struct Case {
    INT32U f;
    INT16U gate_ms, source, divider, load, level;
  };
  const Case cases[] = {
      {5000, 2000, 6, 2, 10000, 6},     {9999, 2000, 6, 2, 10000, 6},   {10000, 1000, 6, 1, 10000, 5},
      {49999, 1000, 6, 1, 10000, 5},    {50000, 200, 5, 1, 20000, 4},   {119999, 200, 5, 1, 20000, 4},
      {120000, 100, 5, 1, 10000, 3},    {600000, 20, 4, 1, 20000, 2},   {2000000, 10, 4, 1, 10000, 1},
      {5999999, 10, 4, 1, 10000, 1},
  };
  for (const Case& c : cases) {
    const GateRange r = GateSource(c.f);
    ASSERT_TRUE(r.ok) << c.f;
    EXPECT_EQ(r.gate_ms, c.gate_ms) << c.f;
    EXPECT_EQ(r.clock.source, c.source) << c.f;
    EXPECT_EQ(r.clock.divider, c.divider) << c.f;
    EXPECT_EQ(r.load, c.load) << c.f;
    EXPECT_EQ(r.level, c.level) << c.f;
  }
  EXPECT_FALSE(GateSource(4999).ok);
  EXPECT_FALSE(GateSource(6000000).ok);
}

TEST(QuorvelManualGate, ClockAndLoadByGate) {
  struct Case {
    INT32S g;
    double hz;
    INT16U source, load;
  };
  const Case cases[] = {{1, 20e6, 0, 20000},  {3, 20e6, 0, 60000},  {6, 10e6, 3, 60000},  {30, 2e6, 3, 60000},
                        {60, 1e6, 4, 60000},  {100, 2e5, 4, 20000}, {300, 2e5, 4, 60000}, {600, 1e5, 5, 60000},
                        {1000, 5e4, 5, 50000}, {2000, 2e4, 5, 40000}};
  for (const Case& c : cases) {
    const ManualGate r = ManualGateClock(c.g);
    ASSERT_TRUE(r.ok) << c.g;
    EXPECT_DOUBLE_EQ(r.clock.hz, c.hz) << c.g;
    EXPECT_EQ(r.clock.source, c.source) << c.g;
    EXPECT_EQ(r.load, c.load) << c.g;
  }
  EXPECT_FALSE(ManualGateClock(0).ok);
  EXPECT_FALSE(ManualGateClock(2001).ok);
}

TEST(QuorvelPwmSearch, ChoosesTheClock) {
  // 10 ms period, 5 ms high: 10 MHz fits (usable clock 13.1 MHz), exact counts
  PwmCounts a = PwmClockSearch(5.0f, 5.0f);
  ASSERT_TRUE(a.ok);
  EXPECT_DOUBLE_EQ(a.clock.hz, 10e6);
  EXPECT_EQ(a.low, 50000u);
  EXPECT_EQ(a.high, 50000u);
  // short times: the master clock, counts truncated, at least 2
  PwmCounts b = PwmClockSearch(0.3f, 0.00001f);
  ASSERT_TRUE(b.ok);
  EXPECT_TRUE(b.clock.master());
  EXPECT_EQ(b.low, 6000u);
  EXPECT_EQ(b.high, 2u);
  // 40 ms low time: 10 MHz is above the usable clock (1.64 MHz); 10 MHz / 7 is usable but not
  // exact, 10 MHz / 8 is the first exact candidate in source-major order
  PwmCounts c = PwmClockSearch(40.0f, 10.0f);
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.clock.source, 3);
  EXPECT_EQ(c.clock.divider, 8);
  EXPECT_EQ(c.low, 50000u);
  EXPECT_EQ(c.high, 12500u);
  EXPECT_EQ(c.error, 0.0);
}

TEST(QuorvelPwmSearch, GateCount) {
  // 3 periods of 10 ms: 30 ms on 2 MHz at most (65,535,000 / 30): exact 60000 counts on 2 MHz
  GateCount g = PwmGateSearch(30.0);
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.count, static_cast<INT32U>(std::ceil(30.0 * g.clock.hz / 1000.0)));
  EXPECT_LE(g.clock.hz, 65535000.0 / 30.0);
  EXPECT_DOUBLE_EQ(g.error, 0.0);
  // a short gate on the master clock, rounded up
  GateCount m = PwmGateSearch(1.00001);
  ASSERT_TRUE(m.ok);
  EXPECT_TRUE(m.clock.master());
  EXPECT_EQ(m.count, 20001u);
}

TEST(QuorvelPwmInput, BandClocks) {
  EXPECT_DOUBLE_EQ(PwmInputClock(1.0f).hz, 1e3);
  EXPECT_DOUBLE_EQ(PwmInputClock(10.0f).hz, 1e3);
  EXPECT_DOUBLE_EQ(PwmInputClock(10.5f).hz, 1e4);
  EXPECT_DOUBLE_EQ(PwmInputClock(100.0f).hz, 1e4);
  EXPECT_DOUBLE_EQ(PwmInputClock(500.0f).hz, 2e6);
  EXPECT_DOUBLE_EQ(PwmInputClock(1000.0f).hz, 2e6);
  EXPECT_TRUE(PwmInputClock(1000.5f).master());
}

}  // namespace

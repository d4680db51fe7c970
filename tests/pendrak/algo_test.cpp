// drv_pendrak's counting and output arithmetic on its own (user/Pendrak/pendrak_counter.cpp):
// states the simulated module reaches only after billions of pulses, and inputs no board gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "pendrak_counter.h"

namespace {

using namespace lum::pendrak;

struct State {
  INT32U first = 0, pre = 0, err = 0, overflow = 0;
  EventCount view() { return {first, pre, err, overflow}; }
};

TEST(PendrakEventRead, OverflowFlagRisesPast63335Wraps) {
  State s;
  s.pre = 0x0010;
  s.overflow = 63335;
  INT32U count = 0;
  INT16U flag = 7;
  EventRead(s.view(), 0x0020, &count, &flag);  // a wrap seen: the 63336th
  EXPECT_EQ(s.overflow, 63336u);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(count, 63336u * 65536u + (65536u - 0x20));
  EXPECT_EQ(s.pre, 0x20u);
}

TEST(PendrakEventRead, FirstPhaseKeepsTheStartValueAndTheFlag) {
  State s;
  s.first = 1;
  s.pre = 0x8000;
  INT32U count = 0;
  INT16U flag = 7;
  EventRead(s.view(), 0x7000, &count, &flag);
  EXPECT_EQ(count, 0x1000u);
  EXPECT_EQ(s.pre, 0x8000u);
  EXPECT_EQ(flag, 7);
  EventRead(s.view(), 0x9000, &count, &flag);  // past zero: the first phase ends
  EXPECT_EQ(s.first, 0u);
  EXPECT_EQ(count, 0x1000u + (65536u - 0x9000));
  EXPECT_EQ(flag, 0);
}

struct FreqCase {
  INT32U pre;
  INT16U cur;
  int64_t elapsed_us;
  bool measured;
  FP32 freq;
};

TEST(PendrakFreqRead, Table) {
  const FreqCase cases[] = {
      {0xFFFF, 0xFFFF - 500, 500000, true, 1000.0f},
      {5, 0xFFF0, 1000000, true, 20.0f},  // past zero: + 0xFFFF
      {0xFFFF, 0xFFFF, 500000, false, 0.0f},
      {0xFFFF, 0x1000, 0, false, 0.0f},   // no time between the readings
      {0xFFFF, 0x1000, -5, false, 0.0f},  // the clock stepped back
  };
  for (const FreqCase& c : cases) {
    FP32 f = -1;
    EXPECT_EQ(FreqRead(c.pre, c.cur, c.elapsed_us, &f), c.measured) << c.pre << " " << c.cur;
    EXPECT_FLOAT_EQ(f, c.freq) << c.pre << " " << c.cur;
  }
}

TEST(PendrakPulseDivisor, DefinedForEveryPeriod) {
  EXPECT_EQ(PulseDivisor(0.001f), 100);
  EXPECT_EQ(PulseDivisor(0.65535f), 0xFFFF);
  EXPECT_EQ(PulseDivisor(0.65536f), 0);  // only the low 16 bits reach the counter
  EXPECT_EQ(PulseDivisor(-1.0f), INT16U(-99999 & 0xFFFF));
  EXPECT_EQ(PulseDivisor(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(PulseDivisor(std::numeric_limits<float>::infinity()), 0xFFFF);
}

TEST(PendrakAOCode, TruncatesSaturatesAndRefusesNaN) {
  INT32S code = 0;
  EXPECT_TRUE(AOCode(2.5f, 5.0f, &code));
  EXPECT_EQ(code, 2047);
  EXPECT_TRUE(AOCode(-1.0f, 10.0f, &code));
  EXPECT_EQ(code, -409);
  EXPECT_TRUE(AOCode(1.0f, 0.0f, &code));  // never configured
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(AOCode(3e38f, 1e-30f, &code));
  EXPECT_EQ(code, std::numeric_limits<INT32S>::max());
  EXPECT_FALSE(AOCode(std::numeric_limits<float>::quiet_NaN(), 10.0f, &code));
}

}  // namespace

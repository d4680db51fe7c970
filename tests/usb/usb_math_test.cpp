// The arithmetic of the USB modules on its own: scan bounds, pair completion, the pacer divisor,
// the pulse counts and the frequency words, over the edges the module can hardly reach.
#include <gtest/gtest.h>

#include <cmath>

#include "usbdaq_math.h"

using namespace lum::usbdaq;

namespace {

// A marked pair counts as one channel, named by its even member. With 0xFFFF, start 5 moves down
// to 4, and eight channels run 4, 6, 8, 10, 12, 14, 0, 2, so the scan stops at 2. With no pairs,
// start 14 and four channels wrap to 1.
TEST(UsbMath, ScanBoundsWalkPairsAndWrap) {
  struct Row {
    INT16U mask, start, num, start_out, stop;
  };
  const Row rows[] = {{0x0003, 1, 2, 0, 2},  {0x0003, 0, 15, 0, 15}, {0x0000, 14, 4, 14, 1},
                      {0xC000, 13, 2, 13, 14}, {0xFFFF, 5, 8, 4, 2},  {0x0000, 0, 16, 0, 15},
                      {0x000C, 3, 1, 2, 2}};
  for (const Row& r : rows) {
    ScanSpan s = ScanBounds(r.mask, r.start, r.num);
    EXPECT_EQ(s.start, r.start_out) << r.mask << "/" << r.start << "/" << r.num;
    EXPECT_EQ(s.stop, r.stop) << r.mask << "/" << r.start << "/" << r.num;
  }
  EXPECT_EQ(LogicalChannels(0x0003), 15u);
  EXPECT_EQ(LogicalChannels(0xFFFF), 8u);
  EXPECT_EQ(LogicalChannels(0x0002), 16u) << "a half-marked pair is single-ended";
  EXPECT_EQ(CompletePairs(0x0002), 0x0003);
  EXPECT_EQ(CompletePairs(0x8000), 0xC000);
  EXPECT_EQ(CompletePairs(0x5555), 0xFFFF);
}

TEST(UsbMath, PacerDivisorAndActualRate) {
  struct Row {
    INT32U rate;
    INT16U divisor;
    INT32U actual;
  };
  // Up to 142 the divisor is 1000 / rate. Above that it is 10000000 / rate less 1: 30000 gives
  // 333, stored as 332, and an actual rate of 10000000 / 333 = 30030. Rates 143 to 152 would
  // overflow 16 bits and take the divisor of 153.
  const Row rows[] = {{1, 1000, 1},         {50, 20, 50},         {100, 10, 100},       {126, 7, 142},
                      {142, 7, 142},        {143, 65358, 153},    {152, 65358, 153},    {153, 65358, 153},
                      {6400, 1561, 6402},   {30000, 332, 30030},  {32000, 311, 32051},  {150000, 66, 149253},
                      {160000, 61, 161290}, {200000, 49, 200000}, {0, 0, 0},            {30000000, 0, 10000000}};
  for (const Row& r : rows) {
    // The filler values show that both outputs are written even for rate 0.
    INT16U d = 0xEEEE;
    INT32U a = 0xEEEE;
    GetActualRate(10, r.rate, &d, &a);
    EXPECT_EQ(d, r.divisor) << r.rate;
    EXPECT_EQ(a, r.actual) << r.rate;
  }
}

TEST(UsbMath, PulseCountsStayInTheCounters) {
  PulseCounts c{};
  ASSERT_EQ(PulseDivisors(10000000, 1.0f, true, &c), 0);
  // One second is 10000000 counts; divided by 152 + 1 that leaves 65359, which fits 16 bits.
  EXPECT_EQ(c.prescale, 152u);
  EXPECT_EQ(c.cycle, 65359u);
  // the top of the range would need a ninth prescaler bit or a 17-bit cycle
  EXPECT_EQ(PulseDivisors(10000000, 1.6777216f, false, &c), ERR_VALUE_OUT_OF_RANGE);
  EXPECT_EQ(PulseDivisors(10000000, 1.67772f, false, &c), ERR_VALUE_OUT_OF_RANGE);
  EXPECT_EQ(PulseDivisors(10000000, 2e-7f, true, &c), 0) << "two counts";
  EXPECT_EQ(c.cycle, 2u);
  EXPECT_EQ(PulseDivisors(0, 1.0f, false, &c), ERR_VALUE_OUT_OF_RANGE) << "no clock";
  EXPECT_EQ(PulseDivisors(10000000, NAN, false, &c), ERR_VALUE_OUT_OF_RANGE);
}

TEST(UsbMath, ScalingEdges) {
  FP32 v = -1;
  // Code 3072 is 1024 above the offset 2048, and 1024 / 2048 of 5 V is 2.5 V.
  EXPECT_EQ(AIScale(3072, 5.0f, 4095, 2048, &v), 0);
  EXPECT_FLOAT_EQ(v, 2.5f);
  EXPECT_EQ(AIScale(1, 5.0f, 4095, 4096, &v), ERR_INVALID_SCALE);
  INT16U code = 0;
  // A range of 0 to 0 accepts 0 V and nothing else.
  EXPECT_EQ(AOScaleValue(1.0f, 0.0f, 0.0f, false, 4095, 4095, &code), ERR_VALUE_OUT_OF_RANGE);
  EXPECT_EQ(AOScaleValue(0.0f, 0.0f, 0.0f, false, 4095, 4095, &code), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(AOScaleValue(INFINITY, 0.0f, 10.0f, true, 65536, 65535, &code), 0);
  EXPECT_EQ(code, 65535);
  // 0xFFFFFF0B + 245 is exactly 2^32, so a 32-bit sum would wrap to 0 and the division would fail.
  EXPECT_EQ(FreqFromWords(10000000, 1, 0xFFFFFF0Bu, 0), FP32(1e7 / (4294967051.0 + 245.0)));
}

}  // namespace

// The Ostrav ranges and scaling: zero codes per range, volts from codes (with the 20 V rule),
// codes from values, the 4-20 mA loop, the range of each thermocouple type.
#include <gtest/gtest.h>

#include <cmath>

#include "Ostrav.h"

namespace {

using namespace lum::ostrav;

TEST(OstravScaling, ZeroCodeAndFullScaleOfEachRange) {
  const struct {
    INT16U gain;
    float max, offset;
  } cases[] = {{0x08, 0.015f, 0.0f},   {0x0F, 2.5f, 0.0f},        {0x12, 0.05f, 32768.0f},
               {0x22, 0.078f, 32768.0f}, {0x8000, 20.0f, 32768.0f}, {0x8001, 20.0f, -16384.0f},
               {0x1D, 0.5f, 0.0f}};
  for (const auto& c : cases) {
    FP32 max = 0, off = 0;
    ASSERT_EQ(GetScaleInfo(c.gain, &max, &off), 0) << c.gain;
    EXPECT_FLOAT_EQ(max, c.max) << c.gain;
    EXPECT_FLOAT_EQ(off, c.offset) << c.gain;
  }
  FP32 max = 0, off = 0;
  EXPECT_EQ(GetScaleInfo(0x99, &max, &off), -1);
  EXPECT_EQ(GetScaleInfo(0, &max, &off), -1); /* the empty last entry is not a range */
}

TEST(OstravScaling, VoltsOfACode) {
  const struct {
    INT16U reading;
    float max;
    INT16U count, offset;
    INT32S rc;
    float value;
  } cases[] = {
      {32768, 2.5f, 65535, 0, 0, 1.25f},               // unipolar
      {49152, 0.05f, 65535, 32768, 0, 0.025f},         // bipolar
      {32768, 20.0f, 65535, 32768, 0, 10.0f},          // 0-20 mA: 20 c / 65536
      {0, 20.0f, 65535, 0xC000, 0, 4.0f},              // 4-20 mA: 20 (c + 16384) / 81920
      {65535, 20.0f, 65535, 0xC000, 0, 19.99976f},
      {100, 20.0f, 65535, 0, 0, 20.0f * (100 - 32768) / 32768.0f},  // offset 0 becomes 0x8000 at 20
      {5, 1.0f, 7, 7, ERR_INVALID_SCALE, 0},           // MaxCount equal to the offset
      {5, 20.0f, 0x7FFF, 0, ERR_INVALID_SCALE, 0},     // working offset 0x8000: a zero denominator
      {5, 1.0f, 6, 7, ERR_INVALID_SCALE, 0},           // MaxCount = offset - 1: zero denominator
  };
  for (const auto& c : cases) {
    FP32 v = -1.0f;
    EXPECT_EQ(ScaleReading(c.reading, c.max, c.count, c.offset, &v), c.rc) << c.reading;
    if (c.rc == 0) {
      EXPECT_NEAR(v, c.value, 1e-4f) << c.reading;
    }
  }
}

TEST(OstravScaling, CodesOfValuesAreTruncatedAndKeptInRange) {
  EXPECT_EQ(UnScaleData(20.0f, 20.0f, 4.0f), 65535u);
  EXPECT_EQ(UnScaleData(4.0f, 20.0f, 4.0f), 0u);
  EXPECT_EQ(UnScaleData(12.0f, 20.0f, 4.0f), 32768u);
  EXPECT_EQ(UnScaleData(1.5f, 10.0f, -10.0f), 37683u);
  EXPECT_EQ(UnScaleData(2.0f, 20.0f, 4.0f), 0u);        // below the range: the lowest code
  EXPECT_EQ(UnScaleData(-10.5f, 10.0f, -10.0f), 0u);    // never wraps
  EXPECT_EQ(UnScaleData(25.0f, 20.0f, 4.0f), 65535u);
  EXPECT_EQ(UnScaleData(NAN, 20.0f, 4.0f), 0u);
}

TEST(OstravScaling, CurrentLoopCodes) {
  auto code = [](double ma) { return INT16U(std::lround(ma * 65536.0 / 20.0)); };
  const struct {
    double ma;
    INT32U action;
    float last;
    INT16U want;
    float last_after;
  } cases[] = {
      {12.0, 0, 4.0f, 32768, 12.0f}, {2.0, 0, 4.0f, 65535, 20.0f}, {2.0, 1, 9.0f, 0, 4.0f},
      {2.0, 2, 12.0f, 32768, 12.0f}, {2.0, 2, 4.0f, 0, 4.0f},       {3.5, 0, 4.0f, 0, 4.0f},
      {19.9997, 0, 4.0f, 65534, 19.9997f},
  };
  for (const auto& c : cases) {
    FP32 last = c.last;
    EXPECT_EQ(CurrentLoopCode(code(c.ma), c.action, &last), c.want) << c.ma << " mA, action " << c.action;
    EXPECT_NEAR(last, c.last_after, 1e-3f);
  }
}

TEST(OstravScaling, RangeOfEachThermocoupleType) {
  const INT16U want[] = {0x12, 0x22, 0x28, 0x11, 0x18, 0x19, 0x22};
  for (INT16U type = 0; type < 7; ++type) {
    INT16U gain = 0;
    ASSERT_EQ(FindBestGain(type, &gain), 0);
    EXPECT_EQ(gain, want[type]) << "type " << type;
  }
  INT16U gain = 0;
  EXPECT_EQ(FindBestGain(TC_N, &gain), -1);
  EXPECT_EQ(CheckGainIndex(0x12), -1);
  EXPECT_EQ(CheckGainIndex(0x8001), 7);
}

}  // namespace

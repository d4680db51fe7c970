// The calibration's decisions alone: the sweep order, wrap and exhaustion, the windows at their
// edges with exact means, the signed step-1 difference and the voltages shown.
#include <gtest/gtest.h>

#include <vector>

#include "cal_sweep.h"

namespace {

using namespace lum::lorvek;

TEST(CalSweep, FirstValueInsideTheWindowWins) {
  std::vector<INT16U> tried;
  const SweepResult r = Sweep([&](INT16U v) {
    tried.push_back(v);
    return v == 7 || v == 9 ? Trial::Hit : Trial::Miss;
  });
  EXPECT_EQ(r.end, SweepEnd::Hit);
  EXPECT_EQ(r.value, 7);
  EXPECT_EQ(tried.size(), 8u);
  EXPECT_EQ(tried.front(), 0);
}

TEST(CalSweep, WrapsAndGivesUpAfterTwentySweeps) {
  unsigned trials = 0, last = 0;
  const SweepResult never = Sweep([&](INT16U v) {
    ++trials;
    last = v;
    return Trial::Miss;
  });
  EXPECT_EQ(never.end, SweepEnd::Exhausted);
  EXPECT_EQ(never.value, 0);  // reported as 0 ...
  EXPECT_EQ(last, 255u);      // ... while the last value written is 255
  EXPECT_EQ(trials, 20u * 256u);

  trials = 0;
  const SweepResult late = Sweep([&](INT16U v) { return ++trials > 256 && v == 3 ? Trial::Hit : Trial::Miss; });
  EXPECT_EQ(late.end, SweepEnd::Hit);  // found in the second sweep, after the wrap
  EXPECT_EQ(late.value, 3);
  EXPECT_EQ(trials, 256u + 4u);

  trials = 0;
  const SweepResult dead = Sweep([&](INT16U) { return ++trials == 5 ? Trial::Failed : Trial::Miss; });
  EXPECT_EQ(dead.end, SweepEnd::Failed);
  EXPECT_EQ(trials, 5u);
}

TEST(CalWindows, EdgesAreStrict) {
  struct {
    bool (*window)(FP32);
    FP32 reading;
    bool inside;
  } cases[] = {
      {PgaWide, 5.0f, true},         {PgaWide, 6.0f, false},          {PgaNarrow, 1.0f, true},
      {PgaNarrow, 2.0f, false},      {MidWide, 32762.5f, true},       {MidWide, 32762.0f, false},
      {MidWide, 32771.9f, true},     {MidWide, 32772.0f, false},      {MidNarrow, 32767.0f, false},
      {MidNarrow, 32767.3f, true},   {MidNarrow, 32767.75f, false},   {MidNarrow, 32767.26f, true},
      {FullWide, 65535.0f, false},   {FullWide, 65530.5f, true},      {FullWide, 65530.0f, false},
      {FullNarrow, 65535.0f, false}, {FullNarrow, 65534.8f, true},    {FullNarrow, 65534.75f, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.window(c.reading), c.inside) << c.reading;
}

TEST(CalReadings, ExactMeansAndSignedDifference) {
  // 1000 equal samples give exactly their value: a single-precision running sum would drift
  // half a count upwards here and pass a window that the true mean fails
  EXPECT_EQ(ExactMean(1000ull * 32767u, 1000), 32767.0f);
  EXPECT_FALSE(MidNarrow(ExactMean(1000ull * 32767u, 1000)));
  EXPECT_EQ(ExactMean(1000ull * 65535u, 1000), 65535.0f);
  EXPECT_FLOAT_EQ(ExactMean(1000ull * 32767u + 300u, 1000), 32767.3f);
  EXPECT_EQ(PgaReading(32768, 32771), 3.0f);  // the first mean may be the smaller
  EXPECT_EQ(PgaReading(32771, 32768), 3.0f);
  EXPECT_FLOAT_EQ(PgaVolts(1.0f), 0.000038146973f);
  EXPECT_FLOAT_EQ(BipolarVolts(32767.5f), 0.5f * 5.0f / 32768.0f);
  EXPECT_FLOAT_EQ(UnipolarVolts(32768.0f), 5.0f);
}

}  // namespace

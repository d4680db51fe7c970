// The decisions of the Gorvath calibration on their own: the trim search step, the agreement of
// repetitions and the stability of the reference readings.
#include <gtest/gtest.h>

#include "calib_search.h"

namespace {

using namespace lum::gorvath;

struct StepCase {
  const char* name;
  INT32S trim;
  INT32U tolerance, mean, target;
  // Direction the trim takes when the mean is above the target; a mean below moves it the other
  // way.
  INT32S above_step;
  bool hit;
  INT32S next_trim;
};
// The trim moves by 1 while the mean is up to 5 beyond the tolerance and by 3 from 6 on. Leaving 0
// to 255 restarts at 128: 254 + 3 = 257 does so. In the last row target minus tolerance would be 2
// - 3, which wraps to a huge number in unsigned arithmetic, yet the mean must hit.
const StepCase kSteps[] = {
    {"exact_hit", 128, 0, 500, 500, 1, true, 128},
    {"one_off_at_zero_tolerance", 128, 0, 501, 500, 1, false, 129},
    {"within_tolerance", 128, 2, 498, 500, 1, true, 128},
    {"five_beyond_steps_one", 128, 0, 505, 500, 1, false, 129},
    {"six_beyond_steps_three", 128, 0, 506, 500, 1, false, 131},
    {"below_lowers_offset", 128, 0, 490, 500, 1, false, 125},
    {"above_lowers_gain", 128, 0, 510, 500, -1, false, 125},
    {"past_255_restarts", 254, 0, 600, 500, 1, false, 128},
    {"below_0_restarts", 0, 0, 499, 500, 1, false, 128},
    {"target_below_tolerance_still_hits", 128, 3, 1, 2, 1, true, 128},
};

class SearchStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(SearchStep, MovesTheTrimAsTheRulesSay) {
  const StepCase& c = GetParam();
  TrimSearch s;
  s.trim = c.trim;
  s.tolerance = c.tolerance;
  s.above_step = c.above_step;
  EXPECT_EQ(TrimSearchStep(s, c.mean, c.target), c.hit);
  EXPECT_EQ(s.trim, c.next_trim);
}
INSTANTIATE_TEST_SUITE_P(Table, SearchStep, ::testing::ValuesIn(kSteps),
                         [](const auto& i) { return std::string(i.param.name); });

// A mean of 502 stays 2 above the target whatever the trim, so the search can end only by
// widening: to 1 after 30 misses and to 2 after 60.
TEST(GorvathSearch, EveryThirtiethMissWidensTheTolerance) {
  TrimSearch s;
  for (int i = 0; i < 29; ++i) EXPECT_FALSE(TrimSearchStep(s, 502, 500));
  EXPECT_EQ(s.tolerance, 0u);
  EXPECT_FALSE(TrimSearchStep(s, 502, 500));
  EXPECT_EQ(s.tolerance, 1u);
  for (int i = 0; i < 29; ++i) EXPECT_FALSE(TrimSearchStep(s, 502, 500));
  EXPECT_FALSE(TrimSearchStep(s, 502, 500));
  EXPECT_EQ(s.tolerance, 2u);
  EXPECT_TRUE(TrimSearchStep(s, 502, 500)) << "after 60 misses +/-2 is accepted";
}

TEST(GorvathSearch, AgreementPassesAfterThreeAndFailsAfterHundredOneDisagreements) {
  AgreementCount a;
  AgreementCompare(a, false);  // the first repetition against zeros
  EXPECT_EQ(AgreementOutcome(a), Agreement::Again);
  AgreementCompare(a, true);
  AgreementCompare(a, true);
  EXPECT_EQ(AgreementOutcome(a), Agreement::Again);
  AgreementCompare(a, true);
  EXPECT_EQ(AgreementOutcome(a), Agreement::Pass);

  AgreementCount b;
  // The pattern never has two agreements in a row, so it must not pass. It leaves 34 agreements
  // and 66 disagreements.
  for (int i = 0; i < 100; ++i) {
    AgreementCompare(b, i % 3 == 0);  // agreements in between do not reset the disagreements
    EXPECT_NE(AgreementOutcome(b), Agreement::Pass);
  }
  // 35 further disagreements bring the total to 101; the limit of 100 rounds keeps the loop finite
  // if the outcome never changes.
  for (int i = 0; i < 100 && AgreementOutcome(b) == Agreement::Again; ++i) AgreementCompare(b, false);
  EXPECT_EQ(AgreementOutcome(b), Agreement::Fail);
  EXPECT_EQ(b.disagree, 101u);
}

// The index list picks which readings count. Readings 0 to 2 spread by 1 and pass; adding 502
// makes the spread 2.
TEST(GorvathSearch, StabilityAllowsOneCountOfSpread) {
  const INT32U v[4] = {500, 501, 500, 502};
  const INT8U first3[3] = {0, 1, 2}, all[4] = {0, 1, 2, 3}, even[2] = {0, 2};
  EXPECT_TRUE(Stable(v, first3, 3));
  EXPECT_FALSE(Stable(v, all, 4));
  EXPECT_TRUE(Stable(v, even, 2));
}

}  // namespace

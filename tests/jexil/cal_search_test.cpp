// The searches of the Jexil calibration as functions of readings: the window, the order of the
// trials, what a failed search leaves, and the cycles over a step's searches.
#include <gtest/gtest.h>

#include <vector>

#include "cal_search.h"

using namespace lum::taviro;

namespace {

// A search over a table of averages by trim value (beyond the table: the last entry).
struct Search {
  std::vector<double> averages;
  int fail_at = -1;  // the board stops answering at this trial
  std::vector<INT16U> tried{};
  INT16U trim = 999, cal_ret = 0;
  INT32U run(double target) {
    auto measure = [&](INT16U t, FP64* a) {
      if (int(t) == fail_at) return false;
      *a = averages[t < averages.size() ? t : averages.size() - 1];
      return true;
    };
    auto trial = [&](INT16U t, FP64) { tried.push_back(t); };
    return CalTrimSearch(target, measure, trial, &trim, &cal_ret);
  }
};

TEST(JexilCalSearch, TheWindowIsStrictlyWithinHalfACode) {
  struct Case {
    double target, average;
    bool pass;
  } cases[] = {{65534.5, 65534.0, false}, {65534.5, 65534.01, true}, {65534.5, 65534.99, true},
               {65534.5, 65535.0, false}, {32767.0, 32766.5, false}, {32767.0, 32767.49, true},
               {0.5, 0.0, false},         {0.5, 0.5, true}};
  for (const Case& c : cases) EXPECT_EQ(CalInWindow(c.target, c.average), c.pass) << c.target << " " << c.average;
}

TEST(JexilCalSearch, TheFirstValueInsideTheWindowWinsEvenIfALaterOneIsCloser) {
  Search s{{32765.0, 32766.8, 32767.0, 32767.5}};
  EXPECT_EQ(s.run(32767.0), ERR_NONE);
  EXPECT_EQ(s.trim, 1);
  EXPECT_EQ(s.tried, (std::vector<INT16U>{0, 1}));
}

TEST(JexilCalSearch, AnExhaustedSearchTriesEveryValueAndSaysWhichSideItEndedOn) {
  Search below{{100.0}};
  EXPECT_EQ(below.run(65534.5), ERR_CALIBRATION_FAILED);
  EXPECT_EQ(below.trim, 256);
  EXPECT_EQ(below.tried.size(), 256u);
  EXPECT_EQ(below.cal_ret, kCalFailBelow);
  Search above{{65535.0}};
  EXPECT_EQ(above.run(65534.5), ERR_CALIBRATION_FAILED);
  EXPECT_EQ(above.cal_ret, kCalFailAbove);
}

TEST(JexilCalSearch, ABoardThatStopsAnsweringEndsTheSearchAsFailed) {
  Search s{{0.0}};
  s.fail_at = 3;
  EXPECT_EQ(s.run(32767.5), ERR_CALIBRATION_FAILED);
  EXPECT_EQ(s.tried.size(), 3u);
}

TEST(JexilCalSearch, WriteBackKeepsAFailedSlotOnItsOwnSelector) {
  EXPECT_EQ(CalWriteBack(256), 255);
  EXPECT_EQ(CalWriteBack(17), 17);
  EXPECT_EQ(CalWriteBack(255), 255);
}

TEST(JexilCalSearch, ThePgaCriterionTakesThreeCodesAndNotFour) {
  EXPECT_TRUE(CalPgaPasses(32770, 32767));
  EXPECT_TRUE(CalPgaPasses(32767, 32770));
  EXPECT_FALSE(CalPgaPasses(32771, 32767));
}

TEST(JexilCalSearch, CyclesRepeatOnlyWhatHasNotPassed) {
  const int order[2] = {1, 0};
  bool passed[2] = {false, false};
  std::vector<int> runs;
  int calls_of_0 = 0;
  CalCycles(
      2, order, passed,
      [&](int i) {
        runs.push_back(i);
        return i == 1 || ++calls_of_0 == 2;  // 1 passes at once, 0 in the second cycle
      },
      [] { return false; });
  EXPECT_EQ(runs, (std::vector<int>{1, 0, 0}));
  EXPECT_TRUE(passed[0] && passed[1]);
}

TEST(JexilCalSearch, VoltsFollowTheScaleOfTheRange) {
  EXPECT_FLOAT_EQ(CalCodeToVolts(0, 65536.0), 5.0f);
  EXPECT_FLOAT_EQ(CalCodeToVolts(4, 0.0), -10.0f);
  EXPECT_FLOAT_EQ(CalCodeToVolts(6, 32768.0), 2.5f);
  EXPECT_FLOAT_EQ(CalCodeToVolts(9, 1234.0), 0.0f);
}

}  // namespace

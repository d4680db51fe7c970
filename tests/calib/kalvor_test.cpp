// The Kalvor calibration utility, driven through its screens on the simulated board with its
// calibration front end: what the operator sees, what the board saw (the child's register log,
// written at exit), the exit status and the terminal after Exit. The runs use the simulator's
// virtual clock, so their pauses take no time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

using namespace calibtest;

namespace {

const char kMenuTitle[] = "Lumetric: Kalvor Calibration Utility";
const char kAdDone[] = "The A/D calibration has been finished!";
const char kDaDone[] = "The D/A calibration has been finished!";
constexpr double kRunDeadline = 120.0;
constexpr unsigned kTrimReg = 0x12;

ChildOptions Kalvor(std::vector<std::string> more = {}) {
  ChildOptions o;
  o.plugin = "drv_kalvor";
  o.board = "kalvor";
  o.args = {"vclock"};
  o.args.insert(o.args.end(), more.begin(), more.end());
  return o;
}

::testing::AssertionResult Step(const TmuxSession& t, const std::string& keys, const std::string& expect,
                                double seconds = kKeyDeadline) {
  t.keys(keys);
  Screen s;
  if (t.wait_text(expect, seconds, &s)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "after keys \"" << keys << "\" the screen never showed \"" << expect
                                       << "\"\n" << s.dump();
}

// the D/A procedure reads the outputs back through the converter: calibrate that first
::testing::AssertionResult ToDaRun(const TmuxSession& t) {
  if (!t.wait_text(kMenuTitle)) return ::testing::AssertionFailure() << "no menu\n" << t.screen().dump();
  if (auto r = Step(t, "1", "Adjust VR1"); !r) return r;
  if (auto r = Step(t, "2", kAdDone, kRunDeadline); !r) return r;
  if (auto r = Step(t, "2", "2) D/A Calibrateion"); !r) return r;
  return Step(t, "2", "Using a precision voltmetr");
}

::testing::AssertionResult ExitsClean(const TmuxSession& t, const std::string& keys = "3") {
  t.keys(keys);
  int st = t.wait_exit(kRunDeadline);
  if (st != 0) return ::testing::AssertionFailure() << "exit status " << st << "\n" << t.screen().dump();
  if (t.stty_before().empty() || t.stty_after() != t.stty_before())
    return ::testing::AssertionFailure() << "terminal before: " << t.stty_before() << " after: " << t.stty_after();
  return ::testing::AssertionSuccess();
}

std::vector<unsigned> TrimWrites(const std::vector<Reg>& log) {
  std::vector<unsigned> out;
  for (const Reg& r : writes(log))
    if (r.offset == kTrimReg) out.push_back(r.value);
  return out;
}

// the last value written to trim n
int LastTrim(const std::vector<unsigned>& trims, unsigned n) {
  int v = -1;
  for (unsigned w : trims)
    if ((w >> 8) == n) v = int(w & 0xFF);
  return v;
}

TEST(KalvorCalibMenu, DrawsTheMenuAndExitsFromIt) {
  TmuxSession t(Kalvor());
  Screen s;
  ASSERT_TRUE(t.wait_text("2) D/A Calibrateion", kKeyDeadline, &s)) << s.dump();
  EXPECT_NE(s.row(0).find(kMenuTitle), std::string::npos);
  EXPECT_EQ(s.row(1), std::string(40, '='));
  EXPECT_EQ(s.row(4), "Please select your operation:");
  EXPECT_NE(s.row(5).find("1) A/D Calibration"), std::string::npos);
  EXPECT_NE(s.row(5).find("3) Exit"), std::string::npos);
  EXPECT_EQ(s.cursor_row, 4);
  EXPECT_EQ(s.cursor_col, 30);
  t.keys("9 ");
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  EXPECT_TRUE(ExitsClean(t));
}

TEST(KalvorCalibMenu, HidesTheCursorAndShowsItAgainBeforeExit) {
  RawPty p(Kalvor());
  ASSERT_NE(p.wait_for("3) Exit"), std::string::npos) << p.out();
  EXPECT_NE(p.out().find("\033[?25l"), std::string::npos);
  p.keys("3");
  EXPECT_EQ(p.wait_exit(kRunDeadline), 0);
  const std::string& out = p.out();
  const size_t shown = out.rfind("\033[?25h");
  ASSERT_NE(shown, std::string::npos);
  EXPECT_GT(shown, out.rfind("\033[?25l"));
}

// Back, Next and Exit from the instruction screens of both procedures and from their closing screens
TEST(KalvorCalibScreens, BackAndExitFromEveryLevel) {
  TmuxSession t(Kalvor());
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "1", "Adjust VR1 until the reference voltage on TP3 has reached +5.0000V."));
  Screen s = t.screen();
  EXPECT_NE(s.row(0).find("Lumetric: Kalvor A/D Calibrating"), std::string::npos);
  EXPECT_EQ(s.cursor_row, 10);
  EXPECT_EQ(s.cursor_col, 30);
  ASSERT_TRUE(Step(t, "1", "2) D/A Calibrateion"));
  ASSERT_TRUE(Step(t, "2", "Using a precision voltmetr to calibrate the DA output is recommended."));
  s = t.screen();
  EXPECT_EQ(s.cursor_row, 11);
  ASSERT_TRUE(Step(t, "1", "2) D/A Calibrateion"));
  ASSERT_TRUE(Step(t, "2", "Using a precision voltmetr"));
  EXPECT_TRUE(ExitsClean(t));
}

TEST(KalvorCalibAD, ConvergingRunPassesEveryStepAndLeavesTheTrimsAtTheBoardsCentres) {
  TmuxSession t(Kalvor());
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "1", "Adjust VR1"));
  ASSERT_TRUE(Step(t, "2", kAdDone, kRunDeadline));
  Screen s = t.screen();
  EXPECT_EQ(s.cursor_row, 18);
  EXPECT_EQ(s.cursor_col, 30);
  ASSERT_TRUE(Step(t, "1", "Adjust VR1"));  // back to the first screen
  ASSERT_TRUE(Step(t, "2", kAdDone, kRunDeadline));
  // the lines of the second run, numbered 0 to 4
  ASSERT_TRUE(ExitsClean(t, "3"));
  const std::vector<Reg> log = parse_reglog(t.file("reglog"));
  const std::vector<unsigned> trims = TrimWrites(log);
  // the model's centres (4 for the PGA offset, 6 for the others) within the steps' windows
  EXPECT_NEAR(LastTrim(trims, 2), 4, 2);
  EXPECT_NEAR(LastTrim(trims, 0), 6, 1);
  EXPECT_NEAR(LastTrim(trims, 1), 6, 1);
  EXPECT_NEAR(LastTrim(trims, 3), 6, 2);
  EXPECT_EQ(LastTrim(trims, 12), 12);  // the warp-mode offset of 12 counts
  // the step-5 set-up writes trim 12 = 0 once per run, not before every trial
  EXPECT_EQ(std::count(trims.begin(), trims.end(), 0x0C00u), 4);  // preset and set-up, two runs
  // the run ends with the control register and the data register cleared
  const std::vector<Reg> w = writes(log);
  auto last_ctrl = std::find_if(w.rbegin(), w.rend(), [](const Reg& r) { return r.offset == 6; });
  ASSERT_NE(last_ctrl, w.rend());
  EXPECT_EQ(last_ctrl->value, 0u);
}

TEST(KalvorCalibAD, StepLinesShowEveryStepPassed) {
  TmuxSession t(Kalvor());
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "1", "Adjust VR1"));
  t.keys("2");
  // the run's lines stay in view above the closing prompt
  Screen s;
  ASSERT_TRUE(t.wait_text(kAdDone, kRunDeadline, &s)) << s.dump();
  EXPECT_NE(s.row(20).find(kAdDone), std::string::npos);
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(s.row(10 + size_t(i)).rfind("AD Step" + std::to_string(i) + ": Trim[", 0), 0u) << s.dump();
    EXPECT_NE(s.row(10 + size_t(i)).find("Status[Pass!]"), std::string::npos) << s.dump();
  }
  EXPECT_NE(s.row(3).find("Adjust PGA offset voltage..."), std::string::npos);
  EXPECT_NE(s.row(7).find("Adjust Normal and Warp mode offset..."), std::string::npos);
  EXPECT_TRUE(ExitsClean(t));
}

// a warp-mode offset beyond the trim's reach: step 5 never passes, the run still ends
TEST(KalvorCalibAD, AStepThatCannotPassIsMarkedFailedAndTheRunEnds) {
  TmuxSession t(Kalvor({"kal:warp=-30"}));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "1", "Adjust VR1"));
  t.keys("2");
  Screen s;
  ASSERT_TRUE(t.wait_text(kAdDone, kRunDeadline, &s)) << s.dump();
  EXPECT_NE(s.row(14).find("Status[Fail!]"), std::string::npos) << s.dump();
  EXPECT_NE(s.row(13).find("Status[Pass!]"), std::string::npos) << s.dump();
  ASSERT_TRUE(Step(t, "1", "Adjust VR1"));
  EXPECT_TRUE(ExitsClean(t));
  const std::vector<unsigned> trims = TrimWrites(parse_reglog(t.file("reglog")));
  for (unsigned w : trims) {
    if ((w >> 8) == 12) {
      EXPECT_EQ(w & 0xFF, 0u) << "trim 12 only ever written 0 out of its range";
    }
  }
}

TEST(KalvorCalibAD, AStuckTrimInterfaceEndsTheRunInsteadOfHanging) {
  TmuxSession t(Kalvor({"trimbusy=stuck"}));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "1", "Adjust VR1"));
  t.keys("2");
  Screen s;
  ASSERT_TRUE(t.wait_text(kAdDone, kRunDeadline, &s)) << s.dump();
  EXPECT_TRUE(ExitsClean(t));
}

TEST(KalvorCalibDA, BothOutputsPassInEveryCycleAndTheTrimsAreWrittenBack) {
  TmuxSession t(Kalvor());
  ASSERT_TRUE(ToDaRun(t));
  t.keys("2");
  Screen s;
  ASSERT_TRUE(t.wait_text(kDaDone, kRunDeadline, &s)) << s.dump();
  EXPECT_EQ(s.cursor_row, 20);
  ASSERT_TRUE(Step(t, "2", "2) D/A Calibrateion"));  // Next: the main menu
  EXPECT_TRUE(ExitsClean(t));
  const std::vector<Reg> log = parse_reglog(t.file("reglog"));
  const std::vector<unsigned> trims = TrimWrites(log);
  // DA_CalSet first: trims 4 to 11 at 128, then the searches, then the eight found values
  const auto set = std::find(trims.begin(), trims.end(), (4u << 8) | 128u);
  ASSERT_GE(trims.end() - set, 16);
  for (unsigned n = 4; n <= 11; n++) EXPECT_EQ(set[n - 4], (n << 8) | 128u);
  std::vector<unsigned> tail(trims.end() - 8, trims.end());
  for (unsigned n = 4; n <= 11; n++) {
    EXPECT_EQ(tail[n - 4] >> 8, n);
    EXPECT_NEAR(double(tail[n - 4] & 0xFF), 5.0, 4.0) << "trim " << n;  // the model's centres
  }
}

TEST(KalvorCalibDA, StepLinesAndCycleStatus) {
  TmuxSession t(Kalvor());
  ASSERT_TRUE(ToDaRun(t));
  t.keys("2");
  Screen s;
  ASSERT_TRUE(t.wait_text(kDaDone, kRunDeadline, &s)) << s.dump();
  for (int c = 0; c < 2; c++)
    for (int k = 1; k <= 4; k++) {
      const std::string& row = s.row(size_t(10 + 4 * c + k));
      EXPECT_EQ(row.rfind("DA" + std::to_string(c) + " Step" + std::to_string(k) + ": Trim[", 0), 0u) << s.dump();
      EXPECT_NE(row.find("Status[Pass!]"), std::string::npos) << s.dump();  // cycle 3's
    }
  EXPECT_NE(s.row(4).find("Step1. Adjust Gain 10V calibration......"), std::string::npos);
  EXPECT_NE(s.row(7).find("Step4. Adjust Unipolar offset voltage..."), std::string::npos);
  EXPECT_TRUE(ExitsClean(t));
}

// an output the board cannot trim into its window: that search shows failure, the run ends
TEST(KalvorCalibDA, ASearchWithoutAPassShowsFailureAndWritesZero) {
  TmuxSession t(Kalvor({"kal:centre7=300"}));
  ASSERT_TRUE(ToDaRun(t));
  t.keys("2");
  Screen s;
  ASSERT_TRUE(t.wait_text(kDaDone, kRunDeadline, &s)) << s.dump();
  EXPECT_NE(s.row(14).find("DA0 Step4: Trim[0]"), std::string::npos) << s.dump();
  EXPECT_NE(s.row(14).find("Status[Fail!]"), std::string::npos) << s.dump();
  EXPECT_NE(s.row(18).find("Status[Pass!]"), std::string::npos) << s.dump();
  EXPECT_TRUE(ExitsClean(t));
  const std::vector<unsigned> trims = TrimWrites(parse_reglog(t.file("reglog")));
  EXPECT_EQ(trims.back() >> 8, 11u);
  EXPECT_EQ(trims[trims.size() - 5], 7u << 8);  // trim 7 (output 0, unipolar offset): 0
}

}  // namespace

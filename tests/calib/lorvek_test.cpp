// The Lorvek automatic calibration, driven through its screens on the simulated board with the
// virtual clock: a converging run over three cycles, a step whose fine sweep is exhausted (71,
// the board left idle), a dead converter, the gain step's soft failure, and Exit from every level.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

using namespace calibtest;

namespace {

// It replaces the key deadline in the waits that cover a whole calibration run; waits for a single
// key press keep kKeyDeadline.
constexpr double kRunDeadline = 180.0;  // a whole automatic run on a loaded machine

// Options that each test here starts from. The extras go behind "vclock" and "nolog", so a test
// names only what differs, such as "lv:dead" for a converter that gives no readings.
ChildOptions lorvek(std::vector<std::string> extra = {}) {
  ChildOptions o;
  o.plugin = "drv_lorvek";
  o.board = "lorvek";
  o.args = {"vclock", "nolog"};
  o.args.insert(o.args.end(), extra.begin(), extra.end());
  return o;
}

::testing::AssertionResult Step(const TmuxSession& t, const std::string& keys, const std::string& expect,
                                double seconds = kKeyDeadline) {
  // The expected text should be one that the screen before the keys does not show, otherwise a
  // match would prove nothing about the keys.
  t.keys(keys);
  Screen s;
  if (t.wait_text(expect, seconds, &s)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "after keys \"" << keys << "\" the screen never showed \"" << expect
                                       << "\"\n" << s.dump();
}

::testing::AssertionResult ExitsClean(const TmuxSession& t, const std::string& keys) {
  // The keys must mean Exit on the screen that is up: "2" on the main menu, "3" on the instruction
  // screens.
  t.keys(keys);
  int st = t.wait_exit();
  if (st != 0) return ::testing::AssertionFailure() << "exit status " << st << "\n" << t.screen().dump();
  // An empty "before" counts as a failure, because two settings that could not be read would
  // otherwise compare as equal.
  if (t.stty_before().empty() || t.stty_after() != t.stty_before())
    return ::testing::AssertionFailure() << "terminal before: " << t.stty_before() << " after: " << t.stty_after();
  return ::testing::AssertionSuccess();
}

// The board as the child left it: the control register and the eight trims.
struct Board {
  // Starts as all ones, so a board file without a control line cannot pass for a stopped board,
  // whose control register is 0.
  unsigned control = ~0u;
  unsigned trim[8] = {};
};
// Reads the board file word by word: "control" is followed by one number, "trim" by an index and a
// value, so "trim 3 255" puts 255 into trim[3]. Other words are skipped. The tests call it after
// ExitsClean, when the child has ended and the values are final.
Board BoardAtExit(const TmuxSession& t) {
  std::istringstream in(t.file("board"));
  Board b;
  std::string word;
  while (in >> word) {
    if (word == "control") in >> b.control;
    if (word == "trim") {
      unsigned n = 0, v = 0;
      in >> n >> v;
      // An index of 8 or more is dropped instead of being written past the array.
      if (n < 8) b.trim[n] = v;
    }
  }
  return b;
}

const char kMenuItem[] = "1) Start Calibration";
const char kIntroText[] = "Before you start the A/D calibration procedure";
const char kTp3[] = "Use DMM to measure the voltage on TP3";
const char kTp4[] = "Use DMM to measure the voltage on TP4";
const char kFinished[] = "The A/D calibration has been finished!";

// the trims the simulated front end's defaults lead to (sim/boards/lorvek_front_end.h)
const unsigned kConverged[8] = {11, 134, 4, 158, 5, 162, 131, 15};
// ... and those a new simulated board holds
const unsigned kFactory[8] = {12, 131, 10, 129, 12, 127, 120, 128};

// The menu item alone is not enough: the step lines must be gone too, so a menu drawn beneath the
// remains of a run does not count.
bool BackAtTheMenu(const Screen& s) { return s.contains(kMenuItem) && !s.contains("AD Step0"); }

}  // namespace

TEST(LorvekCalib, MenuScreensAndExitFromEachLevel) {
  {
    // Exit ends the child, so each level needs a session of its own, and the braces close one
    // before the next starts.
    TmuxSession t(lorvek());
    Screen s;
    ASSERT_TRUE(t.wait_text(kMenuItem, kKeyDeadline, &s)) << s.dump();
    EXPECT_EQ(s.row(0), "Lumetric: Lorvek Calibration Utility");
    EXPECT_EQ(s.row(1), "========================================");
    EXPECT_EQ(s.row(4), "Please select your operation:");
    EXPECT_EQ(s.row(5), "1) Start Calibration    2) Exit");
    EXPECT_EQ(s.cursor_row, 4);
    EXPECT_EQ(s.cursor_col, 30);
    // The escape ends at the "x", which is no hex digit, so three keys are sent: Ctrl+C, x and 9.
    // The Step that follows proves that the child survived them and still takes "1".
    t.keys("\x03x9");  // Ctrl+C and other keys change nothing
    ASSERT_TRUE(Step(t, "1", kTp3));
    s = t.screen();
    EXPECT_EQ(s.row(0), "Lumetric: Lorvek A/D Calibrating");
    EXPECT_EQ(s.find_row(kIntroText), 2);
    EXPECT_EQ(s.find_row(kTp3), 5);
    EXPECT_EQ(s.row(10), "Please select your operation:");
    EXPECT_EQ(s.row(11), "1) Back          2) Next         3) Exit");
    EXPECT_EQ(s.cursor_row, 10);
    EXPECT_EQ(s.cursor_col, 30);
    ASSERT_TRUE(Step(t, "2", kTp4));
    s = t.screen();
    EXPECT_EQ(s.find_row(kTp4), 5);
    // The second instruction takes over row 5 from the first, so the old text must be gone and not
    // merely pushed elsewhere.
    EXPECT_FALSE(s.contains(kTp3));
    ASSERT_TRUE(Step(t, "1", kTp3));  // Back: the first screen
    ASSERT_TRUE(Step(t, "1", kMenuItem));  // Back: the main menu
    EXPECT_FALSE(t.screen().contains(kIntroText));
    EXPECT_TRUE(ExitsClean(t, "2"));
    // This walk went no further than the second instruction screen. A run starts with Next on that
    // screen, so the board must still hold its factory trims.
    EXPECT_EQ(BoardAtExit(t).control, 0u);
    for (unsigned n = 0; n < 8; ++n) EXPECT_EQ(BoardAtExit(t).trim[n], kFactory[n]) << "untouched";
  }
  {
    TmuxSession t(lorvek());
    ASSERT_TRUE(t.wait_text(kMenuItem));
    ASSERT_TRUE(Step(t, "1", kTp3));
    EXPECT_TRUE(ExitsClean(t, "3"));  // Exit from the first screen
  }
  {
    TmuxSession t(lorvek());
    ASSERT_TRUE(t.wait_text(kMenuItem));
    ASSERT_TRUE(Step(t, "1", kTp3));
    ASSERT_TRUE(Step(t, "2", kTp4));
    EXPECT_TRUE(ExitsClean(t, "3"));  // ... and from the second
  }
}

TEST(LorvekCalib, ConvergingRunScreen) {
  TmuxSession t(lorvek());
  ASSERT_TRUE(t.wait_text(kMenuItem));
  ASSERT_TRUE(Step(t, "1", kTp3));
  ASSERT_TRUE(Step(t, "2", kTp4));
  // Next on the second instruction screen starts the run itself, hence the long deadline.
  ASSERT_TRUE(Step(t, "2", kFinished, kRunDeadline));
  const Screen s = t.screen();
  EXPECT_EQ(s.row(0), "Lumetric: Lorvek A/D Calibrating");
  EXPECT_EQ(s.row(3), "Adjust PGA offset voltage...");
  EXPECT_EQ(s.row(4), "Adjust Bipolar offset voltage...");
  EXPECT_EQ(s.row(5), "Adjust Unipolar offset voltage...");
  EXPECT_EQ(s.row(6), "Adjust Gain value...");
  // Step n shows trim 2n+1 of the board: kConverged[1], [3], [5] and [7] are 134, 158, 162 and 15.
  const char* const trims[4] = {"AD Step0: Trim[134]", "AD Step1: Trim[158]", "AD Step2: Trim[162]", "AD Step3: Trim[15]"};
  for (int n = 0; n < 4; ++n) {
    // rfind from position 0 tests for a prefix. The readings behind the trim are left to the raw
    // output test, which compares whole lines.
    EXPECT_EQ(s.row(10 + n).rfind(trims[n], 0), 0u) << s.dump();
    EXPECT_NE(s.row(10 + n).find("State[Pass.......!]"), std::string::npos) << s.row(10 + n);
  }
  EXPECT_EQ(s.row(15), kFinished);
  EXPECT_EQ(s.row(17), "Please select your operation:");
  EXPECT_EQ(s.row(18), "1) Back          2) Next                 3) Exit");
  EXPECT_EQ(s.cursor_row, 15);
  EXPECT_EQ(s.cursor_col, 30);
  ASSERT_TRUE(Step(t, "1", kTp4));  // Back: the second instruction screen
  EXPECT_FALSE(t.screen().contains(kFinished));
  ASSERT_TRUE(Step(t, "1", kTp3));
  ASSERT_TRUE(Step(t, "1", kMenuItem));
  EXPECT_TRUE(ExitsClean(t, "2"));
  const Board b = BoardAtExit(t);
  EXPECT_EQ(b.control, 0u);  // CalStop
  // Covers the even trims as well, which the step lines do not show.
  for (unsigned n = 0; n < 8; ++n) EXPECT_EQ(b.trim[n], kConverged[n]) << n;
}

// Reads the raw output instead of a rendered screen, because the finished screen keeps one line
// per step, while step 1 reports three times here, with trims 138, 148 and 158.
TEST(LorvekCalib, ConvergingRunLinesAndCycles) {
  RawPty p(lorvek());
  ASSERT_NE(p.wait_for("\033[?25l"), std::string::npos);  // the cursor hidden at start-up
  ASSERT_NE(p.wait_for(kMenuItem), std::string::npos);
  p.keys("1");
  ASSERT_NE(p.wait_for(kTp3), std::string::npos);
  p.keys("2");
  ASSERT_NE(p.wait_for(kTp4), std::string::npos);
  p.keys("2");
  // On a timeout the last 3000 characters are printed; the size test keeps the unsigned
  // subtraction from wrapping when there is less output.
  ASSERT_NE(p.wait_for(kFinished, kRunDeadline), std::string::npos) << p.out().substr(p.out().size() > 3000 ? p.out().size() - 3000 : 0);
  const std::string& out = p.out();
  const char* const lines[] = {
      "AD Step0: Trim[134]\t Decimal[1.0000]\t Voltage[0.0000]\t State[Pass.......!]\n",
      "AD Step1: Trim[138]\t Decimal[32767.4004]\t Voltage[0.0001]\t State[Cycle1 Pass!]\n",
      "AD Step2: Trim[141]\t Decimal[32767.4004]\t Voltage[4.9999]\t State[Cycle1 Pass!]\n",
      "AD Step3: Trim[15]\t Decimal[65534.8008]\t Voltage[5.0000]\t State[Cycle1 Pass!]\n",
      "AD Step1: Trim[148]\t Decimal[32767.4004]\t Voltage[0.0001]\t State[Cycle2 Pass!]\n",
      "AD Step2: Trim[152]\t Decimal[32767.5000]\t Voltage[4.9999]\t State[Cycle2 Pass!]\n",
      "AD Step1: Trim[158]\t Decimal[32767.4004]\t Voltage[0.0001]\t State[Pass.......!]\n",
      "AD Step3: Trim[15]\t Decimal[65534.8008]\t Voltage[5.0000]\t State[Pass.......!]\n",
  };
  // Each search starts where the previous line was found, which enforces the order. The lines all
  // differ, so starting on the match itself cannot count it twice. A missing line leaves the
  // position alone, and the rest are still checked.
  size_t at = 0;
  for (const char* l : lines) {
    const size_t found = out.find(l, at);
    EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << l;
    if (found != std::string::npos) at = found;
  }
  // Looks for step 0 behind the first line of step 1. Were that line missing, this check would
  // pass trivially, but the loop above would already have failed the test.
  EXPECT_EQ(out.find("AD Step0", out.find(lines[1])), std::string::npos) << "the PGA step runs in cycle 1 only";
  p.keys("3");
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_NE(p.out().find("\033[?25h"), std::string::npos);  // shown again before Exit
}

TEST(LorvekCalib, ExhaustedFineSweepFailsTheStepAndLeavesTheBoardIdle) {
  // the bipolar fine trim does nothing: its narrow window is never reached
  TmuxSession t(lorvek({"lv:bipolar.fine_step=0"}));
  ASSERT_TRUE(t.wait_text(kMenuItem));
  ASSERT_TRUE(Step(t, "1", kTp3));
  ASSERT_TRUE(Step(t, "2", kTp4));
  t.keys("2");
  Screen s;
  // Waiting for step 0's line first shows that the run got that far; a run that fails at once also
  // ends at the menu and would satisfy the next wait alone.
  ASSERT_TRUE(t.wait(
      [](const Screen& x) { return x.contains("AD Step0"); }, kRunDeadline, &s)) << s.dump();
  ASSERT_TRUE(t.wait(BackAtTheMenu, kRunDeadline, &s)) << s.dump();  // 71: the menu, cleared
  EXPECT_FALSE(s.contains("AD Step1"));
  EXPECT_TRUE(ExitsClean(t, "2"));
  const Board b = BoardAtExit(t);
  EXPECT_EQ(b.control, 0u);  // stopped, so an acquisition can start again
  // Trim 3 is the fine trim of step 1. It stays where the sweep ended and does not go back to its
  // factory value of 129.
  EXPECT_EQ(b.trim[3], 255u);  // the last value written
  // A new board holds 12 here, so the run has already set this trim to 128 before its own step
  // comes.
  EXPECT_EQ(b.trim[4], 128u);  // later steps never ran
}

TEST(LorvekCalib, DeadConverterFailsAtOnce) {
  TmuxSession t(lorvek({"lv:dead"}));
  ASSERT_TRUE(t.wait_text(kMenuItem));
  ASSERT_TRUE(Step(t, "1", kTp3));
  ASSERT_TRUE(Step(t, "2", kTp4));
  t.keys("2");
  Screen s;
  // The short key deadline is part of the check: with no reading the run has to give up quickly.
  // The instruction text must also be gone, so the menu has really replaced that screen.
  ASSERT_TRUE(t.wait([](const Screen& x) { return !x.contains(kTp4) && x.contains(kMenuItem); }, kKeyDeadline, &s))
      << s.dump();
  EXPECT_FALSE(s.contains("AD Step0"));
  EXPECT_TRUE(ExitsClean(t, "2"));
  EXPECT_EQ(BoardAtExit(t).control, 0u);
  // The factory value is 12, so 0 shows that the run did write its first trial before it gave up.
  EXPECT_EQ(BoardAtExit(t).trim[0], 0u);  // the first trial's value, then no reading came
}

// The Gorvath automatic calibration, driven through its screens on the simulated board with the
// virtual clock: a converging run, a channel whose searches never agree, an unstable reference,
// a circuit that stops answering, every Exit and Ctrl+C.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

using namespace calibtest;

namespace {

constexpr double kRunDeadline = 120.0;  // a whole automatic run on a loaded machine

// Every run gets vclock and nolog first; a test's own arguments, such as a cal= setting, follow
// them.
ChildOptions gorvath(std::vector<std::string> extra = {}) {
  ChildOptions o;
  o.plugin = "drv_gorvath";
  o.board = "gorvath";
  o.args = {"vclock", "nolog"};
  o.args.insert(o.args.end(), extra.begin(), extra.end());
  return o;
}

::testing::AssertionResult Step(const TmuxSession& t, const std::string& keys, const std::string& expect,
                                double seconds = kKeyDeadline) {
  // The deadline is a parameter because one key may start a whole automatic run, which takes far
  // longer than a change of screen.
  t.keys(keys);
  Screen s;
  if (t.wait_text(expect, seconds, &s)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "after keys \"" << keys << "\" the screen never showed \"" << expect
                                       << "\"\n" << s.dump();
}

::testing::AssertionResult ExitsClean(const TmuxSession& t, const std::string& keys) {
  // The key is passed in because Exit is 2 on the main menu but 3 on the introduction and on the
  // finished screen.
  t.keys(keys);
  int st = t.wait_exit();
  if (st != 0) return ::testing::AssertionFailure() << "exit status " << st << "\n" << t.screen().dump();
  if (t.stty_before().empty() || t.stty_after() != t.stty_before())
    return ::testing::AssertionFailure() << "terminal before: " << t.stty_before() << " after: " << t.stty_after();
  return ::testing::AssertionSuccess();
}

// One trim result: ch and range both run from 0 to 3, and kind is 1 for an offset and 0 for a
// gain.
struct TrimWrite {
  unsigned ch, range, kind, trim;
};
// the trim results the board saw, and its status polls (written by the child at exit)
std::vector<TrimWrite> Trims(const TmuxSession& t, unsigned long long* polls = nullptr, unsigned* lines = nullptr) {
  // Call this only after the child has ended. Before that the file is missing, reads as empty text
  // and gives an empty list, which looks the same as a run that wrote no trims.
  std::istringstream in(t.file("trims"));
  std::vector<TrimWrite> out;
  std::string word;
  while (in >> word) {
    // A record starts either with one of two words or with a channel number. If a word never
    // appears, the caller's variable keeps its old value, so callers preset one that would fail
    // their check.
    if (word == "polls") {
      unsigned long long p = 0;
      in >> p;
      if (polls) *polls = p;
      continue;
    }
    if (word == "lines") {
      unsigned l = 0;
      in >> l;
      if (lines) *lines = l;
      continue;
    }
    // stoul throws on a word that is not a number, so an unknown record fails the test rather than
    // being skipped.
    TrimWrite w{unsigned(std::stoul(word)), 0, 0, 0};
    in >> w.range >> w.kind >> w.trim;
    out.push_back(w);
  }
  return out;
}

// The simulated board's errors (sim/boards/gorvath_cal_circuit.cpp) give these trims: offset
// 128 + e on unipolar ranges, 127 + e on bipolar ones (codes 2048 and 2047), gain 128 - g.
int OffsetTrim(unsigned ch, unsigned r) {
  // e runs from -2 to 2. For channel 1, range 2 it is (6 % 5) - 2 = -1, and as ranges 2 and 3 are
  // bipolar the trim is 127 - 1 = 126.
  const int e = int((ch * 4 + r) % 5) - 2;
  return r < 2 ? 128 + e : 127 + e;
}
// Since ch * 4 drops out of the remainder, the gain trim depends on the range alone: 125, 126, 127
// and 128 for ranges 0 to 3.
int GainTrim(unsigned ch, unsigned r) { return 128 - (3 - int((ch * 4 + r) % 4)); }

// The screen counts steps from 1 while r counts from 0, so channel 1, range 2 reads DA[1],
// Step[3], with offset 126 and gain 127. The double blanks matter, because whole rows are compared
// with this text.
std::string ResultLine(unsigned ch, unsigned r, const char* stat) {
  char b[120];
  std::snprintf(b, sizeof b, "DA[%u]  Step[%u]  Trim Offset[%d]  Trim Gain[%d]  Stat[%s]", ch, r + 1,
                OffsetTrim(ch, r), GainTrim(ch, r), stat);
  return b;
}

}  // namespace

TEST(GorvathCalib, MenuIntroductionAndExitFromEachScreen) {
  {
    // Each session has its own block, so the first child and its directory are gone before the
    // second starts.
    TmuxSession t(gorvath());
    Screen s;
    ASSERT_TRUE(t.wait_text("1) Auto Calibration", kKeyDeadline, &s)) << s.dump();
    EXPECT_EQ(s.row(0), "Lumetric: Gorvath Calibration Utility");
    EXPECT_EQ(s.row(4), "Please select your operation:");
    EXPECT_EQ(s.row(5), "1) Auto Calibration     2) Exit");
    EXPECT_EQ(s.cursor_row, 4);
    // The prompt is 29 characters long, so column 30 leaves one blank between it and the cursor.
    EXPECT_EQ(s.cursor_col, 30);
    ASSERT_TRUE(Step(t, "1", "1.Before you start the calibration procedure"));
    s = t.screen();
    EXPECT_EQ(s.row(0), "Lumetric: Gorvath D/A Calibrating");
    EXPECT_EQ(s.row(11), "Please select your operation:");
    EXPECT_EQ(s.cursor_row, 11);
    EXPECT_EQ(s.cursor_col, 30);
    ASSERT_TRUE(Step(t, "1", "1) Auto Calibration"));  // Back: the main menu
    // The text of the introduction must be erased when the menu is drawn over it.
    EXPECT_FALSE(t.screen().contains("1.Before you start"));
    ASSERT_TRUE(Step(t, "1", "1.Before you start"));
    EXPECT_TRUE(ExitsClean(t, "3"));
  }
  {
    TmuxSession t(gorvath());
    ASSERT_TRUE(t.wait_text("1) Auto Calibration"));
    // If one of these keys had opened the introduction, the 2 that follows would start a run
    // instead of leaving.
    t.keys("x9");  // other keys change nothing
    EXPECT_TRUE(ExitsClean(t, "2"));
  }
}

TEST(GorvathCalib, ConvergingRunPassesEveryChannelAndRange) {
  TmuxSession t(gorvath());
  ASSERT_TRUE(t.wait_text("1) Auto Calibration"));
  ASSERT_TRUE(Step(t, "1", "1.Before you start"));
  ASSERT_TRUE(Step(t, "2", "The D/A calibration has been finished!", kRunDeadline));
  Screen s = t.screen();
  EXPECT_EQ(s.row(2), "It will take a long time, please be patiently...");
  EXPECT_EQ(s.row(4), "Burn Testing ..OK!");
  EXPECT_EQ(s.row(7), "Step1. Adjust 0~5V Offset/Gain ........");
  EXPECT_EQ(s.row(10), "Step4. Adjust +/-10V Offset/Gain ......");
  // Each channel takes four result rows after row 12: channel 0 begins on row 13 and channel 3,
  // range 3 is on row 28.
  for (unsigned ch = 0; ch < 4; ++ch)
    for (unsigned r = 0; r < 4; ++r) EXPECT_EQ(s.row(12 + 4 * ch + r + 1), ResultLine(ch, r, "Pass!")) << s.dump();
  EXPECT_EQ(s.row(30), "The D/A calibration has been finished!");
  EXPECT_EQ(s.row(32), "Please select your operation:");
  EXPECT_EQ(s.row(33), "1) Back          2) Next                 3) Exit");
  EXPECT_EQ(s.cursor_row, 32);
  EXPECT_EQ(s.cursor_col, 30);
  // Back on the finished screen: the introduction again, and Next there runs once more; Exit
  // from the finished screen
  ASSERT_TRUE(Step(t, "1", "1.Before you start"));
  t.keys("2");
  // The finished line must be seen to vanish before it is waited for again, or the first run's
  // text could pass as the end of the second.
  ASSERT_TRUE(t.wait([](const Screen& x) { return !x.contains("The D/A calibration has been finished!"); },
                     kKeyDeadline));
  ASSERT_TRUE(t.wait_text("The D/A calibration has been finished!", kRunDeadline));
  EXPECT_TRUE(ExitsClean(t, "3"));

  // five repetitions of both searches per channel and range, the fifth one's trims kept
  std::vector<TrimWrite> w = Trims(t);
  // Two runs, sixteen pairs of channel and range, and ten writes for each pair: 320 in all.
  ASSERT_EQ(w.size(), 2u * 16u * 10u);
  for (unsigned p = 0; p < 32; ++p) {
    // p counts the pairs through both runs. For p = 22 the remainder by 16 is 6, so the channel is
    // 1 and the range 2, and its writes are entries 220 to 229.
    const unsigned ch = (p % 16) / 4, r = p % 4;
    for (unsigned k = 0; k < 10; ++k) {
      const TrimWrite& x = w[p * 10 + k];
      EXPECT_EQ(x.ch, ch);
      EXPECT_EQ(x.range, r);
      EXPECT_EQ(x.kind, k % 2 == 0 ? 1u : 0u) << "offset result, then gain result";
      EXPECT_EQ(int(x.trim), k % 2 == 0 ? OffsetTrim(ch, r) : GainTrim(ch, r));
    }
  }
}

TEST(GorvathCalib, SearchesThatNeverAgreeFailOneRangeAndTheRunGoesOn) {
  TmuxSession t(gorvath({"cal=drift=2:1"}));
  ASSERT_TRUE(t.wait_text("1) Auto Calibration"));
  ASSERT_TRUE(Step(t, "1", "1.Before you start"));
  ASSERT_TRUE(Step(t, "2", "The D/A calibration has been finished!", kRunDeadline));
  Screen s = t.screen();
  // Row 22 belongs to channel 2, range 1, the pair named in the drift argument: 12 + 4 x 2 + 1 +
  // 1.
  const int row = 12 + 4 * 2 + 2;
  // Only the status is compared, because searches that keep disagreeing have no fixed trims to
  // expect.
  EXPECT_NE(s.row(row).find("Stat[Fail!]"), std::string::npos) << s.dump();
  EXPECT_EQ(s.row(row + 1), ResultLine(2, 2, "Pass!")) << "the next range is calibrated as usual";
  // The very last pair also has to pass, which shows that the run went on to its end.
  EXPECT_EQ(s.row(12 + 4 * 3 + 4), ResultLine(3, 3, "Pass!"));
  ASSERT_TRUE(Step(t, "2", "1) Auto Calibration"));  // Next on the finished screen: the menu
  EXPECT_FALSE(t.screen().contains("DA[0]"));
  EXPECT_TRUE(ExitsClean(t, "2"));
  unsigned failing = 0;
  for (const TrimWrite& x : Trims(t)) failing += x.ch == 2 && x.range == 1;
  // Each repetition writes an offset and a gain, hence the factor 2. The first repetition has
  // nothing to be compared with, so 101 disagreements take 102 repetitions.
  EXPECT_EQ(failing, 2u * 102u) << "101 disagreements after the first repetition";
}

TEST(GorvathCalib, UnstableReferenceEndsBeforeAnyTrim) {
  TmuxSession t(gorvath({"cal=unstable"}));
  ASSERT_TRUE(t.wait_text("1) Auto Calibration"));
  ASSERT_TRUE(Step(t, "1", "1.Before you start"));
  t.keys("2");
  Screen s;
  // The run's own screen has the word Burn on it. Requiring its absence as well as the menu text
  // means that the menu has fully replaced that screen.
  ASSERT_TRUE(t.wait([](const Screen& x) { return x.contains("1) Auto Calibration") && !x.contains("Burn"); },
                     kRunDeadline, &s))
      << s.dump();
  // The child has to exit first, since it writes the trims file only then.
  EXPECT_TRUE(ExitsClean(t, "2"));
  EXPECT_TRUE(Trims(t).empty());
}

struct NoAnswer {
  const char* name;
  // Passed to the child as its extra argument.
  const char* knob;
};

class GorvathCalibBound : public ::testing::TestWithParam<NoAnswer> {};

TEST_P(GorvathCalibBound, ACircuitThatStopsAnsweringEndsTheProcedure) {
  TmuxSession t(gorvath({GetParam().knob}));
  ASSERT_TRUE(t.wait_text("1) Auto Calibration"));
  ASSERT_TRUE(Step(t, "1", "1.Before you start"));
  t.keys("2");
  Screen s;
  ASSERT_TRUE(t.wait([](const Screen& x) { return x.contains("1) Auto Calibration") && !x.contains("Burn"); },
                     kRunDeadline, &s))
      << s.dump();
  EXPECT_TRUE(ExitsClean(t, "2"));
  unsigned long long polls = 0;
  // All bits are set beforehand, so a missing lines record fails the 0x08 check below; in the same
  // way polls starts at 0 and would fail its lower bound.
  unsigned lines = 0xFFFF;
  std::vector<TrimWrite> w = Trims(t, &polls, &lines);
  EXPECT_TRUE(w.empty());
  EXPECT_EQ(lines & 0x08u, 0u) << "the system-offset line is switched off again";
  // The count covers the whole process. The limits admit at least one wait that ran to its bound,
  // and fewer than four of them.
  EXPECT_GT(polls, 100000u);
  EXPECT_LT(polls, 400000u) << "each wait gives up after 100,000 polls";
}

INSTANTIATE_TEST_SUITE_P(Waits, GorvathCalibBound,
                         ::testing::Values(NoAnswer{"reference", "cal=never_ready"},
                                           NoAnswer{"search", "cal=ready_cycles=290"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(GorvathCalib, CtrlCRestoresTheTerminalAndEndsTheProcess) {
  // A bare pseudo-terminal is used here because the test reads the terminal's flags while the
  // utility runs and needs to see the child's own death by a signal, without a shell in between.
  RawPty t(gorvath());
  ASSERT_NE(t.wait_for("1) Auto Calibration"), std::string::npos) << t.out();
  struct termios raw {};
  ASSERT_TRUE(t.termios(&raw));
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u) << "the utility runs with the terminal raw";
  t.keys("\x03");
  // wait_exit reports a death by signal as 128 plus its number, so SIGINT gives 130.
  EXPECT_EQ(t.wait_exit(), 128 + SIGINT) << "ended by the signal, as without the utility";
  struct termios after {};
  // The master side stays open after wait_exit, so the terminal's settings can still be read once
  // the child has gone.
  ASSERT_TRUE(t.termios(&after));
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO)) << "the terminal as it was found";
}

TEST(GorvathCalib, MissingTerminfoReturns101) {
  ChildOptions o = gorvath();
  o.term = "no-such-terminal";
  TmuxSession t(o);
  Screen s;
  ASSERT_TRUE(t.wait_text("ALIVE", kKeyDeadline, &s)) << s.dump();
  // Message and return value are matched as one string, as no line break separates them.
  EXPECT_TRUE(t.history().contains("Lumetric: Please check your system whether supporting terminfoRET=101"));
}

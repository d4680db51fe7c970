// The Eskran calibration utility, driven through its screens on the simulated boards: what the
// operator sees (rendered by tmux), what the board saw (the child's register log), the live
// reading following the input and the trimmers, and Exit from every level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "lumdevice.h"

using namespace calibtest;

namespace {

// The arguments in args reach the child after the plugin path, the board name and the session
// directory, in the order given here. The default board is eskran_hdu; the Exit tests pass
// eskran_hgu instead.
ChildOptions eskran(std::vector<std::string> args = {}, const std::string& board = "eskran_hdu") {
  ChildOptions o;
  o.plugin = "drv_eskran";
  o.board = board;
  o.args = std::move(args);
  return o;
}

const char kMenuTitle[] = "Lumetric: Eskran Calibration Utility";
const char kDaTitle[] = "Lumetric: Eskran D/A Calibrating";
const char kAdTitle[] = "Lumetric: Eskran A/D Calibrating";

::testing::AssertionResult Step(const TmuxSession& t, const std::string& keys, const std::string& expect) {
  // The wait starts once the keys are sent and accepts the text in any row. The expected text must
  // therefore be missing from the screen being left, or the old picture would satisfy it at once.
  t.keys(keys);
  Screen s;
  // On a timeout s holds the last picture polled, so the failure text shows where the utility
  // stood.
  if (t.wait_text(expect, kKeyDeadline, &s)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "after keys \"" << keys << "\" the screen never showed \"" << expect
                                       << "\"\n" << s.dump();
}

::testing::AssertionResult ExitsClean(const TmuxSession& t) {
  // Key 3 is Exit on the menu and on the D/A and A/D screens alike, so one helper serves every
  // level.
  t.keys("3");
  // A child that does not end in time yields -1, which fails the same check as a bad exit status.
  int st = t.wait_exit();
  if (st != 0) return ::testing::AssertionFailure() << "exit status " << st << "\n" << t.screen().dump();
  // If stty had failed both times, two empty strings would compare equal, so an empty first state
  // counts as a failure.
  if (t.stty_before().empty() || t.stty_after() != t.stty_before())
    return ::testing::AssertionFailure() << "terminal before: " << t.stty_before() << " after: " << t.stty_after();
  return ::testing::AssertionSuccess();
}

// the writes to `offset`, in order
std::vector<unsigned> WritesTo(const std::vector<Reg>& log, unsigned offset) {
  // Repeated values are kept. A log taken on a later screen still holds the writes of the earlier
  // ones unless it was cleared.
  std::vector<unsigned> out;
  for (const Reg& r : writes(log))
    if (r.offset == offset) out.push_back(r.value);
  return out;
}

size_t Count(const std::vector<Reg>& log, char op, unsigned offset) {
  size_t n = 0;
  // Each comparison adds 0 or 1, so n ends as the number of entries with both this operation and
  // this offset.
  for (const Reg& r : log) n += r.op == op && r.offset == offset;
  return n;
}

}  // namespace

TEST(EskranCalibMenu, DrawsTheMenuAndDoesNotEchoKeys) {
  TmuxSession t(eskran());
  Screen s;
  // This waits for the lowest of the rows checked below, not for the title, so that the rows above
  // it are drawn by then.
  ASSERT_TRUE(t.wait_text("3) Exit", kKeyDeadline, &s)) << s.dump();
  EXPECT_EQ(s.row(0), kMenuTitle);
  EXPECT_EQ(s.row(1), std::string(40, '='));
  EXPECT_EQ(s.row(2), "Please check the items below before calibration:");
  EXPECT_EQ(s.row(4), "a) First start D/A calibration, secondly A/D calibration.");
  // rfind with position 0 makes this a prefix test; whatever follows on the row is not compared.
  EXPECT_EQ(s.row(6).rfind("b) Jump \"DA V.REF\" to \"INT\"; Jump JP10 to \"5V\". This means", 0), 0u) << s.dump();
  // The prompt is searched for because the height of the text above it is not fixed here. The
  // three choices are then checked relative to it.
  const int sel = s.find_row("Please select your operation:");
  ASSERT_GT(sel, 6) << s.dump();
  EXPECT_EQ(s.row(sel + 1), "1) D/A Calibrateion");
  EXPECT_EQ(s.row(sel + 2), "2) A/D Calibration");
  EXPECT_EQ(s.row(sel + 3), "3) Exit");

  t.keys("9");
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  s = t.screen();
  // None of the menu's own text has a 9 in it, so one anywhere on the screen could come only from
  // an echoed key.
  for (const std::string& row : s.rows) EXPECT_EQ(row.find('9'), std::string::npos) << s.dump();
  EXPECT_TRUE(ExitsClean(t));
}

TEST(EskranCalibDa, StepsSetTheOutputAndNavigate) {
  TmuxSession t(eskran());
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "1", "Step 1: Adjust VR6 until the output voltage equals 0V."));
  Screen s = t.screen();
  EXPECT_EQ(s.row(0), kDaTitle);
  EXPECT_TRUE(s.contains("Please measure D/A output with a 4 1/2-digit digtial multimeter.")) << s.dump();
  EXPECT_EQ(s.row(14), "Please select your operation:");
  EXPECT_EQ(s.row(15), "1) Back          2) Next                 3) Exit") << s.dump();
  ASSERT_TRUE(t.control("log step1"));
  EXPECT_EQ(WritesTo(parse_reglog(t.file("step1")), 4), (std::vector<unsigned>{0}));

  ASSERT_TRUE(Step(t, "2", "Step 2: Adjust VR5 until the D/A output voltage equals the reference voltage minus 1 LSB "
                           "(+4.9988V)!."));
  ASSERT_TRUE(t.control("log step2"));
  const auto log = parse_reglog(t.file("step2"));
  // The leading 0 is Step 1's write, still in the log. Offsets 5 and 4 together read 0xFFF0, which
  // is 4095 in the upper twelve bits, and 5 V x 4095 / 4096 gives the 4.9988 V named on the
  // screen.
  EXPECT_EQ(WritesTo(log, 4), (std::vector<unsigned>{0, 0xF0}));
  EXPECT_EQ(WritesTo(log, 5), (std::vector<unsigned>{0, 0xFF}));
  EXPECT_EQ(Count(log, 'W', 0), 0u) << "no conversion on the output screens";

  // Next leads from Step 2 straight to Step 5. The steps after it check that Back on the finished
  // screen returns to Step 2, Next there opens the menu, and Back on Step 1 also opens the menu.
  ASSERT_TRUE(Step(t, "2", "Step 5: The D/A calibration is finished!."));
  ASSERT_TRUE(Step(t, "1", "Step 2: Adjust VR5"));
  ASSERT_TRUE(Step(t, "2", "Step 5: The D/A calibration is finished!."));
  ASSERT_TRUE(Step(t, "2", "1) D/A Calibrateion"));
  ASSERT_TRUE(Step(t, "1", "Step 1: Adjust VR6"));
  ASSERT_TRUE(Step(t, "1", "2) A/D Calibration"));
  EXPECT_TRUE(ExitsClean(t));
}

TEST(EskranCalibAd, LiveReadingFollowsTheInputTheTrimmersAndTheRanges) {
  TmuxSession t(eskran({"volt=0:0"}));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "2", "Adjust VR4 until TP1 is as close as possible to 0V"));
  Screen s = t.screen();
  EXPECT_EQ(s.row(0), kAdTitle);
  EXPECT_FALSE(s.contains("AI Channel 0 Value")) << "step 1 is measured at TP1";
  ASSERT_TRUE(t.control("log step1"));
  auto log = parse_reglog(t.file("step1"));
  EXPECT_EQ(WritesTo(log, 2), (std::vector<unsigned>{0x00}));
  EXPECT_EQ(WritesTo(log, 1), (std::vector<unsigned>{3}));
  EXPECT_EQ(Count(log, 'W', 0), 0u);

  ASSERT_TRUE(Step(t, "2", "AI Channel 0 Value is [2048]"));
  EXPECT_TRUE(t.screen().contains("flickers between 2047 and 2048.")) << t.screen().dump();
  // The span is 10 V around a middle code of 2048, so 2.5 V adds 2.5 / 10 x 4096 = 1024 and the
  // reading becomes 3072.
  ASSERT_TRUE(t.control("volt 0 2.5"));
  ASSERT_TRUE(t.wait_text("AI Channel 0 Value is [3072]")) << t.screen().dump();
  ASSERT_TRUE(t.control("volt 0 0"));
  ASSERT_TRUE(t.control("trim 3 1"));  // VR3: the converter's bipolar offset, one LSB up
  ASSERT_TRUE(t.wait_text("AI Channel 0 Value is [2049]")) << t.screen().dump();
  // The trimmer goes back to zero before the log is examined, and the reading must return to 2048
  // to show that nothing of the shift remains.
  ASSERT_TRUE(t.control("trim 3 0"));
  ASSERT_TRUE(t.control("clear"));
  ASSERT_TRUE(t.wait_text("AI Channel 0 Value is [2048]")) << t.screen().dump();
  ASSERT_TRUE(t.control("log step2"));
  log = parse_reglog(t.file("step2"));
  EXPECT_GT(Count(log, 'W', 0), 0u);
  EXPECT_EQ(Count(log, 'W', 0), Count(log, 'R', 1)) << "one conversion per redraw, each read once";

  // Set before the key is sent, so that the next screen takes its readings with the loopback
  // already on.
  ASSERT_TRUE(t.control("loopback 1"));
  ASSERT_TRUE(Step(t, "2", "AI Channel 0 Value is [4095]"));
  EXPECT_TRUE(t.screen().contains("Repeat Step 2 to Step 3")) << t.screen().dump();
  ASSERT_TRUE(t.control("log step3"));
  // The log also holds writes from earlier steps, so only the latest one to the offset is
  // compared.
  EXPECT_EQ(WritesTo(parse_reglog(t.file("step3")), 5).back(), 0xFFu) << "4.9988 V on 0 to 5 V is code 4095";

  // The blanks inside the brackets are part of the match: a single digit is padded, while four
  // digits fill the field.
  ASSERT_TRUE(Step(t, "2", "AI Channel 0 Value is [    0 ]"));
  EXPECT_TRUE(t.screen().contains("Adjust VR1 until the output of the A/D flickers between 0 and 1.")) << t.screen().dump();
  ASSERT_TRUE(t.control("log step4"));
  EXPECT_EQ(WritesTo(parse_reglog(t.file("step4")), 1).back(), 7u);

  ASSERT_TRUE(Step(t, "2", "Step 5: The A/D calibration is finished!."));
  ASSERT_TRUE(Step(t, "1", "AI Channel 0 Value is [    0 ]"));
  // Both keys go out in one call. The first moves from the last reading to the finished screen,
  // the second from there to the menu.
  ASSERT_TRUE(Step(t, "22", "2) A/D Calibration"));
  EXPECT_TRUE(ExitsClean(t));
}

// ------------------------------------------------------------------ Exit from every level
struct ExitCase {
  const char* name;
  std::string keys;  // to reach the screen
  // Text that proves the screen was reached before Exit is tried.
  std::string shows;
};
// googletest finds this overload by argument type and prints the case's name instead of the bytes
// of the struct.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }
class EskranCalibExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(EskranCalibExit, EndsTheProcessAndRestoresTheTerminal) {
  const ExitCase& c = GetParam();
  TmuxSession t(eskran({}, "eskran_hgu"));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  // The Menu case has no keys, because the utility already stands on that screen.
  if (!c.keys.empty()) {
    ASSERT_TRUE(Step(t, c.keys, c.shows));
  }
  EXPECT_TRUE(ExitsClean(t));
}

// The first key picks the procedure and opens its Step 1, and each further 2 is Next. So 222 ends
// on the A/D Step 3 reading and 22222 on Step 5. "Value is [" leaves out the number because the
// reading depends on the input.
INSTANTIATE_TEST_SUITE_P(
    Levels, EskranCalibExit,
    ::testing::Values(ExitCase{"Menu", "", kMenuTitle}, ExitCase{"DaStep2", "12", "Step 2: Adjust VR5"},
                      ExitCase{"DaFinished", "122", "Step 5: The D/A calibration is finished!."},
                      ExitCase{"AdReading", "222", "Value is ["},
                      ExitCase{"AdFinished", "22222", "Step 5: The A/D calibration is finished!."}),
    [](const ::testing::TestParamInfo<ExitCase>& i) { return std::string(i.param.name); });

TEST(EskranCalibReturn, ResizeRedrawsTheScreen) {
  TmuxSession t(eskran());
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "1", "Step 1: Adjust VR6"));
  t.resize(120, 30);
  ASSERT_TRUE(t.wait_text("Step 1: Adjust VR6")) << t.screen().dump();
  EXPECT_EQ(t.screen().row(0), kDaTitle);
  // Exit must still be accepted after the size change.
  EXPECT_TRUE(ExitsClean(t));
}

TEST(EskranCalibReturn, MissingTerminfoPrintsTheMessageAndReturns101) {
  ChildOptions o = eskran();
  o.term = "no-such-terminal";
  TmuxSession t(o);
  Screen s;
  ASSERT_TRUE(t.wait_text("ALIVE", kKeyDeadline, &s)) << s.dump();
  // 64 is the exit status of the whole process; 101 is the value printed after RET=.
  EXPECT_EQ(t.wait_exit(), 64);
  EXPECT_EQ(t.stty_after(), t.stty_before());
  // The scrollback is searched too, since the message may have left the visible part by now.
  s = t.history();
  int r = s.find_row("Lumetric: Please check");
  ASSERT_GE(r, 0) << s.dump();
  // The message ends without a line break, so the RET text follows it on the same row and the
  // whole row is compared.
  EXPECT_EQ(s.row(r), "Lumetric: Please check your system whether supporting terminfoRET=101") << s.dump();
}

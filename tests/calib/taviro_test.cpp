// The Taviro family calibration utility, driven through its screens on the simulated boards:
// what the operator sees (rendered by tmux), what the board saw (the child's register log),
// the exit status and the terminal settings after Exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "harness.h"
#include "lumdevice.h"

using namespace calibtest;

namespace {

// Builds the board argument, for example "taviro,type=0x1234". The longest result has 14 fixed
// characters, 8 hex digits and the terminator, 23 bytes in all, so 64 are enough.
std::string board(uint32_t type) {
  char b[64];
  std::snprintf(b, sizeof b, "taviro,type=0x%X", static_cast<unsigned>(type));
  return b;
}

ChildOptions on(uint32_t type, std::vector<std::string> args = {}) {
  ChildOptions o;
  o.board = board(type);
  o.args = std::move(args);
  return o;
}

// Used both to see that the utility has started and to recognise the return to the main menu from
// a procedure.
const char kMenuTitle[] = "Lumetric: Taviro Calibration Utility";

// Types `keys`, then waits until the screen shows `expect`.
::testing::AssertionResult Step(const TmuxSession& t, const std::string& keys, const std::string& expect,
                                double seconds = kKeyDeadline) {
  t.keys(keys);
  Screen s;
  if (t.wait_text(expect, seconds, &s)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "after keys \"" << keys << "\" the screen never showed \"" << expect
                                       << "\"\n" << s.dump();
}

// "3" ends the process with status 0 and leaves the terminal as it was found (on a configure
// screen the first key is the choice: keys "03").
::testing::AssertionResult ExitsClean(const TmuxSession& t, const std::string& keys = "3") {
  t.keys(keys);
  int st = t.wait_exit();
  if (st != 0) return ::testing::AssertionFailure() << "exit status " << st << "\n" << t.screen().dump();
  // Settings that could not be read come back empty and would compare as equal, so an empty
  // "before" is a failure.
  if (t.stty_before().empty() || t.stty_after() != t.stty_before())
    return ::testing::AssertionFailure() << "terminal before: " << t.stty_before() << " after: " << t.stty_after();
  return ::testing::AssertionSuccess();
}

// `seq` appears as consecutive writes of the log.
bool HasWrites(const std::vector<Reg>& log, const std::vector<Reg>& seq) {
  // Width, offset and value are compared below. The letter in each Reg is not, since both sides
  // hold writes only.
  std::vector<Reg> w = writes(log);
  // Adding on the left avoids an unsigned subtraction that would wrap when the sequence is longer
  // than the log; in that case the loop does not run and the result is false. With 5 writes and a
  // sequence of 3, the starts 0, 1 and 2 are tried. An empty sequence matches at once.
  for (size_t i = 0; i + seq.size() <= w.size(); i++) {
    size_t k = 0;
    while (k < seq.size() && w[i + k].width == seq[k].width && w[i + k].offset == seq[k].offset &&
           w[i + k].value == seq[k].value)
      k++;
    if (k == seq.size()) return true;
  }
  return false;
}

// Lists the writes for a failure message. Numbers are decimal here while the tests give many in
// hex: 0xFFF written to offset 10 reads "W2 @10=4095".
std::string Dump(const std::vector<Reg>& log) {
  std::string s;
  for (const Reg& r : writes(log)) s += "W" + std::to_string(r.width) + " @" + std::to_string(r.offset) + "=" +
                                       std::to_string(r.value) + "\n";
  return s;
}

// Returns the length of a row made of stars alone, or -1 as soon as it holds another character,
// which no expected width can equal. An empty row gives 0.
int CountStars(const std::string& row) {
  return row.find_first_not_of('*') == std::string::npos ? static_cast<int>(row.size()) : -1;
}

}  // namespace

// ------------------------------------------------------------------ the main menu
TEST(TaviroCalibMenu, DrawsTheMenuEchoesKeysAndIgnoresOthers) {
  TmuxSession t(on(BOARD_TAVIRO));
  Screen s;
  // Waits for the cursor as well as the text, because the menu can be complete on the screen
  // before the cursor has reached the prompt.
  ASSERT_TRUE(t.wait([](const Screen& x) { return x.cursor_row == 4 && x.row(5).find("3) Exit") != std::string::npos; },
                     kKeyDeadline, &s))
      << s.dump();
  EXPECT_EQ(s.row(0), kMenuTitle);
  EXPECT_EQ(s.row(1), std::string(40, '='));
  EXPECT_EQ(s.row(4), "Please select your operation:");
  EXPECT_EQ(s.row(5), "1) A/D Calibration      2) D/A Calibration      3) Exit");
  // The prompt is 29 characters long, columns 0 to 28, and one blank follows, so the typed key
  // lands in column 30.
  EXPECT_EQ(s.cursor_col, 30);

  // echo stays on: the typed key shows at the prompt; an unlisted key changes nothing else and
  // the next period puts the cursor back behind the prompt
  t.keys("9");
  // The echo has to be caught before the cursor check: the typed 9 moves the cursor to column 31,
  // so finding it at 30 afterwards proves that a period has passed and the key was dropped.
  ASSERT_TRUE(t.wait([](const Screen& x) { return x.row(4) == "Please select your operation: 9"; }, kKeyDeadline, &s))
      << s.dump();
  ASSERT_TRUE(t.wait([](const Screen& x) { return x.cursor_row == 4 && x.cursor_col == 30; }, kKeyDeadline, &s))
      << s.dump();
  EXPECT_EQ(s.row(0), kMenuTitle);
  EXPECT_EQ(s.row(5), "1) A/D Calibration      2) D/A Calibration      3) Exit");
  EXPECT_TRUE(ExitsClean(t));
}

// ------------------------------------------------------------------ walks through the screens
struct Walk {
  // Becomes the end of the test's name, so it has to be unique in the list and made of letters,
  // digits or underscores, as GoogleTest requires.
  const char* name;
  uint32_t type;
  // One string may cross several screens: "102" opens the A/D procedure, picks source 0 and
  // presses Next, and only the screen reached last is checked.
  std::vector<std::pair<std::string, std::string>> steps;  // keys, text the next screen shows
  // Walks that end on a configure screen override this, because the first key there is taken as
  // the choice and a lone "3" would not exit.
  std::string exit_keys = "3";
};

class TaviroCalibWalk : public ::testing::TestWithParam<Walk> {};

// Runs one walk in a fresh session. The steps build on each other, each starting from the screen
// the previous one reached, so the first failure ends the test; the keys that follow would hit the
// wrong screen.
TEST_P(TaviroCalibWalk, BackNextAndExitFromTheLastScreen) {
  const Walk& w = GetParam();
  TmuxSession t(on(w.type));
  ASSERT_TRUE(t.wait_text(kMenuTitle)) << t.screen().dump();
  for (const auto& st : w.steps) ASSERT_TRUE(Step(t, st.first, st.second));
  EXPECT_TRUE(ExitsClean(t, w.exit_keys));
}

// The walks go back and forth on purpose: after Back, the same Next must reach the same screen
// again, and a procedure opened a second time must start from its first screen. The last step of a
// walk fixes the screen that Exit is tried from. Procedures differ by board: BOARD_TAVIRO_L and
// BOARD_BELVANE_L go straight to a calibration step, so their first "1" is not followed by a
// source digit.
INSTANTIATE_TEST_SUITE_P(
    Screens, TaviroCalibWalk,
    ::testing::Values(
        Walk{"TaviroAD",
             BOARD_TAVIRO,
             {{"1", "Lumetric: Taviro A/D Configure"},
              {"01", kMenuTitle},  // source 0, then Back
              {"102", "Step 1: Connect the D.C. Voltage Source with value of -4.9964V"},
              {"2", "Step 2: Connect the D.C. Voltage Source with value of 4.9988V"},
              {"1", "Step 1: Connect the D.C."},
              {"1", "Please select A/D source(0: DC, 1: D/A output):"},
              {"x2", "Step 1: Connect the D.C."},  // a non-digit source counts as 0
              {"1", "Lumetric: Taviro A/D Configure"},
              {"12", "Step1: Connect DA0 output to A/D Channel 0."},
              {"2", "Step2: Connect DA0 output"},
              {"2", "Step3: Connect DA1 output"},
              {"2", "Step 4: The A/D calibration is finished!."},
              {"1", "Step3: Connect DA1 output"},
              {"2", "Step 4: The A/D calibration is finished!."},
              {"2", kMenuTitle},
              {"1", "Lumetric: Taviro A/D Configure"}},
             "03"},
        Walk{"TaviroLStartsAtStepOne",
             BOARD_TAVIRO_L,
             {{"1", "Step 1: Connect the D.C. Voltage Source"},
              {"1", kMenuTitle},
              {"12", "Step 2: Connect the D.C."},
              {"2", "Step 3: Connect the D.C. Voltage Source with value of 1.22mV"}}},
        Walk{"TaviroDA",
             BOARD_TAVIRO_HG,
             {{"2", "Up/Down arrow key to change input item"},
              {"1", kMenuTitle},
              {"2", "Channel-1 Range : 0~5V"},
              {"2", "Adjust VR4 until the output voltage equals 4.9988V."},
              {"2", "Adjust VR5 until the output voltage equals 4.9988V."},
              {"1", "Adjust VR4 until"},
              {"1", "Channel-0 Range : 0~5V"},
              {"2", "Adjust VR4 until"},
              {"2", "Adjust VR5 until"},
              {"2", "Step 5: The D/A calibration is finished!."},
              {"1", "Adjust VR5 until"},
              {"2", "Step 5: The D/A calibration is finished!."},
              {"2", kMenuTitle},
              {"2", "Channel-0 Range"}}},
        Walk{"BelvaneAD",
             BOARD_BELVANE,
             {{"1", "Lumetric: Belvane A/D Configure"},
              {"02", "AI5 ---> Voltage:["},
              {"1", "Lumetric: Belvane A/D Configure"},  // starts again from the top
              {"12", "You need to calibrate DA0 before A/D calibration"},
              {"2", "Step 3: The A/D calibration is finished!."},
              {"1", "AI0 ---> Voltage:["},
              {"2", "Step 3: The A/D calibration is finished!."},
              {"2", kMenuTitle}}},
        Walk{"BelvaneLHasNoConfigureScreen",
             BOARD_BELVANE_L,
             {{"1", "AI5 ---> Voltage:["}, {"2", "Step 3: The A/D calibration is finished!."}, {"1", "AI3 --->"}}},
        Walk{"BelvaneDA",
             BOARD_BELVANE,
             {{"2", "Please select D/A reference source from above list:"},
              {"01", kMenuTitle},
              {"2", "[1] internal -10V"},
              {"12", "are using -10V internal reference."},
              {"1", "Lumetric: Belvane D/A Configure"},
              {"22", "are use external reference."},
              {"2", "The D/A calibration is finished!."},
              {"1", "are use external reference."},
              {"2", "The D/A calibration is finished!."},
              {"2", kMenuTitle},
              {"2", "Lumetric: Belvane D/A Configure"}},
             "13"},
        Walk{"CorvixAD",
             BOARD_CORVIX,
             {{"1", "Calibration for PGIA initial offset."},
              {"1", kMenuTitle},
              {"1", "Calibration for PGIA initial offset."},
              {"2", "Step 3: Continue to Read TP1"},
              {"2", "Calibration for bipolar offset."},
              {"2", "Calibration for full scale."},
              {"2", "Calibration for unipolar offset."},
              {"2", "Step 3: The A/D calibration is finished!."},
              {"1", "Calibration for unipolar offset."},
              {"1", "Calibration for full scale."},
              {"22", "Step 3: The A/D calibration is finished!."},
              {"2", kMenuTitle},
              {"1", "Calibration for PGIA initial offset."}}}),
    [](const ::testing::TestParamInfo<Walk>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------------ screen layout and live readings
TEST(TaviroCalibReading, RedrawsEachPeriodWithANewReading) {
  // channel 0 on +/-5 V: 2.5 V is code 3072, -2.5 V code 1024
  TmuxSession t(on(BOARD_TAVIRO, {"volt=0:2.5"}));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  // The keys open the A/D procedure, pick source 0 (DC) and press Next. The code follows from the
  // place in the range: (2.5 + 5) / 10 * 4096 = 3072.
  ASSERT_TRUE(Step(t, "102", "Decimal:[3072]"));
  Screen s = t.screen();
  EXPECT_EQ(s.row(0), "Lumetric: Taviro A/D Calibrating");
  // The first 16 characters are the whole voltage field with its brackets. The decimal field is
  // looked for separately, so the gap between the two is not fixed here.
  EXPECT_EQ(s.row(11).substr(0, 16), "Voltage:[2.5000]") << s.dump();
  EXPECT_NE(s.row(11).find(" Decimal:[3072]"), std::string::npos) << s.dump();
  EXPECT_EQ(s.row(14), "Please select your operation:");
  EXPECT_EQ(s.row(15).rfind("1) Back", 0), 0u) << s.dump();
  EXPECT_NE(s.row(15).find(" 2) Next"), std::string::npos);
  EXPECT_NE(s.row(15).find(" 3) Exit"), std::string::npos);

  // no key: the next redraw shows the new input
  ASSERT_TRUE(t.control("volt 0 -2.5"));
  // Now (-2.5 + 5) / 10 * 4096 = 1024. No key was sent, so only the periodic redraw can bring this
  // number up.
  ASSERT_TRUE(t.wait_text("Decimal:[1024]", kKeyDeadline, &s)) << s.dump();
  EXPECT_NE(s.row(11).find("Voltage:[-2.5000]"), std::string::npos) << s.dump();
  // Each redraw must also bring the cursor back behind the prompt, or the next key would be echoed
  // among the readings.
  EXPECT_EQ(s.cursor_row, 14);
  EXPECT_EQ(s.cursor_col, 30);
  EXPECT_TRUE(ExitsClean(t));
}

TEST(TaviroCalibReading, SelfTestStepThreeReadsChannelTwoDifferentialZeroToTenVolts) {
  // differential pair 2/3: V2 - V3 = 7.5 V on 0..10 V is code 3072
  TmuxSession t(on(BOARD_TAVIRO, {"volt=2:8.0", "volt=3:0.5"}));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  // Source 1 is the loop-back from the board's own D/A outputs, so these keys lead to other steps
  // than "102" does.
  ASSERT_TRUE(Step(t, "112", "Step1: Connect DA0 output"));
  // Clears the log while step 1 is up, so that what the menu and configure screens did before is
  // not searched. The two Next keys still pass through step 2.
  ASSERT_TRUE(t.control("clear"));
  ASSERT_TRUE(Step(t, "22", "Step3: Connect DA1 output"));
  // Differential reading is what makes this 3072, as 7.5 / 10 * 4096. Channel 2 read alone at 8.0
  // V would give about 3277.
  ASSERT_TRUE(t.wait_text("Decimal:[3072]")) << t.screen().dump();
  EXPECT_TRUE(t.screen().contains("Voltage:[7.5000]"));
  // Saves the log under a name of its own while the child is still running; the other tests read
  // "reglog" after Exit.
  ASSERT_TRUE(t.control("log step3"));
  std::vector<Reg> log = parse_reglog(t.file("step3"));
  // outputs 0xFFF and 1 for the loop-back, then channel 2 alone, differential and unipolar
  EXPECT_TRUE(HasWrites(log, {{'W', 2, 10, 0xFFF}})) << Dump(log);
  // Checked apart from the write to offset 10, so the test does not fix what happens between the
  // two outputs.
  EXPECT_TRUE(HasWrites(log, {{'W', 2, 12, 1}})) << Dump(log);
  EXPECT_TRUE(HasWrites(log, {{'W', 1, 4, 2}, {'W', 1, 5, 2}, {'W', 1, 2, 0x30}})) << Dump(log);
  // Begins like the sequence above but has 3 in the second write, so the same pair of writes
  // cannot satisfy both checks.
  EXPECT_TRUE(HasWrites(log, {{'W', 1, 4, 2}, {'W', 1, 5, 3}})) << Dump(log);
  EXPECT_TRUE(ExitsClean(t));
}

TEST(TaviroCalibReading, BelvaneShowsSixChannelsWithTheirRanges) {
  // AI0 on +/-10 V, AI2 on +/-5 V, AI5 on +/-0.625 V
  TmuxSession t(on(BOARD_BELVANE_L, {"volt=0:5.0", "volt=2:2.5", "volt=5:0.3125"}));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "1", "AI5 ---> Voltage:["));
  Screen s;
  // Channel n is shown on row 13 + n, so AI5 on row 18 means that the list stands at its final
  // place before single rows are read.
  ASSERT_TRUE(t.wait([](const Screen& x) { return x.row(18).find("AI5") == 0; }, kKeyDeadline, &s)) << s.dump();
  EXPECT_EQ(s.row(13).substr(0, 24), "AI0 ---> Voltage:[5.0000") << s.dump();
  // The three driven inputs sit at half of their positive range, so they share one code: (5 + 10)
  // / 20 * 4096 = 3072 = 0xc00 for AI0, and (0.3125 + 0.625) / 1.25 * 4096 gives the same for AI5.
  // A channel read with a wrong range would show another number.
  EXPECT_NE(s.row(13).find("Hexdecimal:[0xc00]"), std::string::npos) << s.dump();
  EXPECT_NE(s.row(15).find("Voltage:[2.5000]"), std::string::npos) << s.dump();
  EXPECT_NE(s.row(18).find("Hexdecimal:[0xc00]"), std::string::npos) << s.dump();
  EXPECT_EQ(s.row(20), "Please select your operation:");
  EXPECT_EQ(s.cursor_row, 20);

  // Exit comes before the log is read, so the child has ended and adds nothing more to it.
  EXPECT_TRUE(ExitsClean(t));
  std::vector<Reg> log = parse_reglog(t.file("reglog"));
  // the timer set-up for A/D, then the scan of channels 0 to 5 with its gain codes
  EXPECT_TRUE(HasWrites(log, {{'W', 1, 30, 0xB6}, {'W', 1, 28, 100}, {'W', 1, 28, 0},
                              {'W', 1, 30, 0x76}, {'W', 1, 26, 4}, {'W', 1, 26, 0},
                              {'W', 1, 30, 0x36}, {'W', 1, 24, 100}, {'W', 1, 24, 0},
                              {'W', 2, 6, 0}, {'W', 2, 8, 0}}))
      << Dump(log);
  // The gain code for each channel, indexed by channel: AI0 on +/-10 V takes 0, AI2 on +/-5 V
  // takes 1, AI5 on +/-0.625 V takes 4.
  const unsigned gains[6] = {0, 0, 1, 2, 3, 4};
  // Each channel is searched for on its own. The three writes must be adjacent, but the order of
  // the channels is not checked.
  for (unsigned c = 0; c < 6; c++)
    EXPECT_TRUE(HasWrites(log, {{'W', 1, 4, c}, {'W', 1, 5, c}, {'W', 1, 2, gains[c]}})) << "channel " << c;
}

TEST(TaviroCalibReading, CorvixUnipolarStepReadsChannelOne) {
  TmuxSession t(on(BOARD_CORVIX, {"volt=1:5.0"}));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "1", "Calibration for PGIA initial offset."));
  EXPECT_FALSE(t.screen().contains("Voltage:["));  // steps 0 and 1 are measured at TP1
  // Four Next keys: to the second TP1 screen, bipolar offset, full scale and then unipolar offset.
  ASSERT_TRUE(Step(t, "2222", "Calibration for unipolar offset."));
  // 5 V in the middle of 0..10 V gives 5 / 10 * 4096 = 2048. Channel 1 is the only input set by
  // this test.
  ASSERT_TRUE(t.wait_text("Decimal:[2048]")) << t.screen().dump();
  EXPECT_TRUE(ExitsClean(t));
  // The log covers the whole session, so the set-up of the earlier steps can be checked too,
  // although they show no voltage.
  std::vector<Reg> log = parse_reglog(t.file("reglog"));
  // step 1 programs +/-0.625 V on channel 0, step 4 0..10 V on channel 1
  EXPECT_TRUE(HasWrites(log, {{'W', 1, 4, 0}, {'W', 1, 5, 0}, {'W', 1, 2, 3}})) << Dump(log);
  // Gain codes belong to the board: +/-0.625 V is 3 here and 4 on the Belvane board, so a table
  // cannot be shared between the two.
  EXPECT_TRUE(HasWrites(log, {{'W', 1, 4, 1}, {'W', 1, 5, 1}, {'W', 1, 2, 0x10}})) << Dump(log);
}

// ------------------------------------------------------------------ the D/A range screen
TEST(TaviroCalibRange, ArrowKeysMoveOnceAndClampAtExternal) {
  TmuxSession t(on(BOARD_TAVIRO));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "2", "Channel-0 Range : 0~5V"));
  Screen s = t.screen();
  // The star marks the item that the left and right arrows change; up and down move it between the
  // channels.
  EXPECT_EQ(s.row(10), "[*]     Channel-0 Range : 0~5V") << s.dump();
  EXPECT_EQ(s.row(11), "[ ]     Channel-1 Range : 0~5V") << s.dump();
  EXPECT_EQ(s.row(15), "Please select your operation:");

  // The right arrow goes one range up per press, 0~5V, 0~10V, External. Waiting after each press
  // shows that one key moves one place and not two.
  ASSERT_TRUE(Step(t, "\033[C", "Channel-0 Range : 0~10V"));
  ASSERT_TRUE(Step(t, "\033[C", "Channel-0 Range : External"));
  // Sent without a wait because a clamped key changes nothing that could be waited for. Had the
  // list wrapped round, row 10 would show another range in the check below.
  t.keys("\033[C");
  ASSERT_TRUE(Step(t, "\033[B", "[*]     Channel-1 Range : 0~5V"));  // a later key shows the third was taken
  s = t.screen();
  EXPECT_EQ(s.row(10), "[ ]     Channel-0 Range : External") << s.dump();
  ASSERT_TRUE(Step(t, "\033[C", "Channel-1 Range : 0~10V"));
  ASSERT_TRUE(Step(t, "\033[A", "[*]     Channel-0 Range : External"));
  // The left arrow steps back from External to 0~10V, so the clamped press left no extra step to
  // undo.
  ASSERT_TRUE(Step(t, "\033[D", "Channel-0 Range : 0~10V"));
  ASSERT_TRUE(Step(t, "C", "Channel-0 Range : External"));  // the final letter alone acts too
  // Channel 1 keeps its own range while channel 0 is changed again.
  EXPECT_EQ(t.screen().row(11), "[ ]     Channel-1 Range : 0~10V");

  ASSERT_TRUE(Step(t, "2", "Notice: the DA0 is working as an external reference voltage."));
  // The target is full scale less one step: 10 * 4095 / 4096 = 9.9976 V. On 0~5V the same sum
  // gives the 4.9988 V of the walks.
  ASSERT_TRUE(Step(t, "2", "Adjust VR5 until the output voltage equals 9.9976V."));
  EXPECT_TRUE(ExitsClean(t));
  std::vector<Reg> log = parse_reglog(t.file("reglog"));
  // channel 0 external (bit 1), channel 1 internal 10 V (bit 2): reference byte 0x06
  EXPECT_TRUE(HasWrites(log, {{'W', 1, 14, 0x06}, {'W', 2, 10, 0xFFF}})) << Dump(log);
  // The same reference byte comes before either output is written, since it holds the bits of both
  // channels; a byte built for one channel alone would undo the choice for the other.
  EXPECT_TRUE(HasWrites(log, {{'W', 1, 14, 0x06}, {'W', 2, 12, 0xFFF}})) << Dump(log);
}

TEST(TaviroCalibRange, BelvaneReferenceChoiceSetsBothOutputs) {
  TmuxSession t(on(BOARD_BELVANE));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "2", "Please select D/A reference source from above list:"));
  Screen s = t.screen();
  EXPECT_EQ(s.cursor_row, 14);
  // This prompt has 51 characters, so with one blank behind it the cursor stands in column 52, not
  // in the 30 of the other menus.
  EXPECT_EQ(s.cursor_col, 52);
  // Choice 1 is the internal -10V reference, and 2 is Next. One choice serves both outputs, unlike
  // the range for each channel on the Taviro screen.
  ASSERT_TRUE(Step(t, "12", "are using -10V internal reference."));
  EXPECT_TRUE(ExitsClean(t));
  std::vector<Reg> log = parse_reglog(t.file("reglog"));
  // D/A timer set-up: the two word writes only; then both outputs at full scale, 10 V
  EXPECT_TRUE(HasWrites(log, {{'W', 2, 6, 0}, {'W', 2, 8, 0}, {'W', 1, 14, 0x05}, {'W', 2, 10, 0xFFF},
                              {'W', 1, 14, 0x05}, {'W', 2, 12, 0xFFF}}))
      << Dump(log);
  // That write opens the timer set-up for A/D. No A/D procedure was started in this session, so it
  // must not appear anywhere in the log.
  EXPECT_FALSE(HasWrites(log, {{'W', 1, 30, 0xB6}})) << Dump(log);
}

// ------------------------------------------------------------------ error boxes
struct BoxCase {
  const char* name;
  uint32_t type;
  // Decides whether the host supplies the message. With it the box shows "HOST-TEXT" and the code,
  // without it "Error code" and the code.
  bool host_text;
  std::string keys;
  std::string text;   // the box's middle line
  // The rules are not as wide as the text: in the cases below error 10 has 28 stars and error 27
  // has 26, with or without the host's text.
  int stars;          // width of its rules
  // Tells an error that returns to the configure screen from one that ends the whole procedure.
  std::string after;  // the screen that follows the box
  std::string exit_keys = "3";
};

class TaviroCalibBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(TaviroCalibBox, ShowsTheTextForThreeSecondsThenGoesOn) {
  const BoxCase& c = GetParam();
  ChildOptions o = on(c.type);
  o.host_text = c.host_text;
  TmuxSession t(o);
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  // The box has to be caught while it is up, so the screen is copied right after the text appears
  // and all of its rows are checked on that copy.
  ASSERT_TRUE(Step(t, c.keys, c.text));
  Screen s = t.screen();
  int r = s.find_row(c.text);
  // The rows above and below are read next, so the text must exist and cannot be on the top row.
  ASSERT_GT(r, 0);
  EXPECT_EQ(s.row(r), c.text) << s.dump();
  EXPECT_EQ(CountStars(s.row(r - 1)), c.stars) << s.dump();
  EXPECT_EQ(CountStars(s.row(r + 1)), c.stars) << s.dump();
  // No key is sent: the box has to go by itself. Both conditions are needed, because the following
  // screen counts only once the box is off it.
  ASSERT_TRUE(t.wait([&](const Screen& x) { return !x.contains(c.text) && x.contains(c.after); }, kBoxDeadline, &s))
      << s.dump();
  EXPECT_TRUE(ExitsClean(t, c.exit_keys));
}

// "152" picks source 5, which is refused with code 10: the Taviro board asks for the source again,
// while Belvane drops back to the main menu. Code 27 is the answer to the D/A choice on the two
// boards that are given "2".
INSTANTIATE_TEST_SUITE_P(
    Boxes, TaviroCalibBox,
    ::testing::Values(
        BoxCase{"SourceFiveOnTaviro", BOARD_TAVIRO, true, "152", "* HOST-TEXT 10 *", 28,
                "Lumetric: Taviro A/D Configure", "03"},
        BoxCase{"SourceFiveOnBelvaneEndsTheProcedure", BOARD_BELVANE, true, "152", "* HOST-TEXT 10 *", 28, kMenuTitle},
        BoxCase{"OutputsOnCorvix", BOARD_CORVIX, true, "2", "* HOST-TEXT 27 *", 26, kMenuTitle},
        BoxCase{"WithoutTheHostsText", BOARD_TAVIRO_L, false, "2", "* Error code 27 *", 26, kMenuTitle}),
    [](const ::testing::TestParamInfo<BoxCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------------ returns to the host
TEST(TaviroCalibReturn, UnknownDeviceTypeReturns24WhenAProcedureIsChosen) {
  // The menu comes up even for a type that no procedure knows; the type matters only once a
  // procedure is chosen, so the test needs the "1".
  TmuxSession t(on(0x1234));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  t.keys("1");
  Screen s;
  // The host prints this line after the utility has returned, so it shows that the process went on
  // instead of ending inside the utility.
  ASSERT_TRUE(t.wait_text("ALIVE", kKeyDeadline, &s)) << s.dump();
  EXPECT_EQ(t.wait_exit(), 64);
  // the screen is cleared; the resize handler is gone once the utility has returned, so the
  // stand-in host's SIGWINCH leaves its lines standing
  // (a clear pushes the screen into the history: a clear between the two lines would part them)
  s = t.history();
  int r = s.find_row("RET=24");
  // The next checks index rows from r, so a missing line has to stop the test here.
  ASSERT_GE(r, 0) << s.dump();
  EXPECT_EQ(s.row(r), "RET=24");
  EXPECT_EQ(s.row(r + 1), "ALIVE") << s.dump();
}

TEST(TaviroCalibReturn, MissingTerminfoPrintsTheMessageAndReturns101) {
  ChildOptions o = on(BOARD_TAVIRO);
  // A terminal name without a terminfo entry makes the screen set-up fail, so no menu is ever
  // drawn and the test waits for the host's line directly.
  o.term = "no-such-terminal";
  TmuxSession t(o);
  Screen s;
  ASSERT_TRUE(t.wait_text("ALIVE", kKeyDeadline, &s)) << s.dump();
  EXPECT_EQ(t.wait_exit(), 64);
  EXPECT_EQ(t.stty_after(), t.stty_before());
  // no line end after the message; the process lives on and its terminal is untouched
  s = t.history();
  int r = s.find_row("Lumetric: Please check");
  ASSERT_GE(r, 0) << s.dump();
  // The return code stands directly behind the message, because the host's output continues on the
  // same line.
  EXPECT_EQ(s.row(r), "Lumetric: Please check your system whether supporting terminfoRET=101") << s.dump();
  EXPECT_EQ(s.row(r + 1), "ALIVE") << s.dump();
}

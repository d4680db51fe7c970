// The drv_fennix calibration utility through its screens on the simulated boards: what the
// operator sees (rendered by tmux), what the board saw (register log, EEPROM words and stored
// coefficients written by the stand-in host at exit), the exit status and the terminal after Exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "harness.h"
#include "lumdevice.h"

using namespace calibtest;

namespace {

ChildOptions on(const std::string& board, std::vector<std::string> args = {}) {
  ChildOptions o;
  o.board = board;
  o.plugin = "drv_fennix";
  o.child = FENNIX_CHILD;
  o.args = std::move(args);
  return o;
}

::testing::AssertionResult Step(const TmuxSession& t, const std::string& keys, const std::string& expect,
                                double seconds = kKeyDeadline) {
  // Sends the keys and waits for the text to appear. Text that is already on the screen satisfies
  // the wait, so a key expected to change nothing is proved by the step after it.
  t.keys(keys);
  Screen s;
  if (t.wait_text(expect, seconds, &s)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "after keys \"" << keys << "\" the screen never showed \"" << expect
                                       << "\"\n" << s.dump();
}

::testing::AssertionResult ExitsClean(const TmuxSession& t, const std::string& keys = "3") {
  // The default key 3 is Exit on the step screens; the top menu has Exit on 2, so callers there
  // pass "2".
  t.keys(keys);
  int st = t.wait_exit();
  // Status 0 means the utility ended the process itself. Had it returned to the host, the status
  // would be 64.
  if (st != 0) return ::testing::AssertionFailure() << "exit status " << st << "\n" << t.screen().dump();
  // An empty earlier setting means there is nothing to compare with, so it counts as a failure and
  // not as a match.
  if (t.stty_before().empty() || t.stty_after() != t.stty_before())
    return ::testing::AssertionFailure() << "terminal before: " << t.stty_before() << " after: " << t.stty_after();
  return ::testing::AssertionSuccess();
}

// index of the first occurrence of `seq` among the writes at or after `from`, or -1
long FindWrites(const std::vector<Reg>& w, const std::vector<Reg>& seq, size_t from = 0) {
  // The sequence must be contiguous, with width, offset and value all equal. Adding seq.size() on
  // the left, and not subtracting it on the right, keeps the unsigned comparison correct when the
  // log is shorter than the sequence. The returned index can serve as the next `from`, which is
  // how the tests prove order.
  for (size_t i = from; i + seq.size() <= w.size(); i++) {
    size_t k = 0;
    while (k < seq.size() && w[i + k].width == seq[k].width && w[i + k].offset == seq[k].offset &&
           w[i + k].value == seq[k].value)
      k++;
    if (k == seq.size()) return long(i);
  }
  return -1;
}

// Reads numbers across any white space, so a file with several columns becomes one flat list.
// Reading stops at the first token that is not a number.
std::vector<unsigned> Lines(const std::string& text) {
  std::vector<unsigned> v;
  std::istringstream in(text);
  unsigned x;
  while (in >> x) v.push_back(x);
  return v;
}

// These titles differ from those of the calibration screens, so waiting for one also shows that
// the utility has come back to its top menu.
const char kFennixMenu[] = "Lumetric: Fennix 4-CH Calibration Utility";
const char kIvaroMenu[] = "Lumetric: Ivaro Calibration Utility";
const char kHestrelMenu[] = "Lumetric: Hestrel Calibration Utility";

}  // namespace

// ------------------------------------------------------------------ the top menu
TEST(FennixCalibMenu, TitleByBoardPromptAndExit) {
  for (const auto& [board, title] : {std::pair{"fennix", kFennixMenu}, std::pair{"ivaro", kIvaroMenu},
                                     std::pair{"hestrel", kHestrelMenu}}) {
    SCOPED_TRACE(board);
    TmuxSession t(on(board));
    Screen s;
    // The prompt is on row 4 and the choices on row 5. Waiting for both the cursor and a filled
    // row 5 avoids checking a half-drawn screen.
    ASSERT_TRUE(t.wait([](const Screen& x) { return x.cursor_row == 4 && !x.row(5).empty(); }, kKeyDeadline, &s))
        << s.dump();
    EXPECT_EQ(s.row(0), title);
    EXPECT_EQ(s.row(1), std::string(40, '='));
    EXPECT_EQ(s.row(4), "Please select your operation:");
    EXPECT_EQ(s.row(5), "1) Start Calibration    2) Exit");
    // The prompt has 29 characters and one blank follows it, which puts the cursor in column 30.
    EXPECT_EQ(s.cursor_col, 30);
    EXPECT_TRUE(ExitsClean(t, "2"));
  }
}

TEST(FennixCalibMenu, BoardWithoutProcedureLeavesTheTerminalAlone) {
  RawPty p(on("sarnel"));
  struct termios before;
  ASSERT_TRUE(p.termios(&before));
  // The host prints RET= after the utility has returned, so the terminal settings read below are
  // those it left behind.
  ASSERT_NE(p.wait_for("RET=24"), std::string::npos) << p.out();
  EXPECT_EQ(p.out().find("\033[?25l"), std::string::npos);  // the cursor was never hidden
  struct termios after;
  ASSERT_TRUE(p.termios(&after));
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
  // 64 is the host's own final status: without a procedure for the board the utility returns to
  // its caller instead of ending the process.
  EXPECT_EQ(p.wait_exit(), 64);
}

TEST(FennixCalibMenu, TerminalWithoutTerminfoAnswers101) {
  ChildOptions o = on("fennix");
  o.term = "no-such-terminal";
  RawPty p(o);
  ASSERT_NE(p.wait_for("RET=101"), std::string::npos) << p.out();
  // The message ends without a newline, so the host's RET=101 follows it on the same line.
  EXPECT_NE(p.out().find("Lumetric: Please check your system whether supporting terminfoRET=101"), std::string::npos);
}

// ------------------------------------------------------------------ Fennix: potentiometers
TEST(FennixCalib, StepsDriveAllFourChannelsByTheLastKey) {
  // The last arrow key is state shared by the steps: entering a step applies it at once, without a
  // new key press. The screen texts check this first, then the register log.
  TmuxSession t(on("fennix"));
  ASSERT_TRUE(t.wait_text(kFennixMenu));
  ASSERT_TRUE(Step(t, "1", "AD Bipolar Offset Calibration......"));
  Screen s = t.screen();
  EXPECT_EQ(s.row(0), "Lumetric: Fennix 4-CH D/A Calibrating");
  EXPECT_EQ(s.row(5), "1) Connect a multimeter to CH0");
  EXPECT_EQ(s.row(16), "Please select your operation:");
  ASSERT_TRUE(Step(t, "\033[A", "AD Bipolar Offset Calibration......5V"));
  ASSERT_TRUE(Step(t, "\033[B", "AD Bipolar Offset Calibration......0V"));
  ASSERT_TRUE(Step(t, "\033[A", "AD Bipolar Offset Calibration......5V"));
  ASSERT_TRUE(Step(t, "2", "AD Unipolar Offset Calibration......5V"));  // the key is kept
  ASSERT_TRUE(Step(t, "2", "AD Current Sink Calibration......20mA"));
  ASSERT_TRUE(t.wait_text("1) Connect a current-meter to CH0"));
  // The Down key arrives as ESC [ B, and its final letter alone has the same effect.
  ASSERT_TRUE(Step(t, "B", "AD Current Sink Calibration......0/4mA"));  // a plain letter acts too
  ASSERT_TRUE(Step(t, "2", "Step 5: The D/A calibration is finished!."));
  ASSERT_TRUE(Step(t, "1", "AD Current Sink Calibration......0/4mA"));
  ASSERT_TRUE(Step(t, "2", "Step 5: The D/A calibration is finished!."));
  ASSERT_TRUE(Step(t, "2", kFennixMenu));
  ASSERT_TRUE(Step(t, "1", "AD Bipolar Offset Calibration......0V"));  // the key (Down) is kept across runs
  ASSERT_TRUE(Step(t, "1", kFennixMenu));                                  // Back from the first step
  ASSERT_TRUE(ExitsClean(t, "2"));

  // The host writes its report files while it exits, so the log can be read only after ExitsClean
  // has seen the process end.
  const std::vector<Reg> w = writes(parse_reglog(t.file("reglog")));
  // step 3 entered: range 0xAA, sync off, full scale on the four channels before any key
  long at = FindWrites(w, {{'W', 1, 8, 0xAA}, {'W', 1, 15, 0}, {'W', 2, 0, 0xFFFF}, {'W', 2, 2, 0xFFFF},
                           {'W', 2, 4, 0xFFFF}, {'W', 2, 6, 0xFFFF}});
  // A miss gives -1, which would turn into a huge start index in the next search, so the test has
  // to stop here.
  ASSERT_GE(at, 0);
  // Down on step 3: 0x0800 everywhere
  EXPECT_GE(FindWrites(w, {{'W', 2, 0, 0x800}, {'W', 2, 2, 0x800}, {'W', 2, 4, 0x800}, {'W', 2, 6, 0x800}}, at), 0);
  // step 4: range 0, then (key Up kept) full scale again; step 5: byte writes of 0
  long s4 = FindWrites(w, {{'W', 1, 8, 0}, {'W', 1, 15, 0}, {'W', 2, 0, 0xFFFF}}, at);
  ASSERT_GE(s4, 0);
  long s5 = FindWrites(w, {{'W', 1, 8, 0}, {'W', 1, 15, 0}, {'W', 1, 0, 0}, {'W', 1, 2, 0}, {'W', 1, 4, 0},
                           {'W', 1, 6, 0}}, s4);
  ASSERT_GE(s5, 0);
  // Back from the finish screen enters step 4 again with Down still kept, so word writes of 0 must
  // follow the byte writes of step 5.
  EXPECT_GE(FindWrites(w, {{'W', 2, 0, 0}, {'W', 2, 2, 0}, {'W', 2, 4, 0}, {'W', 2, 6, 0}}, s5), 0);
}

TEST(FennixCalib, ExitFromAStepAndFromTheFinishScreen) {
  // "1" stops at the first step, while "1222" goes on through the unipolar and current steps to
  // the finish screen.
  for (const std::string& keys : {std::string("1"), std::string("1222")}) {
    TmuxSession t(on("fennix"));
    ASSERT_TRUE(t.wait_text(kFennixMenu));
    t.keys(keys);
    ASSERT_TRUE(t.wait_text(keys.size() == 1 ? "AD Bipolar" : "Step 5: The D/A calibration is finished!."));
    EXPECT_TRUE(ExitsClean(t, "3"));
  }
}

// ------------------------------------------------------------------ Ivaro: manual, into the EEPROM
TEST(IvaroCalib, AdjustZeroAndSpanWithinLimitsAndStoreThem) {
  // channel 9 (address 11), range 1 (0-20 mA): zero word 6*11+2 = 68, span word 69
  TmuxSession t(on("ivaro", {"word=68:8192", "word=69:16383"}));
  ASSERT_TRUE(t.wait_text(kIvaroMenu));
  ASSERT_TRUE(Step(t, "1", "[*]         Channel : 0"));
  EXPECT_TRUE(t.screen().contains("2. Connect the Meter (switch to Voltage) ."));
  ASSERT_TRUE(Step(t, "\033[C", "Channel : 1"));
  // One confirmed step to channel 1 and eight unconfirmed ones make 9; the wait below lets the
  // screen catch up with the queued keys.
  for (int i = 0; i < 8; ++i) t.keys("\033[C");
  ASSERT_TRUE(t.wait_text("Channel : 9"));
  // Down moves the marker from the channel line to the range line, so the next Right changes the
  // range and leaves the channel at 9.
  ASSERT_TRUE(Step(t, "\033[B", "[*]           Range : -10 ~ +10V"));
  ASSERT_TRUE(Step(t, "\033[C", "Range : 0 ~ 20mA"));
  EXPECT_TRUE(t.screen().contains("2. Connect the Meter (switch to Current) ."));
  ASSERT_TRUE(Step(t, "2", "Calibration DATA: 8192 [Adjust Value (8192 ~ 16383)]"));
  EXPECT_TRUE(t.screen().contains("4mA - 0.016mA <=  Value on the meter  <= 4mA + 0.016mA"));
  EXPECT_TRUE(t.screen().contains(" Output Value:  4 mA"));
  ASSERT_TRUE(Step(t, "\033[B", "Calibration DATA: 8192 ["));  // the current floor holds
  // This also proves the floor: had the Down before it reached 8191, Up would now show 8192.
  ASSERT_TRUE(Step(t, "\033[A", "Calibration DATA: 8193 ["));
  ASSERT_TRUE(Step(t, "\033[A", "Calibration DATA: 8194 ["));
  ASSERT_TRUE(Step(t, "2", "Calibration DATA: 16383 [Adjust Value (8192 ~ 16383)]"));
  EXPECT_TRUE(t.screen().contains(" Adjust SPAN && Check AO "));
  ASSERT_TRUE(Step(t, "\033[A", "Calibration DATA: 16383 ["));  // the top holds
  // In the same way, a value that had passed the top to 16384 would now show 16383.
  ASSERT_TRUE(Step(t, "\033[B", "Calibration DATA: 16382 ["));
  ASSERT_TRUE(Step(t, "2", "Step 4: The D/A calibration is finished!."));
  EXPECT_TRUE(t.screen().contains("    Channel: 9"));
  ASSERT_TRUE(Step(t, "1", "Calibration DATA: 16382 ["));  // Back keeps the adjusted value
  ASSERT_TRUE(Step(t, "2", "Step 4: The D/A calibration is finished!."));
  ASSERT_TRUE(Step(t, "2", kIvaroMenu));
  ASSERT_TRUE(ExitsClean(t, "2"));

  const std::vector<unsigned> words = Lines(t.file("eeprom"));
  ASSERT_EQ(words.size(), 256u);
  // Two Ups from 8192 give 8194, and one Down from 16383 gives 16382. The ignored keys at the
  // limits leave no trace in the stored words.
  EXPECT_EQ(words[68], 8194u);
  EXPECT_EQ(words[69], 16382u);
  // the converter saw each adjustment in its zero register: group 1 member 1, select 10
  const std::vector<Reg> w = writes(parse_reglog(t.file("reglog")));
  // 8193 is 0x2001, so the word is 0x21A001. It is an intermediate value, not the stored 8194,
  // which shows that a key press reaches the converter at once and does not wait for Finish.
  EXPECT_GE(FindWrites(w, {{'W', 4, 0, 0x210000u | 0x8000u | 8193u}}), 0);
  // The span word sets 0x4000 in place of 0x8000. The largest adjustment, 16383 or 0x3FFF, stays
  // below both bits, so a value cannot disturb them.
  EXPECT_GE(FindWrites(w, {{'W', 4, 0, 0x210000u | 0x4000u | 16382u}}), 0);
}

TEST(IvaroCalib, VoltageFloorAndAWriteThatDoesNotVerify) {
  TmuxSession t(on("ivaro", {"word=0:0", "word=1:16383", "protect"}));
  ASSERT_TRUE(t.wait_text(kIvaroMenu));
  // Channel 0 with the voltage range uses words 0 and 1. Here the lower limit is 0, where the
  // current range stops at 8192.
  ASSERT_TRUE(Step(t, "12", "Calibration DATA: 0 [Adjust Value (0 ~ 16383)]"));
  EXPECT_TRUE(t.screen().contains(" Output Value: -10 V"));
  ASSERT_TRUE(Step(t, "\033[B", "Calibration DATA: 0 ["));
  ASSERT_TRUE(Step(t, "\033[A", "Calibration DATA: 1 ["));
  ASSERT_TRUE(Step(t, "22", "Step 4: The D/A calibration is finished!."));
  // Finish is the point where the words are stored. When the write does not verify, the message
  // appears and the finish screen stays, so the operator can still go back or exit.
  ASSERT_TRUE(Step(t, "2", "Lumetric: Writing EEPROM failed"));
  EXPECT_TRUE(t.screen().contains("Step 4: The D/A calibration is finished!."));
  ASSERT_TRUE(ExitsClean(t, "3"));
  // The adjusted value was 1, so a 0 here shows that the protected word kept its old content.
  EXPECT_EQ(Lines(t.file("eeprom")).at(0), 0u);
}

// ------------------------------------------------------------------ Hestrel: automatic
namespace {

struct Nv {
  unsigned offset = 0, gain = 0;
};
// The file has four numbers per row: channel, range, offset, gain. A missing row gives zeros,
// which differ from the untouched trim of 128, so a lost file is not taken for an unchanged board.
Nv Stored(const std::string& nv, unsigned ch, unsigned range) {
  std::vector<unsigned> v = Lines(nv);
  for (size_t i = 0; i + 3 < v.size(); i += 4)
    if (v[i] == ch && v[i + 1] == range) return {v[i + 2], v[i + 3]};
  return {};
}

}  // namespace

TEST(HestrelCalib, ConvergesStoresTheTrimsAndZeroesTheOutput) {
  // channel 2: +10 mV offset, +0.1 % gain error
  TmuxSession t(on("hestrel", {"nolog", "err=2:0.010:0.001"}));
  ASSERT_TRUE(t.wait_text(kHestrelMenu));
  ASSERT_TRUE(Step(t, "1", "[*] - CH0 :"));
  Screen s = t.screen();
  EXPECT_EQ(s.row(0), "Lumetric: Hestrel D/A Calibrating");
  EXPECT_EQ(s.row(34), "Please select your operation:");
  ASSERT_TRUE(Step(t, "\033[B\033[B", "[*] - CH2 :"));
  t.keys("2");
  ASSERT_TRUE(t.wait_text("Calibration finished. Please check the status of each channel for result.", 120, &s))
      << s.dump();
  // A run on a single channel reports on row 21 whatever its number; a run on all channels uses
  // rows 21 to 28.
  EXPECT_NE(s.row(21).find("Status: PASS"), std::string::npos) << s.dump();
  EXPECT_NE(s.row(21).find("Offset: "), std::string::npos);
  ASSERT_TRUE(Step(t, "2", "Step 5: The D/A calibration is finished!."));  // the run has ended
  ASSERT_TRUE(Step(t, "2", kHestrelMenu));
  ASSERT_TRUE(ExitsClean(t, "2"));

  const Nv nv = Stored(t.file("nv"), 2, 0);
  // offset trim 2 mV/step: 128 + 5; gain trim 8e-5/step: 128 + 12.5; one ADC step (5.9 mV) spans
  // three offset and seven gain steps, and the walks come from below
  EXPECT_NEAR(double(nv.offset), 133.0, 3.0);
  // The ideal trim is 140.5, but a walk from below can stop up to seven steps early, at about
  // 133.5. A centre of 137 with a tolerance of 4 accepts 133 to 141.
  EXPECT_NEAR(double(nv.gain), 137.0, 4.0);
  EXPECT_EQ(Stored(t.file("nv"), 3, 0).offset, 128u);  // other channels untouched
  // the channel is left at 0x8000 with the stored trims: within one ADC step of 0 V
  std::istringstream out(t.file("outputs"));
  unsigned code = 0;
  double volts = 1;
  // The file has one line per channel, so three reads leave the values of channel 2. The starting
  // values 0 and 1 would fail both checks if the file were empty.
  for (int i = 0; i <= 2; ++i) out >> code >> volts;
  EXPECT_EQ(code, 0x8000u);
  EXPECT_NEAR(volts, 0.0, 24.0 / 4096);
}

TEST(HestrelCalib, BurnInThatNeverAgreesEndsAfterSeventeenRoundsWithAverages) {
  // The drift lasts 100 rounds, far beyond the limit of 17, so agreement cannot end the burn-in.
  // The run must go on with averages and still pass.
  TmuxSession t(on("hestrel", {"nolog", "drift=100", "err=4:0.004:0"}));
  ASSERT_TRUE(t.wait_text(kHestrelMenu));
  ASSERT_TRUE(Step(t, "1", "[*] - CH0 :"));
  ASSERT_TRUE(Step(t, "\033[B\033[B\033[B\033[B", "[*] - CH4 :"));
  t.keys("2");
  Screen s;
  ASSERT_TRUE(t.wait_text("Calibration finished. Please check the status", 60, &s)) << s.dump();
  EXPECT_NE(s.row(21).find("Status: PASS"), std::string::npos) << s.dump();
  ASSERT_TRUE(ExitsClean(t, "3"));
  // 17 rounds of eight channels times three references of 130 conversions, then the searches
  const std::vector<unsigned> n = Lines(t.file("conversions"));
  ASSERT_EQ(n.size(), 1u);
  // Seventeen rounds make 17 * 8 * 3 * 130 = 53040 conversions, the least the run can need before
  // its searches begin.
  EXPECT_GE(n[0], 17u * 8 * 3 * 130);
  // The bound is 56160 + 200000 = 256160, which leaves room for the searches. Waiting out all 100
  // drifting rounds would take 312000 conversions and fail here.
  EXPECT_LT(n[0], 18u * 8 * 3 * 130 + 200000);
  EXPECT_NE(Stored(t.file("nv"), 4, 0).offset, 128u);
}

TEST(HestrelCalib, UnreachableTargetFailsTheChannelAndStoresNothing) {
  TmuxSession t(on("hestrel", {"nolog", "err=0:0.5:0"}));  // 500 mV: beyond the offset trim
  ASSERT_TRUE(t.wait_text(kHestrelMenu));
  ASSERT_TRUE(Step(t, "1", "[*] - CH0 :"));
  // At 2 mV a step, 500 mV would need about 250 steps away from the middle value 128, so the
  // search must give up.
  t.keys("2");
  Screen s;
  ASSERT_TRUE(t.wait_text("Status: FAIL", 60, &s)) << s.dump();
  EXPECT_FALSE(s.contains("Status: PASS"));
  EXPECT_FALSE(s.contains("Writing EEPROM"));
  ASSERT_TRUE(ExitsClean(t, "3"));
  // Both trims still hold 128, so the failed search left none of its trial values in the stored
  // coefficients.
  EXPECT_EQ(Stored(t.file("nv"), 0, 0).offset, 128u);
  EXPECT_EQ(Stored(t.file("nv"), 0, 0).gain, 128u);
}

TEST(HestrelCalib, StopFlagEndsTheRunWithNothingStored) {
  // One burn-in round takes 8 * 3 * 130 = 3120 conversions, so a flag set at the 4000th arrives
  // after the first round, with the run well under way.
  TmuxSession t(on("hestrel", {"nolog", "err=1:0.02:0", "stop=4000"}));
  ASSERT_TRUE(t.wait_text(kHestrelMenu));
  ASSERT_TRUE(Step(t, "1", "[*] - CH0 :"));
  ASSERT_TRUE(Step(t, "\033[B", "[*] - CH1 :"));
  // the run passes its progress texts on the virtual clock; once it has ended (the flag set),
  // Next leads to the finish screen
  t.keys("2");
  Screen s;
  ASSERT_TRUE(t.wait_text("Calibrat", 60, &s)) << s.dump();
  ASSERT_TRUE(Step(t, "2", "Step 5: The D/A calibration is finished!.", 60));
  ASSERT_TRUE(ExitsClean(t, "3"));
  // Correcting 20 mV would move the trim by about ten steps, so 128 shows that the stopped run
  // stored nothing.
  EXPECT_EQ(Stored(t.file("nv"), 1, 0).offset, 128u);
}

TEST(HestrelCalib, AllChannelsInOrderOneLinePerChannel) {
  TmuxSession t(on("hestrel", {"nolog", "err=0:0.004:0", "err=7:-0.006:0.0005"}));
  ASSERT_TRUE(t.wait_text(kHestrelMenu));
  ASSERT_TRUE(Step(t, "1", "[*] - CH0 :"));
  ASSERT_TRUE(Step(t, "\033[A", "[*] - ALL :"));  // Up from the first line wraps to ALL
  t.keys("2");
  Screen s;
  // Row 28 belongs to channel 7, the last one. Its PASS means the rows above are final, so one
  // screen is enough for all the checks.
  ASSERT_TRUE(t.wait(
      [](const Screen& x) { return x.row(28).find("Status: PASS") != std::string::npos; }, 120, &s))
      << s.dump();
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(s.row(21 + c).find("Channel " + std::to_string(c) + "      Offset: "), 10u) << s.dump();
    EXPECT_NE(s.row(21 + c).find("Status: PASS"), std::string::npos) << s.dump();
  }
  ASSERT_TRUE(ExitsClean(t, "3"));
  // Zero is what Stored returns for a missing row, so this checks that the file has a row for each
  // channel.
  for (unsigned c = 0; c < 8; ++c) EXPECT_NE(Stored(t.file("nv"), c, 0).offset, 0u);
  // At 2 mV a step, -6 mV asks for about three steps down, near 125.
  EXPECT_LT(Stored(t.file("nv"), 7, 0).offset, 128u);  // a negative offset error: a lower trim
}

// ------------------------------------------------------------------ Exit from every level
struct ExitCase {
  // Becomes the suffix of the test name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  const char* board;
  std::string keys;     // from the top menu
  const char* screen;   // shown before Exit
};

class CalibExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(CalibExit, EndsTheProcessWithTheTerminalRestored) {
  const ExitCase& c = GetParam();
  TmuxSession t(on(c.board));
  // This part of the title is common to the three boards' menus, so one wait serves every case.
  ASSERT_TRUE(t.wait_text("Calibration Utility"));
  t.keys(c.keys);
  Screen s;
  // The level's own text must be visible before Exit is sent; otherwise the key could be taken by
  // an earlier screen.
  ASSERT_TRUE(t.wait_text(c.screen, kKeyDeadline, &s)) << s.dump();
  EXPECT_TRUE(ExitsClean(t, "3"));
}

// The keys go one level deeper from case to case, for example "1", "12", "122" and "1222" on the
// Ivaro. "121" instead goes back a level, so Exit is also tried on a screen reached by Back.
INSTANTIATE_TEST_SUITE_P(
    Levels, CalibExit,
    ::testing::Values(ExitCase{"fennix_unipolar", "fennix", "12", "AD Unipolar Offset Calibration"},
                      ExitCase{"fennix_current", "fennix", "122", "AD Current Sink Calibration"},
                      ExitCase{"ivaro_select", "ivaro", "1", "Channel : 0"},
                      ExitCase{"ivaro_zero", "ivaro", "12", "Adjust OFFSET && Check AO"},
                      ExitCase{"ivaro_span", "ivaro", "122", "Adjust SPAN && Check AO"},
                      ExitCase{"ivaro_finish", "ivaro", "1222", "2) Finish"},
                      ExitCase{"ivaro_back_to_select", "ivaro", "121", "Channel : 0"},
                      ExitCase{"hestrel_select", "hestrel", "1", "[*] - CH0 :"}),
    [](const ::testing::TestParamInfo<ExitCase>& p) { return p.param.name; });

// The Dravel calibration utility, driven through its screens on the simulated board (virtual
// clock): the menu, converging automatic A/D and D/A runs with the trims they find, a trim
// that cannot reach its window, a board that never converts, both manual procedures at their
// limits, Exit from every level and a resize during a run.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

using namespace calibtest;

namespace {

constexpr double kRunDeadline = 120.0;  // a whole automatic run on a loaded machine

ChildOptions dravel(std::vector<std::string> extra, bool log = false) {
  ChildOptions o;
  o.plugin = "drv_dravel";
  o.board = "dravel";
  o.args = {"vclock"};
  if (!log) o.args.push_back("nolog");
  o.args.insert(o.args.end(), extra.begin(), extra.end());
  return o;
}

// The A/D errors of these runs: the trims that correct them lie low in their span (short
// searches) and apart from each other; the gain error is on the other side of mid-scale, so
// the unipolar step of the first cycle finds another value than the later cycles.
const std::vector<std::string> kAdErrors = {"dtrim=2:20", "dtrim=0:30", "dtrim=1:20", "dtrim=3:140"};
const std::map<unsigned, int> kAdCentres = {{2, 20}, {0, 30}, {1, 20}, {3, 140}};
// ... and those of both outputs (trims 4-11)
const std::vector<std::string> kDaErrors = {"dtrim=4:30", "dtrim=5:25", "dtrim=6:40", "dtrim=7:35",
                                            "dtrim=8:22", "dtrim=9:28", "dtrim=10:33", "dtrim=11:26"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What the board held at exit: "trim <n>", "ao_control", "ao_code <c>".
struct Board {
  int trim[12] = {};
  unsigned ao_control = 0;
  unsigned ao_code[2] = {};
};
Board Left(const TmuxSession& t) {
  Board b;
  std::istringstream in(t.file("dravel"));
  std::string word;
  while (in >> word) {
    unsigned n = 0;
    if (word == "trim") {
      in >> n;
      in >> b.trim[n % 12];
    } else if (word == "ao_control") {
      in >> b.ao_control;
    } else if (word == "ao_code") {
      in >> n;
      in >> b.ao_code[n % 2];
    } else {
      std::string rest;
      std::getline(in, rest);
    }
  }
  return b;
}

// "AD Step<k>: Trim[<t>] ..." -> t
int TrimShown(const std::string& row) {
  const size_t p = row.find("Trim[");
  return p == std::string::npos ? -1 : std::atoi(row.c_str() + p + 5);
}
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

#define EXPECT_KEY(t, keys, text)                      \
  do {                                                 \
    std::string why_;                                  \
    ASSERT_TRUE(key_then_text(t, keys, text, &why_)) << why_; \
  } while (0)
#define EXPECT_EXIT_CLEAN(t, keys)                     \
  do {                                                 \
    std::string why_;                                  \
    EXPECT_TRUE(key_exits_clean(t, keys, &why_)) << why_; \
  } while (0)

bool HasWrite(const std::vector<Reg>& w, unsigned width, unsigned offset, unsigned value) {
  for (const Reg& r : w)
    if (r.width == width && r.offset == offset && r.value == value) return true;
  return false;
}
std::vector<unsigned> TrimWrites(const std::vector<Reg>& w) {
  std::vector<unsigned> out;
  for (const Reg& r : w)
    if (r.offset == 0x12) out.push_back(r.value);
  return out;
}

const char kMenuTitle[] = "Lumetric: Dravel Calibration Utility";

}  // namespace

TEST(DravelCalibMenu, DrawsFiveItemsIgnoresOtherKeysAndExits) {
  TmuxSession t(dravel({}));
  Screen s;
  ASSERT_TRUE(t.wait_text("5) Exit", kKeyDeadline, &s)) << s.dump();
  EXPECT_EQ(s.row(0), kMenuTitle);
  EXPECT_EQ(s.row(1), std::string(40, '='));
  EXPECT_EQ(s.row(4), "Please select your operation:");
  EXPECT_EQ(s.row(5), "1) A/D Auto Calibration");
  EXPECT_EQ(s.row(6), "2) A/D Manual Calibration");
  EXPECT_EQ(s.row(7), "3) D/A Auto Calibration");
  EXPECT_EQ(s.row(8), "4) D/A Manual Calibration");
  EXPECT_EQ(s.row(9), "5) Exit");
  EXPECT_EQ(s.cursor_row, 4);
  EXPECT_EQ(s.cursor_col, 30);
  t.keys("9 x");
  EXPECT_KEY(t, "1", "Adjust VR1");  // the other keys did nothing: "1" still opens the A/D run
  s = t.screen();
  EXPECT_EQ(s.row(0), "Lumetric: Dravel A/D Calibrating");
  EXPECT_EQ(s.row(10), "Please select your operation:");
  EXPECT_EQ(s.cursor_row, 10);
  EXPECT_EQ(s.cursor_col, 30);
  EXPECT_KEY(t, "1", "5) Exit");  // Back: the menu
  EXPECT_FALSE(t.screen().contains("Adjust VR1"));
  EXPECT_EXIT_CLEAN(t, "5");
}

// Exit ("3") from each screen below the menu ends the process with the terminal restored.
struct ExitCase {
  const char* name;
  const char* keys;    // from the menu to the screen
  const char* shows;   // what that screen shows
};
class DravelCalibExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(DravelCalibExit, FromTheScreen) {
  TmuxSession t(dravel({}));
  ASSERT_TRUE(t.wait_text("5) Exit"));
  EXPECT_KEY(t, GetParam().keys, GetParam().shows);
  EXPECT_EXIT_CLEAN(t, "3");
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DravelCalibExit,
    ::testing::Values(ExitCase{"AdAutoInstructions", "1", "Adjust VR1"},
                      ExitCase{"AdManualInstructions", "2", "Adjust VR1"},
                      ExitCase{"AdManualItems", "22", "Unipolar Offset"},
                      ExitCase{"AdManualFinished", "222", "The A/D calibration is finished!"},
                      ExitCase{"DaManualItems", "4", "ExtVol"},
                      ExitCase{"DaManualFinished", "42", "The D/A calibration is finished!"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(DravelCalibAdAuto, ConvergesEveryStepAndKeepsTheTrimsOfEachStep) {
  TmuxSession t(dravel(kAdErrors));
  ASSERT_TRUE(t.wait_text("5) Exit"));
  EXPECT_KEY(t, "1", "Adjust VR1");
  EXPECT_KEY(t, "2", "please be patiently");
  t.resize(150, 40);  // during the run: the screen is cleared, the closing prompt draws it again
  Screen s;
  ASSERT_TRUE(t.wait_text("The A/D calibration has been finished!", kRunDeadline, &s)) << s.dump();
  ASSERT_TRUE(t.wait([](const Screen& x) { return x.row(0) == "Lumetric: Dravel A/D Calibrating"; },
                     kKeyDeadline, &s))
      << s.dump();
  EXPECT_EQ(s.row(2), "Before you start the calibration procedure, please adjust the reference voltage on board first.");
  EXPECT_EQ(s.row(3), "It will take a long time, please be patiently...");
  EXPECT_EQ(s.row(6), "Step1. Adjust PGA offset voltage...");
  EXPECT_EQ(s.row(7), "Step2. Adjust Bipolar offset voltage...");
  EXPECT_EQ(s.row(8), "Step3. Adjust Unipolar offset voltage...");
  EXPECT_EQ(s.row(9), "Step4. Adjust Gain value...");
  for (int i = 0; i < 4; ++i) {
    const std::string& line = s.row(12 + i);
    EXPECT_EQ(line.rfind("AD Step" + std::to_string(i) + ": Trim[", 0), 0u) << s.dump();
    EXPECT_TRUE(EndsWith(line, "State[Pass!]")) << line;
  }
  EXPECT_EQ(s.row(18), "The A/D calibration has been finished!");
  EXPECT_EQ(s.row(20), "Please select your operation:");
  EXPECT_EQ(s.cursor_row, 20);
  EXPECT_EQ(s.cursor_col, 30);
  // Back: the instruction screen again; Exit there
  EXPECT_KEY(t, "1", "Adjust VR1");
  EXPECT_EXIT_CLEAN(t, "3");

  // every step's trim survives the later steps and lies at the value that corrects its error
  const Board b = Left(t);
  const int shown[4] = {TrimShown(s.row(12)), TrimShown(s.row(13)), TrimShown(s.row(14)), TrimShown(s.row(15))};
  const unsigned trim_of_step[4] = {2, 0, 1, 3};
  for (int i = 0; i < 4; ++i) {
    const unsigned n = trim_of_step[i];
    EXPECT_EQ(b.trim[n], shown[i]) << "trim " << n;
    EXPECT_NEAR(b.trim[n], kAdCentres.at(n), 4) << "trim " << n;
  }
}

TEST(DravelCalibDaAuto, ConvergesBothOutputsAndLeavesThemQuiet) {
  TmuxSession t(dravel(kDaErrors));
  ASSERT_TRUE(t.wait_text("5) Exit"));
  t.keys("3");
  Screen s;
  ASSERT_TRUE(t.wait_text("The D/A calibration has been finished!", kRunDeadline, &s)) << s.dump();
  EXPECT_EQ(s.row(0), "Lumetric: Dravel D/A Calibrating");
  EXPECT_EQ(s.row(2), "Before you start the calibration procedure, please finish the A/D calibration procedure first.");
  EXPECT_EQ(s.row(7), "Step1. Adjust Gain 10V calibration......");
  EXPECT_EQ(s.row(10), "Step4. Adjust Unipolar offset voltage...");
  for (int c = 0; c < 2; ++c)
    for (int k = 1; k <= 4; ++k) {
      const std::string& line = s.row(12 + 5 * c + k);
      EXPECT_EQ(line.rfind("DA[" + std::to_string(c) + "]  Step[" + std::to_string(k) + "]  Trim[", 0), 0u) << s.dump();
      EXPECT_TRUE(EndsWith(line, "State[Pass!]")) << line;
    }
  EXPECT_EQ(s.row(25), "The D/A calibration has been finished!");
  EXPECT_EQ(s.cursor_row, 27);
  EXPECT_EQ(s.cursor_col, 30);
  EXPECT_KEY(t, "2", "5) Exit");  // Next: the menu
  EXPECT_EXIT_CLEAN(t, "5");

  const Board b = Left(t);
  const int centre[12] = {0, 0, 0, 0, 30, 25, 40, 35, 22, 28, 33, 26};
  for (unsigned n = 4; n < 12; ++n) {
    EXPECT_NEAR(b.trim[n], centre[n], 4) << "trim " << n;
    const int c = int(n - 4) / 4, k = int(n - 4) % 4 + 1;
    EXPECT_EQ(TrimShown(s.row(12 + 5 * c + k)), b.trim[n]) << "trim " << n;
  }
  EXPECT_EQ(b.ao_control, 0u) << "the outputs are left at 0 V on +/-5 V";
  EXPECT_EQ(b.ao_code[0], 32768u);
  EXPECT_EQ(b.ao_code[1], 32768u);
}

TEST(DravelCalibDaAuto, AnErrorBeyondTheSpanFailsThatStepAndTheOthersGoOn) {
  // output 0's bipolar offset is further off than its trim reaches
  TmuxSession t(dravel(Join(kDaErrors, {"dtrim=6:400"})));
  ASSERT_TRUE(t.wait_text("5) Exit"));
  t.keys("3");
  Screen s;
  ASSERT_TRUE(t.wait_text("The D/A calibration has been finished!", kRunDeadline, &s)) << s.dump();
  for (int c = 0; c < 2; ++c)
    for (int k = 1; k <= 4; ++k) {
      const std::string& line = s.row(12 + 5 * c + k);
      EXPECT_TRUE(EndsWith(line, c == 0 && k == 3 ? "State[Fail!]" : "State[Pass!]")) << s.dump();
    }
  EXPECT_EQ(TrimShown(s.row(15)), 255);
  EXPECT_EXIT_CLEAN(t, "3");
  const Board b = Left(t);
  EXPECT_EQ(b.trim[6], 255) << "the last value tried stays";
  EXPECT_NEAR(b.trim[7], 35, 4) << "the unipolar offset after it is found as usual";
}

TEST(DravelCalibStuck, ABoardThatNeverConvertsFailsEveryStepInsteadOfHanging) {
  TmuxSession t(dravel({"stuck"}));
  ASSERT_TRUE(t.wait_text("5) Exit"));
  EXPECT_KEY(t, "1", "Adjust VR1");
  t.keys("2");
  Screen s;
  ASSERT_TRUE(t.wait_text("The A/D calibration has been finished!", kRunDeadline, &s)) << s.dump();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(EndsWith(s.row(12 + i), "State[Fail!]")) << s.dump();
  EXPECT_KEY(t, "2", "5) Exit");
  t.keys("3");
  ASSERT_TRUE(t.wait_text("The D/A calibration has been finished!", kRunDeadline, &s)) << s.dump();
  EXPECT_TRUE(EndsWith(s.row(13), "State[Fail!]")) << s.dump();
  EXPECT_TRUE(EndsWith(s.row(21), "State[Fail!]")) << s.dump();
  EXPECT_EXIT_CLEAN(t, "3");
}

TEST(DravelCalibAdManual, ArrowKeysStepItemsRangesAndTrimsAtTheirLimits) {
  // trims 0 and 3 correct nothing at 0 (where the procedure puts them), four codes per step of 0
  TmuxSession t(dravel({"volt=0:1.0", "dtrim=0:0:4", "dtrim=3:0"}, true));
  ASSERT_TRUE(t.wait_text("5) Exit"));
  EXPECT_KEY(t, "2", "Adjust VR1");
  EXPECT_KEY(t, "2", "AD[0]  Decimal[39322.0000]  Voltage[1.0001]");
  Screen s = t.screen();
  EXPECT_EQ(s.row(11), "[*]         Channel : 0");
  EXPECT_EQ(s.row(12), "[ ]           Range : +/-5V");
  EXPECT_EQ(s.row(13), "[ ]            Gain : 0");
  EXPECT_EQ(s.row(14), "[ ]  Bipolar Offset : 0");
  EXPECT_EQ(s.row(15), "[ ] Unipolar Offset : 0");
  EXPECT_EQ(s.row(31), "AD[15]  Decimal[0.0000]  Voltage[0.0000]");
  EXPECT_EQ(s.row(34), "Please select your operation:");
  EXPECT_EQ(s.cursor_row, 34);
  EXPECT_EQ(s.cursor_col, 30);

  EXPECT_KEY(t, "\033[A", "[*] Unipolar Offset : 0");  // up from the first item: the last
  EXPECT_KEY(t, "\033[D\033[C", "[*] Unipolar Offset : 1");  // 0 stays 0, then 1
  EXPECT_KEY(t, "\033[A\033[C", "AD[0]  Decimal[39326.0000]");  // the bipolar trim moves the reading
  EXPECT_KEY(t, "\033[B\033[B", "[*]         Channel : 0");  // down from the last: the first
  t.keys("\033[D");
  std::string right17;
  for (int i = 0; i < 17; ++i) right17 += "\033[C";
  EXPECT_KEY(t, right17, "[*]         Channel : 15");
  EXPECT_KEY(t, "\033[B\033[C", "[*]           Range : +/-2.5V");
  EXPECT_KEY(t, "2", "The A/D calibration is finished!");
  s = t.screen();
  EXPECT_EQ(s.row(11), "Please select your operation:");
  EXPECT_EQ(s.cursor_row, 11);
  EXPECT_KEY(t, "1", "[*]         Channel : 0");  // Back: the items again, set up anew
  EXPECT_EXIT_CLEAN(t, "3");

  const std::vector<Reg> w = writes(parse_reglog(t.file("reglog")));
  EXPECT_EQ(TrimWrites(w), (std::vector<unsigned>{0x0300, 0x0000, 0x0100, 0x0101, 0x0001, 0x0300, 0x0000, 0x0100}))
      << "set-up, unipolar 1, bipolar 1 (nothing at the lower limit), set-up again";
  bool range_applied = false;
  for (size_t i = 0; i + 1 < w.size(); ++i)
    range_applied |= w[i].offset == 0x04 && w[i].width == 2 && w[i].value == 0x0F0F && w[i + 1].offset == 0x02 &&
                     w[i + 1].value == 1;
  EXPECT_TRUE(range_applied) << "channel 15's queue entry takes range byte 1 at once";
}

TEST(DravelCalibDaManual, CodesVoltsRangesAndTrimsStopAtTheirLimits) {
  TmuxSession t(dravel({}, true));
  ASSERT_TRUE(t.wait_text("5) Exit"));
  EXPECT_KEY(t, "4", "ExtVol");
  Screen s = t.screen();
  EXPECT_EQ(s.row(0), "Lumetric: Dravel D/A Calibrating");
  EXPECT_EQ(s.row(11), "[*]         Channel : 0");
  EXPECT_EQ(s.row(12), "[ ]           Range : 0~5V");
  EXPECT_EQ(s.row(13), "[ ]            Code :      0");
  EXPECT_EQ(s.row(14), "[ ]         Voltage : 0.0000");
  EXPECT_EQ(s.row(19), "[ ]          ExtVol : 0.000000");
  EXPECT_EQ(s.row(20), "Please select your operation:");
  EXPECT_EQ(s.cursor_row, 20);

  EXPECT_KEY(t, "\033[B\033[C", "[*]           Range : 0~10V");
  std::string up20;
  for (int i = 0; i < 20; ++i) up20 += "\033[C";
  EXPECT_KEY(t, "\033[B\033[B" + up20, "[*]         Voltage : 9.9990");  // 19 steps to 9.5 V, then the limit
  EXPECT_TRUE(t.screen().contains("[ ]            Code :  65529"));
  std::string up7;
  for (int i = 0; i < 7; ++i) up7 += "\033[C";
  EXPECT_KEY(t, "\033[A" + up7, "[*]            Code :  65535");  // 65535 + 1 stays
  EXPECT_KEY(t, "\033[A\033[C\033[C", "[*]           Range : +/-5V");
  std::string down25;
  for (int i = 0; i < 25; ++i) down25 += "\033[D";
  EXPECT_KEY(t, "\033[B\033[B" + down25, "[*]         Voltage : -5.0000");
  EXPECT_TRUE(t.screen().contains("[ ]            Code :      0"));
  EXPECT_KEY(t, "\033[B\033[C", "[*]         Gain 5V : 1");  // trim 5 of output 0
  EXPECT_KEY(t, "\033[A\033[A\033[A\033[A\033[C", "[*]         Channel : 1");
  EXPECT_KEY(t, "\033[C\033[A", "[*]          ExtVol");  // 1 stays 1; up from the first item: the last
  EXPECT_KEY(t, "\033[A\033[A\033[A\033[C", "[*]        Gain 10V : 1");  // trim 8: output 1's 10 V gain
  EXPECT_KEY(t, "2", "The D/A calibration is finished!");
  EXPECT_KEY(t, "1", "[*]        Gain 10V : 1");  // Back: the items as they were
  EXPECT_EXIT_CLEAN(t, "3");

  const std::vector<Reg> w = writes(parse_reglog(t.file("reglog")));
  EXPECT_EQ(TrimWrites(w), (std::vector<unsigned>{0x0501, 0x0801}));
  EXPECT_TRUE(HasWrite(w, 2, 0x0E, 0x0003)) << "0~10V: 10 V reference, unipolar";
  EXPECT_TRUE(HasWrite(w, 2, 0x0E, 0x0000)) << "+/-5V";
  EXPECT_TRUE(HasWrite(w, 2, 0x0A, 65529));
  const Board b = Left(t);
  EXPECT_EQ(b.ao_code[0], 0u);
  EXPECT_EQ(b.trim[5], 1);
  EXPECT_EQ(b.trim[8], 1);
}

TEST(DravelCalibExitCtrlC, EndsTheProcessWithTheTerminalRestored) {
  RawPty t(dravel({}));
  ASSERT_NE(t.wait_for("5) Exit"), std::string::npos) << t.out();
  struct termios raw {};
  ASSERT_TRUE(t.termios(&raw));
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u) << "the utility runs with the terminal raw";
  t.keys("\x03");
  EXPECT_EQ(t.wait_exit(), 128 + SIGINT) << "ended by the signal, as without the utility";
  struct termios after {};
  ASSERT_TRUE(t.termios(&after));
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
}

TEST(DravelCalibReturn, MissingTerminfoReturns101) {
  ChildOptions o = dravel({});
  o.term = "no-such-terminal";
  TmuxSession t(o);
  Screen s;
  ASSERT_TRUE(t.wait_text("ALIVE", kKeyDeadline, &s)) << s.dump();
  EXPECT_TRUE(t.history().contains("Lumetric: Please check your system whether supporting terminfoRET=101"));
}

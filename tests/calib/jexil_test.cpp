// The Jexil automatic calibration, driven through its screens on a simulated board with a
// calibration front end: what the operator sees, what the board saw (the child's register log,
// written at exit), the exit status and the terminal after Exit. The searches run on the
// simulator's virtual clock, so their sleeps take no time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"

using namespace calibtest;

namespace {

const char kMenuTitle[] = "Lumetric: Jexil Calibration Utility";
const char kCalTitle[] = "Lumetric: Jexil A/D Calibrating";
constexpr double kRunDeadline = 120.0;  // a whole stage on a loaded two-core machine, sanitizers on

// A board whose every search passes at a low trim value (the search starts at 0): offsets and
// gains that the trims near 10 take out. Its 0 to 10 V output is low by 0.13 %, which the
// output full-scale trim at 255 makes good (that search cannot pass, see below).
// Only register writes are logged: a whole stage is millions of accesses.
const std::vector<std::string> kHealthy = {"vclock",          "logwrites",      "fe:e_pga=1.165e-3",
                                           "fe:e_ob=28.6",    "fe:e_g=1.15e-3", "fe:e_ou=30",
                                           "fe:e_a10=-0.0013", "fe:e_aob=5.98e-3", "fe:e_a5=1.21e-3",
                                           "fe:e_aou=2.95e-3"};

ChildOptions Jexil(std::vector<std::string> args) {
  ChildOptions o;
  o.plugin = "drv_jexil";
  o.board = "jexil";
  o.args = std::move(args);
  return o;
}

std::vector<std::string> With(std::vector<std::string> base, const std::vector<std::string>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

::testing::AssertionResult Step(const TmuxSession& t, const std::string& keys, const std::string& expect,
                                double seconds = kKeyDeadline) {
  t.keys(keys);
  Screen s;
  if (t.wait_text(expect, seconds, &s)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "after keys \"" << keys << "\" the screen never showed \"" << expect
                                       << "\"\n" << s.dump();
}

// Exit: status 0, the terminal as it was found.
::testing::AssertionResult ExitsClean(const TmuxSession& t, const std::string& keys = "3") {
  t.keys(keys);
  int st = t.wait_exit(kRunDeadline);
  if (st != 0) return ::testing::AssertionFailure() << "exit status " << st << "\n" << t.screen().dump();
  if (t.stty_before().empty() || t.stty_after() != t.stty_before())
    return ::testing::AssertionFailure() << "terminal before: " << t.stty_before() << " after: " << t.stty_after();
  return ::testing::AssertionSuccess();
}

// The rows of one step on a stage screen: its title row, then one row per slot.
struct StepRows {
  std::string title;
  std::vector<std::string> slots;
};
StepRows RowsOf(const Screen& s, const std::string& title, int nslots) {
  StepRows r;
  int row = s.find_row(title);
  if (row < 0) return r;
  r.title = s.row(size_t(row));
  for (int k = 1; k <= nslots; ++k) r.slots.push_back(s.row(size_t(row + k)));
  return r;
}

bool StepDone(const Screen& s, const std::string& title, int nslots) {
  StepRows r = RowsOf(s, title, nslots);
  if (int(r.slots.size()) != nslots) return false;
  return std::none_of(r.slots.begin(), r.slots.end(),
                      [](const std::string& l) { return l.find("State:[.....]") != std::string::npos; });
}

bool AllPass(const Screen& s, const std::string& title, int nslots) {
  StepRows r = RowsOf(s, title, nslots);
  if (int(r.slots.size()) != nslots) return false;
  return std::all_of(r.slots.begin(), r.slots.end(),
                     [](const std::string& l) { return l.find("State:[Pass!]") != std::string::npos; });
}

// The trim value a slot line shows.
int TrimOf(const std::string& line) {
  size_t p = line.find("Trim:[");
  return p == std::string::npos ? -1 : std::atoi(line.c_str() + p + 6);
}

// The trims of the steps named, slot by slot.
std::vector<int> Trims(const Screen& s, const std::vector<std::pair<const char*, int>>& steps) {
  std::vector<int> out;
  for (const auto& st : steps)
    for (const std::string& line : RowsOf(s, st.first, st.second).slots) out.push_back(TrimOf(line));
  return out;
}

std::string Trim(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "Trim:[%3d]", v);
  return b;
}

// Trim commands (offset 18) in the order the board saw them: selector * 256 + value.
std::vector<unsigned> TrimCommands(const std::vector<Reg>& log) {
  std::vector<unsigned> out;
  for (const Reg& r : writes(log))
    if (r.offset == 18) out.push_back(r.value);
  return out;
}

// The index in `log` of the first write of `value` to `offset` at or after `from`, or npos.
size_t FindWrite(const std::vector<Reg>& log, unsigned offset, unsigned value, size_t from = 0) {
  for (size_t i = from; i < log.size(); ++i)
    if (log[i].op == 'W' && log[i].offset == offset && log[i].value == value) return i;
  return std::string::npos;
}

// The last two trim commands before index `end`.
std::vector<unsigned> TrimsBefore(const std::vector<Reg>& log, size_t end) {
  std::vector<unsigned> out;
  for (size_t i = std::min(end, log.size()); i-- > 0 && out.size() < 2;)
    if (log[i].op == 'W' && log[i].offset == 18) out.insert(out.begin(), log[i].value);
  return out;
}

}  // namespace

TEST(JexilCalibMenu, DrawsTheMenuAndExitClearsTheControlRegister) {
  TmuxSession t(Jexil({"vclock"}));
  Screen s;
  ASSERT_TRUE(t.wait([](const Screen& x) { return x.cursor_row == 4 && x.contains("2) Exit"); }, kKeyDeadline, &s))
      << s.dump();
  EXPECT_EQ(s.row(0), kMenuTitle);
  EXPECT_EQ(s.row(1), std::string(40, '='));
  EXPECT_EQ(s.row(4), "Please select your operation:");
  EXPECT_EQ(s.row(5).rfind("1) Start Calibration", 0), 0u) << s.row(5);
  EXPECT_NE(s.row(5).find("2) Exit"), std::string::npos);
  EXPECT_EQ(s.cursor_col, 30);
  t.keys("x\003");  // an unnamed key and Ctrl+C change nothing; echo is off
  ASSERT_TRUE(t.wait([](const Screen& x) { return x.cursor_row == 4 && x.cursor_col == 30; }, kKeyDeadline, &s));
  EXPECT_EQ(s.row(4), "Please select your operation:");
  EXPECT_TRUE(ExitsClean(t, "2"));
  std::vector<Reg> log = parse_reglog(t.file("reglog"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().op, 'W');
  EXPECT_EQ(log.back().offset, 6u);
  EXPECT_EQ(log.back().value, 0u);
}

TEST(JexilCalibScreens, BackNextAndExitFromEveryScreen) {
  TmuxSession t(Jexil(kHealthy));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "1", "Step 1. On board reference calibration(adjust VR1 until TP4 = 5.0V)"));
  Screen s = t.screen();
  EXPECT_EQ(s.row(0), kCalTitle);
  EXPECT_EQ(s.row(2), "Step 1. On board reference calibration(adjust VR1 until TP4 = 5.0V)");
  EXPECT_EQ(s.row(10), "Please select your operation:");
  ASSERT_TRUE(Step(t, "1", kMenuTitle));  // back to the menu
  ASSERT_TRUE(Step(t, "1", "Step 1. On board"));
  ASSERT_TRUE(Step(t, "2", "Step 6. Use AO CH0 to calibrate AI +/-10V input range"));
  s = t.screen();
  EXPECT_EQ(s.row(5), "Step 2. AI PGA offset calibration");
  EXPECT_EQ(s.row(30), "Please select your operation:");
  ASSERT_TRUE(Step(t, "1", "Step 1. On board"));  // stage 1 back to step 1 (its worker stopped)
  ASSERT_TRUE(Step(t, "2", "Step 2. AI PGA offset"));
  ASSERT_TRUE(Step(t, "2", "Step12. Use AO CH0 to calibrate AI 0~1.25V input range"));
  ASSERT_TRUE(Step(t, "1", "Step 2. AI PGA offset"));  // stage 2 back to stage 1, which starts again
  ASSERT_TRUE(Step(t, "2", "Step 7. Use AO CH0"));
  ASSERT_TRUE(Step(t, "2", "The A/D calibration has been finished!"));
  s = t.screen();
  EXPECT_EQ(s.row(15), "The A/D calibration has been finished!");
  EXPECT_EQ(s.row(17), "Please select your operation:");
  EXPECT_EQ(s.cursor_row, 15);
  EXPECT_EQ(s.cursor_col, 30);
  ASSERT_TRUE(Step(t, "1", "Step 7. Use AO CH0"));  // closing back into stage 2
  ASSERT_TRUE(Step(t, "2", "The A/D calibration has been finished!"));
  ASSERT_TRUE(Step(t, "2", kMenuTitle));  // the stage 2 worker is joined before the menu returns
  ASSERT_TRUE(Step(t, "1", "Step 1. On board"));
  ASSERT_TRUE(Step(t, "2", "Step 2. AI PGA offset"));
  EXPECT_TRUE(ExitsClean(t));  // Exit while the stage 1 worker runs
  std::vector<Reg> log = parse_reglog(t.file("reglog"));
  ASSERT_FALSE(log.empty());
  // the worker was joined first: the control register's 0 is the board's last access
  EXPECT_EQ(log.back().op, 'W');
  EXPECT_EQ(log.back().offset, 6u);
  EXPECT_EQ(log.back().value, 0u);
}

TEST(JexilCalibHealthy, BothStagesPassAndWriteTheTrimsBack) {
  TmuxSession t(Jexil(kHealthy));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "1", "Step 1. On board"));
  ASSERT_TRUE(Step(t, "2", "Step 2. AI PGA offset"));
  Screen s;
  ASSERT_TRUE(t.wait([](const Screen& x) { return AllPass(x, "Step 6. Use AO CH0", 2); }, kRunDeadline, &s))
      << s.dump();
  EXPECT_TRUE(AllPass(s, "Step 2. AI PGA offset", 1)) << s.dump();
  EXPECT_TRUE(AllPass(s, "Step 3. Use on board reference", 2)) << s.dump();
  EXPECT_TRUE(AllPass(s, "Step 4. Use on board reference", 2)) << s.dump();
  // the 0 to 10 V full-scale type reads 10 V on the ±5 V range: it saturates on any board and
  // ends at 256; the other four output types pass
  StepRows step5 = RowsOf(s, "Step 5. Use AI", 5);
  ASSERT_EQ(step5.slots.size(), 5u);
  EXPECT_EQ(TrimOf(step5.slots[0]), 256);
  EXPECT_NE(step5.slots[0].find("State:[Fail!]"), std::string::npos) << step5.slots[0];
  for (int k = 1; k < 5; ++k) EXPECT_NE(step5.slots[k].find("State:[Pass!]"), std::string::npos) << step5.slots[k];
  const std::vector<int> stage1 = Trims(s, {{"Step 2. AI PGA offset", 1},
                                            {"Step 3. Use on board reference", 2},
                                            {"Step 4. Use on board reference", 2},
                                            {"Step 5. Use AI", 5},
                                            {"Step 6. Use AO CH0", 2}});
  ASSERT_TRUE(Step(t, "2", "Step 7. Use AO CH0"));
  ASSERT_TRUE(t.wait([](const Screen& x) { return AllPass(x, "Step12. Use AO CH0", 2); }, kRunDeadline, &s))
      << s.dump();
  for (const char* title : {"Step 7.", "Step 8.", "Step 9.", "Step10.", "Step11."})
    EXPECT_TRUE(AllPass(s, title, 2)) << s.dump();
  const std::vector<int> stage2 =
      Trims(s, {{"Step 7.", 2}, {"Step 8.", 2}, {"Step 9.", 2}, {"Step10.", 2}, {"Step11.", 2}, {"Step12.", 2}});
  // the searches start at 0 and this board needs little: every value found is small
  for (int v : stage1) EXPECT_TRUE(v == 256 || v < 40) << v;
  for (int v : stage2) EXPECT_LT(v, 40);
  ASSERT_TRUE(Step(t, "2", "The A/D calibration has been finished!"));
  ASSERT_TRUE(Step(t, "2", kMenuTitle));
  EXPECT_TRUE(ExitsClean(t, "2"));

  std::vector<Reg> log = parse_reglog(t.file("reglog"));
  std::vector<unsigned> trims = TrimCommands(log);
  ASSERT_GE(trims.size(), 8u);
  // step 2: selectors 0 to 3 preset to mid-scale, in turn
  EXPECT_EQ(std::vector<unsigned>(trims.begin(), trims.begin() + 4),
            (std::vector<unsigned>{0x0080, 0x0180, 0x0280, 0x0380}));
  // step 5 presets selectors 4 to 11, then writes back 4 = slot 0 (255 for the failed 256),
  // 5 = slot 2, 6 = slot 3 (the ±10 V zero; the ±5 V zero of slot 1 is shown only), 7 = slot 4
  std::vector<unsigned> presets;
  for (unsigned sel = 4; sel <= 11; ++sel) presets.push_back(sel * 256 + 128);
  EXPECT_NE(std::search(trims.begin(), trims.end(), presets.begin(), presets.end()), trims.end());
  const int* slot5 = &stage1[5];  // after step 2 (1) and steps 3, 4 (2 each)
  const std::vector<unsigned> back5 = {0x0400u + 255u, 0x0500u + unsigned(slot5[2]), 0x0600u + unsigned(slot5[3]),
                                       0x0700u + unsigned(slot5[4])};
  EXPECT_NE(std::search(trims.begin(), trims.end(), back5.begin(), back5.end()), trims.end());
  // the last step writes its offset (selector 1) and its gain (selector 3) back, as shown
  EXPECT_EQ(std::vector<unsigned>(trims.end() - 2, trims.end()),
            (std::vector<unsigned>{0x0100u + unsigned(stage2[10]), 0x0300u + unsigned(stage2[11])}));
  // each two-search step sets the converter up before its presets: control, clear, gain
  size_t step4 = FindWrite(log, 2, 17);
  ASSERT_NE(step4, std::string::npos);
  ASSERT_GE(step4, 2u);
  EXPECT_EQ(log[step4 - 1].offset, 8u);
  EXPECT_EQ(log[step4 - 2].offset, 6u);
  EXPECT_EQ(log[step4 - 2].value, 0x8001u);
  // step 3's write-back, right before step 4's set-up, is what its screen showed
  EXPECT_EQ(TrimsBefore(log, step4 - 2),
            (std::vector<unsigned>{0x0000u + unsigned(stage1[1]), 0x0300u + unsigned(stage1[2])}));
}

struct Reach {
  const char* name;
  const char* offset_error;  // bipolar converter offset beyond the trim's reach
};

class JexilCalibBeyondReach : public ::testing::TestWithParam<Reach> {};

TEST_P(JexilCalibBeyondReach, FailsTheSearchAndWritesBackWithinItsOwnSelector) {
  TmuxSession t(Jexil(With(kHealthy, {GetParam().offset_error})));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "1", "Step 1. On board"));
  ASSERT_TRUE(Step(t, "2", "Step 2. AI PGA offset"));
  Screen s;
  ASSERT_TRUE(t.wait([](const Screen& x) { return StepDone(x, "Step 4. Use on board reference", 2); }, kRunDeadline,
                     &s))
      << s.dump();
  StepRows step3 = RowsOf(s, "Step 3. Use on board reference", 2);
  EXPECT_NE(step3.slots[0].find(Trim(256)), std::string::npos) << step3.slots[0];
  EXPECT_NE(step3.slots[0].find("State:[Fail!]"), std::string::npos) << step3.slots[0];
  EXPECT_TRUE(ExitsClean(t));
  std::vector<Reg> log = parse_reglog(t.file("reglog"));
  size_t step4 = FindWrite(log, 2, 17);
  ASSERT_NE(step4, std::string::npos);
  // the failed offset search leaves selector 0 at 255 and writes back 255, not 256 (which
  // would be selector 1 set to 0)
  std::vector<unsigned> back = TrimsBefore(log, step4 - 2);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], 0x00FFu);
  EXPECT_EQ(back[1] >> 8, 3u);
}

INSTANTIATE_TEST_SUITE_P(Boards, JexilCalibBeyondReach,
                         ::testing::Values(Reach{"Above", "fe:e_ob=100"}, Reach{"Below", "fe:e_ob=-100"}),
                         [](const ::testing::TestParamInfo<Reach>& p) { return p.param.name; });

TEST(JexilCalibStuck, ABusyTrimInterfaceFailsTheSearchesInsteadOfHanging) {
  TmuxSession t(Jexil(With(kHealthy, {"trimbusy=stuck"})));
  ASSERT_TRUE(t.wait_text(kMenuTitle));
  ASSERT_TRUE(Step(t, "1", "Step 1. On board"));
  ASSERT_TRUE(Step(t, "2", "Step 2. AI PGA offset"));
  Screen s;
  ASSERT_TRUE(t.wait([](const Screen& x) { return StepDone(x, "Step 6. Use AO CH0", 2); }, kRunDeadline, &s))
      << s.dump();
  for (const char* title : {"Step 3. Use on board reference", "Step 4. Use on board reference", "Step 6. Use AO CH0"})
    for (const std::string& line : RowsOf(s, title, 2).slots)
      EXPECT_NE(line.find("State:[Fail!]"), std::string::npos) << title << ": " << line;
  EXPECT_NE(RowsOf(s, "Step 2. AI PGA offset", 1).slots[0].find("State:[Fail!]"), std::string::npos);
  EXPECT_TRUE(ExitsClean(t));
}

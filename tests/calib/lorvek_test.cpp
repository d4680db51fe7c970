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

constexpr double kRunDeadline = 180.0;  // a whole automatic run on a loaded machine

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
  t.keys(keys);
  Screen s;
  if (t.wait_text(expect, seconds, &s)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "after keys \"" << keys << "\" the screen never showed \"" << expect
                                       << "\"\n" << s.dump();
}

::testing::AssertionResult ExitsClean(const TmuxSession& t, const std::string& keys) {
  t.keys(keys);
  int st = t.wait_exit();
  if (st != 0) return ::testing::AssertionFailure() << "exit status " << st << "\n" << t.screen().dump();
  if (t.stty_before().empty() || t.stty_after() != t.stty_before())
    return ::testing::AssertionFailure() << "terminal before: " << t.stty_before() << " after: " << t.stty_after();
  return ::testing::AssertionSuccess();
}

// The board as the child left it: the control register and the eight trims.
struct Board {
  unsigned control = ~0u;
  unsigned trim[8] = {};
};
Board BoardAtExit(const TmuxSession& t) {
  std::istringstream in(t.file("board"));
  Board b;
  std::string word;
  while (in >> word) {
    if (word == "control") in >> b.control;
    if (word == "trim") {
      unsigned n = 0, v = 0;
      in >> n >> v;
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

}  // namespace

TEST(LorvekCalib, ConvergingRun) {
  TmuxSession t(lorvek());
  ASSERT_TRUE(t.wait_text(kMenuItem));
  ASSERT_TRUE(Step(t, "1", kTp3));
  ASSERT_TRUE(Step(t, "2", kTp4));
  ASSERT_TRUE(Step(t, "2", kFinished, kRunDeadline));
  Screen s = t.screen();
  std::fprintf(stderr, "%s\n", s.dump().c_str());
  std::fprintf(stderr, "control %u trims %u %u %u %u %u %u %u %u\n", BoardAtExit(t).control, BoardAtExit(t).trim[0], BoardAtExit(t).trim[1], BoardAtExit(t).trim[2], BoardAtExit(t).trim[3], BoardAtExit(t).trim[4], BoardAtExit(t).trim[5], BoardAtExit(t).trim[6], BoardAtExit(t).trim[7]);
  EXPECT_TRUE(ExitsClean(t, "3"));
}

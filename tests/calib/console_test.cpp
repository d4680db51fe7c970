// The console toolkit of the frame: its pure parts directly, its terminal handling through the
// Taviro utility on a bare pseudo-terminal (exact bytes with the test terminals of
// lumtest.terminfo: clear \E[H\E[J, cup \E[row+1;col+1H, ed \E[J, home \E[H, bold \E[1m,
// rev \E[7m, sgr0 \E[m).
#include <gtest/gtest.h>

#include <cstring>

#include "console.h"
#include "harness.h"
#include "lumdevice.h"

using namespace lum;  // the frame's helpers, tested on their own

using namespace calibtest;

namespace {

const char kClear[] = "\033[H\033[J";
const char kBanner[] = "Lumetric: Taviro Calibration Utility\n";

size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) n++;
  return n;
}

ChildOptions Taviro(const std::string& type = "0xC301") {
  ChildOptions o;
  o.board = "taviro,type=" + type;
  return o;
}

}  // namespace

// ------------------------------------------------------------------ key-wait period
struct PeriodCase {
  float seconds;
  long sec, usec;
};

TEST(ConsoleSleeptime, FractionIsTakenInExtendedPrecisionAndTruncated) {
  const PeriodCase cases[] = {
      {1.0f, 1, 0},        // the Taviro family
      {0.01f, 0, 9999},    // single-precision 0.01 is a little below: 9999.9997... us
      {0.1f, 0, 100000},   // ... and 0.1 a little above
      {2.5f, 2, 500000},
      {0.0f, 0, 0},
      {-1.0f, 0, 0},       // nothing negative reaches select
  };
  for (const PeriodCase& c : cases) {
    struct timeval t = {-1, -1};
    lum_sleeptime_tv(c.seconds, &t);
    EXPECT_EQ(t.tv_sec, c.sec) << c.seconds;
    EXPECT_EQ(t.tv_usec, c.usec) << c.seconds;
  }
}

// ------------------------------------------------------------------ activity cells
TEST(ConsoleActInfo, MarksOneCellAndIgnoresAStepOutOfRange) {
  char cells[4][LUM_ACT_CELL];
  for (auto& c : cells) std::strcpy(c, "x");
  SetActInfo(cells, 1, 3);
  EXPECT_STREQ(cells[0], " ");
  EXPECT_STREQ(cells[1], "*");
  EXPECT_STREQ(cells[2], " ");
  EXPECT_STREQ(cells[3], "x");  // beyond the limit: untouched

  SetActInfo(cells, 3, 3);
  EXPECT_STREQ(cells[1], " ");
  EXPECT_STREQ(cells[3], "x");
}

// ------------------------------------------------------------------ the terminal, byte for byte
TEST(ConsoleTerminal, StartUpRawModeAndMenuFrame) {
  RawPty p(Taviro());
  const std::string frame = std::string("\033[H\033[1m\033[7m") + kBanner + "\033[m" + std::string(40, '=') +
                            "\n\033[5;1HPlease select your operation:\n1) A/D Calibration\t2) D/A Calibration\t"
                            "3) Exit\n\n\033[J\033[5;31H";
  size_t at = p.wait_for(frame);
  ASSERT_NE(at, std::string::npos) << p.out();
  EXPECT_EQ(p.out().rfind(kClear, at), 0u) << "the screen is cleared once first";

  struct termios t {};
  ASSERT_TRUE(p.termios(&t));
  EXPECT_FALSE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO) << "the Taviro family keeps echo";
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);

  // redrawn from the home position every period, without clearing
  ASSERT_NE(p.wait_for(frame, kKeyDeadline, at + 1), std::string::npos);
  EXPECT_EQ(Count(p.out(), kClear), 1u);

  size_t before_exit = p.out().size();
  p.keys("3");
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_NE(p.out().find(kClear, before_exit), std::string::npos) << "Exit clears the screen";
}

TEST(ConsoleTerminal, WindowResizeClearsTheScreen) {
  RawPty p(Taviro());
  ASSERT_NE(p.wait_for("\033[5;31H"), std::string::npos) << p.out();
  size_t mark = p.out().size();
  p.resize(120, 30);
  EXPECT_NE(p.wait_for(kClear, kKeyDeadline, mark), std::string::npos) << p.out().substr(mark);
  p.keys("3");
  EXPECT_EQ(p.wait_exit(), 0);
}

TEST(ConsoleTerminal, MissingCapabilitiesAreSkipped) {
  ChildOptions o = Taviro();
  o.term = "lumtest-bare";  // cursor addressing only
  RawPty p(o);
  const std::string frame = std::string(kBanner) + std::string(40, '=') +
                            "\n\033[5;1HPlease select your operation:\n1) A/D Calibration\t2) D/A Calibration\t"
                            "3) Exit\n\n\033[5;31H";
  ASSERT_NE(p.wait_for(frame), std::string::npos) << p.out();
  p.keys("3");
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_EQ(p.out().find("(null)"), std::string::npos);
}

TEST(ConsoleTerminal, EndOfInputWaitsAPeriodInsteadOfSpinning) {
  RawPty p(Taviro(), /*stdin_devnull=*/true);
  ASSERT_NE(p.wait_for(kBanner), std::string::npos) << p.out();
  p.drain(3.0);
  // about one redraw per second; a loop that spins on end of input draws thousands
  EXPECT_LE(Count(p.out(), kBanner), 8u);
  EXPECT_EQ(p.wait_exit(0.1), -1) << "still running";
}

TEST(ConsoleTerminal, HandlersAreGoneOnceTheUtilityReturns) {
  RawPty p(Taviro("0x1234"));  // a type the plug-in does not know: 24 once a procedure is chosen
  ASSERT_NE(p.wait_for("\033[5;31H"), std::string::npos) << p.out();
  p.keys("1");
  size_t ret = p.wait_for("RET=24\n");
  ASSERT_NE(ret, std::string::npos) << p.out();
  size_t alive = p.wait_for("ALIVE\n", kKeyDeadline, ret);
  ASSERT_NE(alive, std::string::npos) << p.out();
  // the stand-in host raised SIGWINCH before and after unloading the plug-in: nothing cleared
  EXPECT_EQ(p.out().find(kClear, ret), std::string::npos) << p.out().substr(ret);
  EXPECT_EQ(p.wait_exit(), 64);
}

TEST(ConsoleTerminal, MissingTerminfoChangesNothingAndReturns101) {
  ChildOptions o = Taviro();
  o.term = "no-such-terminal";
  RawPty p(o);
  struct termios before {};
  ASSERT_NE(p.wait_for("ALIVE\n"), std::string::npos) << p.out();
  EXPECT_EQ(p.out(), "Lumetric: Please check your system whether supporting terminfoRET=101\nALIVE\n");
  ASSERT_TRUE(p.termios(&before));
  EXPECT_TRUE(before.c_lflag & ICANON);
  EXPECT_EQ(p.wait_exit(), 64);
}

// Simulated boards that keep their state in a shared file: this test process holds a Taviro
// open on the file while lumdaq, in other processes, writes and reads the same board.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "lum_test.h"
#include "run_program.h"

namespace {

using hosttest::ProgramResult;
using hosttest::run_lumdaq;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SharedState : public lumtest::BoardTest {
 protected:
  void SetUp() override {
    lumtest::BoardTest::SetUp();
    file = ::testing::TempDir() + "lumdaq_state_" + std::to_string(getpid());
    std::remove(file.c_str());
  }
  void TearDown() override {
    lumsim::share_state("");
    std::remove(file.c_str());
    lumtest::BoardTest::TearDown();
  }
  // Digital output ports 0 and 1 as this process's plug-in reads them back (FID 136).
  std::pair<int, int> outputs() const {
    INT8U bytes[2] = {0, 0};
    lum_struct r{};
    r.portstart = 0;
    r.portcount = 2;
    r.buffer = bytes;
    EXPECT_EQ(call(136, &r), 0);
    return {bytes[0], bytes[1]};
  }
  ProgramResult lumdaq(std::vector<std::string> args) {
    args.insert(args.begin(), {"--sim", "taviro", "--sim-state", file});
    return run_lumdaq(args);
  }
  std::string file;
};

TEST_F(SharedState, ProcessesSeeEachOthersWritesWhileTheyRun) {
  open_board("drv_taviro", "taviro");
  std::string error;
  ASSERT_TRUE(lumsim::share_state(file, &error)) << error;

  // Another process writes the output latches: this one, still open, reads them back.
  ProgramResult w = lumdaq({"dio", "0", "write", "0x12,0x34"});
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(outputs(), std::make_pair(0x12, 0x34));

  // This process writes: a later process sees it.
  INT8U bytes[2] = {0x56, 0x78};
  lum_struct r{};
  r.portstart = 0;
  r.portcount = 2;
  r.buffer = bytes;
  ASSERT_EQ(call(135, &r), 0);
  ProgramResult back = lumdaq({"dio", "0", "readback"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(contains(back.out, "port 0: 0x56")) << back.out;
  EXPECT_TRUE(contains(back.out, "port 1: 0x78")) << back.out;

  // Without the file, a new process starts from a fresh board.
  ProgramResult fresh = run_lumdaq({"--sim", "taviro", "dio", "0", "readback"});
  EXPECT_FALSE(contains(fresh.out, "port 0: 0x56")) << fresh.out;
}

// With loop-back the inputs read what the outputs drive, also outputs written by another process.
TEST_F(SharedState, LoopBackWiresTheOutputsToTheInputs) {
  auto run = [this](const char* board, std::vector<std::string> args) {
    args.insert(args.begin(), {"--sim", board, "--sim-state", file});
    return run_lumdaq(args);
  };
  ASSERT_EQ(run("taviro,loopback=1", {"dio", "0", "write", "0x3c,0xc3"}).status, 0);
  ProgramResult wired = run("taviro,loopback=1", {"dio", "0", "read"});
  ASSERT_EQ(wired.status, 0) << wired.err;
  EXPECT_TRUE(contains(wired.out, "port 0: 0x3C")) << wired.out;
  EXPECT_TRUE(contains(wired.out, "port 1: 0xC3")) << wired.out;
  ProgramResult open_inputs = run("taviro", {"dio", "0", "read"});
  EXPECT_TRUE(contains(open_inputs.out, "port 0: 0x00")) << open_inputs.out;

  ProgramResult refused = run_lumdaq({"--sim", "plain,loopback=1", "info", "0"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(contains(refused.err, "has no digital loop-back")) << refused.err;
}

TEST_F(SharedState, ALongHistoryIsCompactedAndKeepsTheLatestState) {
  open_board("drv_taviro", "taviro");
  ASSERT_TRUE(lumsim::share_state(file));
  lum_struct r{};
  INT8U bytes[2] = {0, 0};
  r.portstart = 0;
  r.portcount = 2;
  r.buffer = bytes;
  for (int i = 0; i < 20000; ++i) {
    bytes[0] = static_cast<INT8U>(i);
    bytes[1] = static_cast<INT8U>(i >> 8);
    ASSERT_EQ(call(135, &r), 0);
  }
  ProgramResult back = lumdaq({"dio", "0", "readback"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(contains(back.out, "port 0: 0x1F")) << back.out;  // 19999 = 0x4E1F
  EXPECT_TRUE(contains(back.out, "port 1: 0x4E")) << back.out;
  EXPECT_LT(hosttest::read_file(file).size(), 2 * 256 * 1024u);
}

}  // namespace

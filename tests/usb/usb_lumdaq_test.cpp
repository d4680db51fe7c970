// lumdaq on the simulated USB modules, as the README shows it (run as a subprocess; it inherits
// this test's private IPC namespace, so its board locks stay here).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "run_program.h"

namespace {

bool contains(const std::string& s, const std::string& piece) { return s.find(piece) != std::string::npos; }

// One command line runs against three simulated models. The exit status and the channel label are
// checked but not the voltage, so the test holds whatever the demo input reads.
TEST(LumdaqUsb, ReadsAnInputOfEachForm) {
  for (const char* model : {"mirsk", "mirsk_a", "nevrel"}) {
    hosttest::ProgramResult r = hosttest::run_lumdaq({"--sim", model, "ai", "0", "--chan", "0"});
    EXPECT_EQ(r.status, 0) << model << ": " << r.err;
    EXPECT_TRUE(contains(r.out, "ch0: ")) << r.out;
  }
}

TEST(LumdaqUsb, InfoShowsTheModuleAndItsProperties) {
  hosttest::ProgramResult r = hosttest::run_lumdaq({"--sim", "nevrel", "info", "0"});
  // If the program failed, its output says nothing useful, so the test stops here and shows the
  // error text instead.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "BOARD_NEVREL")) << r.out;
  EXPECT_TRUE(contains(r.out, "drv_nevrel")) << r.out;
  EXPECT_TRUE(contains(r.out, "PROP_FIRMWARE_VERSION")) << r.out;
}

// The simulator setting names three nodes, two with a usbid. Those two must be listed with that
// number as their board number, and the third must not be given one.
TEST(LumdaqUsb, ListShowsTheControlNodesModules) {
  hosttest::ProgramResult r = hosttest::run_lumdaq(
      {"list"}, {"LUMDAQ_SIM=/dev/lumdaq0=mirsk,usbid=2;/dev/lumdaq1=nevrel,usbid=5;/dev/lumdaq2=taviro"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "/dev/lumdaq0  board 2")) << r.out;
  EXPECT_TRUE(contains(r.out, "/dev/lumdaq1  board 5")) << r.out;
  EXPECT_FALSE(contains(r.out, "/dev/lumdaq2  board")) << r.out;
}

TEST(LumdaqUsb, OutputsPortsAndCounters) {
  struct Run {
    std::vector<std::string> args;
    const char* says;
  };
  // An empty expected text is found in any output, so the port write is judged by its exit status
  // alone. The pulse row expects the inverse of its period: 1 / 0.001 s is 1000 Hz.
  const Run runs[] = {
      {{"--sim", "mirsk", "ao", "0", "--chan", "1", "--volts", "2.5"}, "ao1: 2.5000 V"},
      {{"--sim", "nevrel", "dio", "0", "read"}, "port 0: 0xA5"},
      {{"--sim", "mirsk_a", "dio", "0", "write", "0x5A"}, ""},
      {{"--sim", "mirsk", "counter", "0", "freq", "--ms", "10"}, "1000000.0000 Hz"},
      {{"--sim", "nevrel", "counter", "0", "pulse", "--period", "0.001", "--counter", "1"}, "1000.0000 Hz"},
  };
  for (const Run& run : runs) {
    hosttest::ProgramResult r = hosttest::run_lumdaq(run.args);
    EXPECT_EQ(r.status, 0) << run.args[1] << " " << run.args[3] << ": " << r.err;
    EXPECT_TRUE(contains(r.out, run.says)) << r.out;
  }
}

TEST(LumdaqUsb, ScansEachFormIntoACsvFile) {
  for (const char* model : {"mirsk", "mirsk_a", "nevrel"}) {
    // The process id in the name keeps test processes that run at the same time from writing to
    // the same file.
    const std::string csv = ::testing::TempDir() + "usb_scan_" + model + "_" + std::to_string(getpid()) + ".csv";
    // The count is a total over both channels: 2048 samples over channels 2 and 3 make 1024 scans,
    // hence 1024 rows in the file.
    hosttest::ProgramResult r = hosttest::run_lumdaq(
        {"--sim", model, "scan", "0", "--chans", "2", "--start", "2", "--rate", "20000", "--count", "2048", "--csv", csv});
    EXPECT_EQ(r.status, 0) << model << ": " << r.err;
    EXPECT_TRUE(contains(r.out, "2048 samples (1024 per channel), 0 overruns")) << r.out;
    EXPECT_TRUE(contains(r.out, "ch2         -1.37")) << "the demo inputs step by 0.25 V: " << r.out;
    std::FILE* f = std::fopen(csv.c_str(), "r");
    ASSERT_NE(f, nullptr) << csv;
    // '#' lines describe the run; then the column header and one row per scan
    char line[256] = {};
    int headers = 0, rows = 0;
    while (std::fgets(line, sizeof line, f)) {
      if (line[0] == '#') continue;
      // The first line that isn't a '#' line must be the column header, and later ones count as
      // rows. Its names show that the columns follow the scanned channels, not positions from 0.
      if (headers++ == 0)
        EXPECT_STREQ(line, "time_s,ch2,ch3\n");
      else
        ++rows;
    }
    std::fclose(f);
    EXPECT_EQ(rows, 1024);
  }
}

}  // namespace

// lumdaq as its users run it: a subprocess on simulated boards (--sim re-executes it with the
// simulator preloaded).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "run_program.h"

namespace {

using hosttest::ProgramResult;
using hosttest::run_lumdaq;

// The tests hand an argument list to run_lumdaq and check the exit status and the captured text: 0
// for success, 1 when a board, node or plug-in fails the request, 2 for a bad command line. Help
// and argument errors come first, then single commands on simulated boards, then scans, analog
// outputs and waveforms. Argument errors, port accesses and the last scan test are parameterised,
// so a new case there is one more table entry. Where a plug-in may not serve an operation,
// SKIP_IF_NOT_SERVED runs before the status is checked.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string describe(const ProgramResult& r) {
  return "status " + std::to_string(r.status) + "\n--- stdout\n" + r.out + "--- stderr\n" + r.err;
}

TEST(LumdaqHelp, MainHelpListsEveryCommand) {
  ProgramResult r = run_lumdaq({"--help"});
  ASSERT_EQ(r.status, 0) << describe(r);
  EXPECT_TRUE(contains(r.out, "usage: lumdaq"));
  // The names come from the program's own command table, so a newly added command is checked
  // without a change here.
  for (const lumdaq::Command& c : lumdaq::commands()) EXPECT_TRUE(contains(r.out, c.name)) << c.name;
}

TEST(LumdaqHelp, EveryCommandExplainsItselfWithoutTouchingABoard) {
  for (const lumdaq::Command& c : lumdaq::commands()) {
    // With the simulator library pointed nowhere, any device access would fail.
    ProgramResult r = run_lumdaq({"--sim", "taviro", c.name, "--help"}, {"LUMDAQ_SIM_LIB=/nonexistent/liblumsim.so"});
    EXPECT_EQ(r.status, 0) << c.name << "\n" << describe(r);
    // The command's name must follow the program's in the usage line, which tells its own help
    // from the main one.
    EXPECT_TRUE(contains(r.out, std::string("usage: lumdaq ") + c.name)) << c.name;
  }
}

// args is the full command line after the program name and may be empty, as in the "no command"
// case.
struct BadArgs {
  std::vector<std::string> args;
  const char* says;  // part of the message on stderr
};

// Each argument is quoted so that its boundaries, and an empty argument, can be seen in the test
// output.
void PrintTo(const BadArgs& c, std::ostream* os) {
  *os << "lumdaq";
  for (const std::string& a : c.args) *os << " '" << a << "'";
}

class LumdaqBadArguments : public ::testing::TestWithParam<BadArgs> {};

TEST_P(LumdaqBadArguments, ExitWithStatus2AndUsageOnStderr) {
  ProgramResult r = run_lumdaq(GetParam().args);
  EXPECT_EQ(r.status, 2) << describe(r);
  EXPECT_TRUE(contains(r.err, "usage: lumdaq")) << describe(r);
  EXPECT_TRUE(contains(r.err, GetParam().says)) << describe(r);
  // Usage text must stay off standard output, where a script reading the data would take it for
  // results.
  EXPECT_EQ(r.out, "");
}

// Each row should hold just one mistake, since the message must match it. Examples are 0x100,
// which is 256 and one more than the default 8-bit width can hold, and "0,1", which gives two
// gains for three channels.
INSTANTIATE_TEST_SUITE_P(
    Cases, LumdaqBadArguments,
    ::testing::Values(BadArgs{{}, "no command"}, BadArgs{{"frobnicate"}, "unknown command"},
                      BadArgs{{"--bogus", "list"}, "unknown option"}, BadArgs{{"--sim"}, "needs a value"},
                      BadArgs{{"--plugin", "../evil", "list"}, "not a path"}, BadArgs{{"info"}, "missing DEV"},
                      BadArgs{{"info", "0", "1"}, "unexpected argument"},
                      BadArgs{{"port", "0", "read"}, "missing OFFSET"},
                      BadArgs{{"port", "0", "poke", "1"}, "expected read or write"},
                      BadArgs{{"port", "0", "write", "1", "0x100"}, "out of range"},
                      BadArgs{{"port", "0", "read", "1", "--width", "12"}, "--width"},
                      BadArgs{{"ai", "0"}, "missing --chan"}, BadArgs{{"ai", "0", "--chan", "x"}, "not a whole number"},
                      BadArgs{{"ai", "0", "--chan", "0", "--chans", "2"}, "either"},
                      BadArgs{{"ai", "0", "--start", "0", "--chans", "3", "--gains", "0,1"}, "3 channels"},
                      BadArgs{{"scan", "0", "--chans", "2", "--count", "4096"}, "missing --rate"},
                      BadArgs{{"ao", "0", "--chan", "0"}, "exactly one"},
                      BadArgs{{"ao", "0", "--chan", "0", "--volts", "1", "--range", "0:7"}, "range"},
                      BadArgs{{"dio", "0", "write"}, "missing VALUE"},
                      BadArgs{{"counter", "0", "spin"}, "expected events"},
                      BadArgs{{"counter", "0", "pulse"}, "--period"},
                      BadArgs{{"wait", "0", "sometime"}, "unknown event"},
                      BadArgs{{"prop", "0", "set", "pacer_rate"}, "missing VALUE"},
                      BadArgs{{"list", "--colour"}, "unknown option"}));

// Two --sim options give two nodes. Nodes and board names are looked up separately, so the test
// does not pin which board gets which number.
TEST(LumdaqList, ShowsTheSimulatedNodesAndTheModels) {
  ProgramResult r = run_lumdaq({"--sim", "taviro", "--sim", "corvix", "list"});
  ASSERT_EQ(r.status, 0) << describe(r);
  EXPECT_TRUE(contains(r.out, "/dev/lumdaq0")) << r.out;
  EXPECT_TRUE(contains(r.out, "BOARD_TAVIRO")) << r.out;
  EXPECT_TRUE(contains(r.out, "/dev/lumdaq1")) << r.out;
  EXPECT_TRUE(contains(r.out, "BOARD_CORVIX")) << r.out;

  // Listing the models needs no simulated board, so --sim is left out.
  ProgramResult models = run_lumdaq({"list", "--models"});
  ASSERT_EQ(models.status, 0) << describe(models);
  EXPECT_TRUE(contains(models.out, "taviro_hg")) << models.out;
  EXPECT_TRUE(contains(models.out, "plain")) << models.out;
}

// The device is given here as a full path; the next test gives it as a bare number. Both forms
// must work.
TEST(LumdaqInfo, PrintsIdentityResourcesAndProperties) {
  ProgramResult r = run_lumdaq({"--sim", "taviro", "info", "/dev/lumdaq0"});
  ASSERT_EQ(r.status, 0) << describe(r);
  EXPECT_TRUE(contains(r.out, "Taviro (BOARD_TAVIRO, device type 0xC301)")) << r.out;
  EXPECT_TRUE(contains(r.out, "drv_taviro")) << r.out;
  EXPECT_TRUE(contains(r.out, "iobase 0xE800")) << r.out;
  EXPECT_TRUE(contains(r.out, "PROP_AI_FIFO_SIZE")) << r.out;
}

// What follows the comma in a --sim entry sets up the simulated board. The switch value must come
// back in the output, which shows that it got through to the device.
TEST(LumdaqInfo, SimOptionsReachTheBoard) {
  ProgramResult r = run_lumdaq({"--sim", "taviro_hg,switch=3", "info", "0"});
  ASSERT_EQ(r.status, 0) << describe(r);
  EXPECT_TRUE(contains(r.out, "BOARD_TAVIRO_HG")) << r.out;
  EXPECT_TRUE(contains(r.out, "switch 3")) << r.out;
}

TEST(LumdaqInfo, MissingNodeAndUnservedTypeFailWithStatus1) {
  ProgramResult missing = run_lumdaq({"--sim", "taviro", "info", "/dev/lumdaq7"});
  EXPECT_EQ(missing.status, 1) << describe(missing);
  EXPECT_TRUE(contains(missing.err, "/dev/lumdaq7")) << missing.err;

  // The plain model has no plug-in that serves its type, so the error has to point the user to
  // --plugin, the option the port tests below use.
  ProgramResult unserved = run_lumdaq({"--sim", "plain", "info", "0"});
  EXPECT_EQ(unserved.status, 1) << describe(unserved);
  EXPECT_TRUE(contains(unserved.err, "--plugin")) << unserved.err;
}

// steps follows "port 0" and may hold several accesses, carried out in order in one run.
struct PortCase {
  std::vector<std::string> steps;
  const char* prints;
};

class LumdaqPort : public ::testing::TestWithParam<PortCase> {};

// The plain model returns what was written; the steps share one open device.
TEST_P(LumdaqPort, WriteThenReadRoundTrips) {
  // The plug-in has to be named because plain boards are not served by one on their own.
  std::vector<std::string> args = {"--sim", "plain", "--plugin", "drv_taviro", "port", "0"};
  args.insert(args.end(), GetParam().steps.begin(), GetParam().steps.end());
  ProgramResult r = run_lumdaq(args);
  ASSERT_EQ(r.status, 0) << describe(r);
  EXPECT_TRUE(contains(r.out, GetParam().prints)) << r.out;
}

// Offsets and values are accepted in decimal or hex, while offsets are printed in hex: 10 comes
// back as 0x0A and 63 as 0x3F. Values show both forms, so 0x5A is also 90 and 0x1234 is 4660. The
// --width after the read also covers the write before it, whose value needs 16 bits.
INSTANTIATE_TEST_SUITE_P(Widths, LumdaqPort,
                         ::testing::Values(PortCase{{"write", "0x08", "0x5a", "read", "0x08"}, "0x08: 0x5A (90)"},
                                           PortCase{{"write", "10", "0x1234", "read", "10", "--width", "16"},
                                                    "0x0A: 0x1234 (4660)"},
                                           PortCase{{"write", "63", "7", "read", "63"}, "0x3F: 0x07"}));

// A window of 16 bytes has offsets 0 to 15, so 16 is the first one outside. The number itself is a
// valid argument, so the refusal comes from the plug-in with status 1, and the message names the
// call that failed.
TEST(LumdaqPortFailure, OffsetBeyondTheWindowReportsThePluginCode) {
  ProgramResult r = run_lumdaq({"--sim", "plain,iolength=16", "--plugin", "drv_taviro", "port", "0", "read", "16"});
  EXPECT_EQ(r.status, 1) << describe(r);
  EXPECT_TRUE(contains(r.err, "lumdaq: ReadPortByte: ")) << r.err;
  EXPECT_TRUE(contains(r.err, "(code 64)")) << r.err;
}

// Skips when the plug-in does not serve the operation yet (27), so the test follows its arrival.
#define SKIP_IF_NOT_SERVED(result)                                                      \
  do {                                                                                  \
    if ((result).status == 1 && contains((result).err, "(code 27)")) GTEST_SKIP() << (result).err; \
  } while (0)

TEST(LumdaqAi, PrintsAPlausibleVoltageForChannel0) {
  ProgramResult r = run_lumdaq({"--sim", "taviro", "ai", "0", "--chan", "0", "--count", "2", "--interval", "10"});
  // This must come before the status check, because an operation that is not served also ends with
  // status 1. It is a macro because GTEST_SKIP returns from the function it stands in; inside a
  // helper, the test would carry on.
  SKIP_IF_NOT_SERVED(r);
  ASSERT_EQ(r.status, 0) << describe(r);
  std::istringstream lines(r.out);
  std::string line;
  int readings = 0;
  while (std::getline(lines, line)) {
    ASSERT_EQ(line.rfind("ch0: ", 0), 0u) << line;
    // The prefix "ch0: " checked above is five characters long, so parsing starts at the number
    // and stops at the unit after it.
    double volts = std::strtod(line.c_str() + 5, nullptr);
    EXPECT_LE(std::fabs(volts), 5.0) << line;  // gain code 0: +/-5 V
    EXPECT_TRUE(contains(line, " V")) << line;
    ++readings;
  }
  // Catches output that is empty or short, which the loop alone would accept.
  EXPECT_EQ(readings, 2);
}

TEST(LumdaqAi, ChannelOutsideTheBoardIsThePluginsInvalidChannel) {
  ProgramResult r = run_lumdaq({"--sim", "taviro", "ai", "0", "--chan", "16"});
  SKIP_IF_NOT_SERVED(r);
  EXPECT_EQ(r.status, 1) << describe(r);
  // The channel limit is the plug-in's to enforce: its own code must reach the user, with status 1
  // and not the 2 of a usage error.
  EXPECT_TRUE(contains(r.err, "(code 7)")) << r.err;
}

TEST(LumdaqScan, WritesAWellFormedCsvAndASummary) {
  const std::string csv = ::testing::TempDir() + "lumdaq_scan_test.csv";
  ProgramResult r = run_lumdaq(
      {"--sim", "taviro", "scan", "0", "--chans", "2", "--rate", "40000", "--count", "4096", "--csv", csv});
  SKIP_IF_NOT_SERVED(r);
  ASSERT_EQ(r.status, 0) << describe(r);
  // --count is the total over all channels, so 4096 samples on two channels make 2048 for each.
  EXPECT_TRUE(contains(r.out, "4096 samples (2048 per channel), 0 overruns")) << r.out;
  EXPECT_TRUE(contains(r.out, "ch1")) << r.out;

  std::istringstream lines(hosttest::read_file(csv));
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "ch0,ch1");
  int rows = 0;
  while (std::getline(lines, line)) {
    size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    ASSERT_EQ(line.find(',', comma + 1), std::string::npos) << line;
    for (const std::string& field : {line.substr(0, comma), line.substr(comma + 1)}) {
      char* end = nullptr;
      double v = std::strtod(field.c_str(), &end);
      // strtod leaves end at the first character it cannot use, so a terminator there means
      // nothing follows the number.
      EXPECT_EQ(*end, '\0') << line;
      EXPECT_LE(std::fabs(v), 5.0) << line;
    }
    ++rows;
  }
  EXPECT_EQ(rows, 2048);
  std::remove(csv.c_str());
}

TEST(LumdaqScan, DmaWhereTheBoardHasItAndTheInterruptStartElsewhere) {
  // the Dravel acquires by DMA: channel 2 holds its constant 1.25 V
  ProgramResult r = run_lumdaq({"--sim", "dravel", "scan", "0", "--dma", "--chans", "4", "--rate", "100000",
                                "--count", "4096"});
  SKIP_IF_NOT_SERVED(r);
  ASSERT_EQ(r.status, 0) << describe(r);
  // The same total is now shared by four channels, 1024 each.
  EXPECT_TRUE(contains(r.out, "4096 samples (1024 per channel), 0 overruns")) << r.out;
  // The input is constant, so all three figures are equal. The column spacing is part of the
  // match, so a change to the summary's layout has to be made here too.
  EXPECT_TRUE(contains(r.out, "ch2          1.250000     1.250000     1.250000")) << r.out;
  // the Taviro has no DMA start: the same request runs as an interrupt scan
  r = run_lumdaq({"--sim", "taviro", "scan", "0", "--dma", "--chans", "2", "--rate", "40000", "--count", "4096"});
  // --dma is thus a preference: a board without a DMA start still completes the scan with status
  // 0.
  ASSERT_EQ(r.status, 0) << describe(r);
  EXPECT_TRUE(contains(r.out, "4096 samples (2048 per channel), 0 overruns")) << r.out;
}

TEST(LumdaqWait, NoEventInTimeIsStatus1WithAPlainMessage) {
  ProgramResult r = run_lumdaq({"--sim", "taviro", "wait", "0", "low-half", "--ms", "20"});
  SKIP_IF_NOT_SERVED(r);
  EXPECT_EQ(r.status, 1) << describe(r);
  // Unlike the failures above, a wait that runs out reports on standard output, though its status
  // is still 1.
  EXPECT_TRUE(contains(r.out, "no event within 20 ms")) << r.out;
}

}  // namespace

// ------------------------------------------------------------------ the analog-output boards
TEST(LumdaqFennix, VoltageAndCurrentOutputsOnTheirBoards) {
  // This test and those below stand outside the unnamed namespace but can still use its helpers,
  // which are visible throughout this file.
  ProgramResult v = run_lumdaq({"--sim", "sarnel", "ao", "0", "--chan", "11", "--volts", "5"});
  ASSERT_EQ(v.status, 0) << describe(v);
  EXPECT_TRUE(contains(v.out, "code 12287")) << v.out;
  ProgramResult c = run_lumdaq({"--sim", "ivaro", "ao", "0", "--chan", "9", "--current", "12", "--range", "4:20"});
  ASSERT_EQ(c.status, 0) << describe(c);
  // 12 mA is the middle of the 4 to 20 mA range. The output must give the channel and the current
  // in mA, not a voltage.
  EXPECT_TRUE(contains(c.out, "ao9: 12.0000 mA")) << c.out;
  ProgramResult refused = run_lumdaq({"--sim", "hestrel", "ao", "0", "--chan", "0", "--volts", "1"});
  EXPECT_EQ(refused.status, 1) << describe(refused);  // 0 to 10 V is no Hestrel range
  EXPECT_TRUE(contains(refused.err, "(code 32)")) << refused.err;
}

// Each row starts with a number and a colon. Finding 248 as well as 0 shows that the dump goes on
// well past its first row.
TEST(LumdaqFennix, EepromDumpShowsTheCalibrationWords) {
  ProgramResult r = run_lumdaq({"--sim", "ivaro", "eeprom", "0", "dump"});
  ASSERT_EQ(r.status, 0) << describe(r);
  EXPECT_TRUE(contains(r.out, "  0:  8192 16383  8192 16383")) << r.out;
  EXPECT_TRUE(contains(r.out, "248:")) << r.out;
  // A board without the EEPROM must fail with a reason instead of printing an empty dump.
  ProgramResult none = run_lumdaq({"--sim", "hestrel", "eeprom", "0", "dump"});
  EXPECT_EQ(none.status, 1) << describe(none);
  EXPECT_TRUE(contains(none.err, "has no serial calibration EEPROM")) << none.err;
}

// ------------------------------------------------------------------ the waveform stream
TEST(LumdaqWave, PlaysTheWaveformAndReportsWhatItPlayed) {
  // At 1000 Hz, 0.2 s holds 200 periods of the sine, each made of 100 samples per channel at
  // 100000 S/s if the rate is per channel.
  ProgramResult r = run_lumdaq(
      {"--sim", "gorvath", "wave", "0", "--chans", "2", "--rate", "100000", "--shape", "sine", "--freq", "1000",
       "--seconds", "0.2"});
  EXPECT_EQ(r.status, 0) << r.err;
  // How much was played and how many halves were reloaded are left open; only the fixed wording
  // around those figures is checked.
  EXPECT_NE(r.out.find("played "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("on ao0,1: sine, 1000 Hz"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("halves reloaded"), std::string::npos) << r.out;
  ProgramResult bad = run_lumdaq({"--sim", "gorvath", "wave", "0", "--shape", "saw"});
  // An unknown shape is a usage mistake, hence 2 and not 1.
  EXPECT_EQ(bad.status, 2);
}

TEST(LumdaqProps, GorvathFiguresInTheirOwnForm) {
  ProgramResult r = run_lumdaq({"--sim", "gorvath", "props", "0"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The large rate must appear in its short form, 1e+07, with its unit. The padding between the
  // columns is matched as well.
  EXPECT_NE(r.out.find("PROP_MAX_AI_RATE           46  1e+07 S/s"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0..20 mA; 4..20 mA"), std::string::npos) << r.out;
}

// A Pendrak module reports no identity to its plug-in: the tool tells it which module the node
// holds, so the DMA scan of the two-output module runs as well as the interrupt scan.
class LumdaqPendrakScan : public ::testing::TestWithParam<bool> {};

TEST_P(LumdaqPendrakScan, SummarisesEveryChannel) {
  std::vector<std::string> args = {"--sim", "pendrak", "scan", "0", "--chans", "4", "--rate", "100000", "--count", "8192"};
  // The parameter only adds the option; the checks that follow are the same, so both ways of
  // scanning must give the same summary.
  if (GetParam()) args.push_back("--dma");
  ProgramResult r = run_lumdaq(args);
  SKIP_IF_NOT_SERVED(r);
  ASSERT_EQ(r.status, 0) << describe(r);
  // 8192 samples over four channels are 2048 each.
  EXPECT_TRUE(contains(r.out, "8192 samples (2048 per channel), 0 overruns")) << r.out;
  EXPECT_TRUE(contains(r.out, "ch3         -1.250000    -1.250000    -1.250000")) << r.out;  // the model's -1.25 V
}
// The lambda names the two cases "interrupt" and "dma" in the test list instead of 0 and 1.
// GoogleTest needs such names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Pendrak, LumdaqPendrakScan, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "dma" : "interrupt"); });

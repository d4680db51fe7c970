// lumdaq scan as a user runs it on the simulated boards (real-time engine): exact counts, stop
// signals, overruns, channel labels and the output formats.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "json_value.h"
#include "run_program.h"

namespace {

using hosttest::ProgramResult;
using hosttest::run_lumdaq;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string describe(const ProgramResult& r) {
  return "status " + std::to_string(r.status) + "\n--- stdout\n" + r.out + "--- stderr\n" + r.err;
}

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, sep)) fields.push_back(field);
  if (!line.empty() && line.back() == sep) fields.push_back("");
  return fields;
}

// A delimited scan file: '#' lines, the column header, the rows.
struct ScanFile {
  std::vector<std::string> comments;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  std::vector<size_t> gaps_before_row;  // rows that follow a gap mark
  uint64_t samples = 0;                 // fields with a value
};

ScanFile read_scan(const std::string& text, char sep = ',') {
  ScanFile f;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("#", 0) == 0) {
      f.comments.push_back(line);
      if (line.rfind("# gap:", 0) == 0) f.gaps_before_row.push_back(f.rows.size());
    } else if (f.columns.empty()) {
      f.columns = split(line, sep);
    } else {
      f.rows.push_back(split(line, sep));
      for (size_t c = 1; c < f.rows.back().size(); ++c)
        if (!f.rows.back()[c].empty()) ++f.samples;
    }
  }
  return f;
}

// Every row has the time and one field per channel; each field is a number or, in the last
// row only, empty (a scan cut short).
void expect_whole_rows(const ScanFile& f) {
  for (size_t r = 0; r < f.rows.size(); ++r) {
    ASSERT_EQ(f.rows[r].size(), f.columns.size()) << "row " << r;
    for (size_t c = 0; c < f.rows[r].size(); ++c) {
      const std::string& v = f.rows[r][c];
      if (v.empty()) {
        EXPECT_EQ(r + 1, f.rows.size()) << "empty field before the last row, row " << r;
        EXPECT_GT(c, 0u);
        continue;
      }
      char* end = nullptr;
      std::strtod(v.c_str(), &end);
      EXPECT_EQ(*end, '\0') << "row " << r << ": '" << v << "'";
    }
  }
}

std::string temp_path(const std::string& name) { return ::testing::TempDir() + "lumdaq_scan_" + name + "_" + std::to_string(getpid()); }

struct CountCase {
  const char* board;
  unsigned chans;
  unsigned rate;
  unsigned count;
  bool dma = false;
};

void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.board << " " << c.chans << " channels at " << c.rate << " S/s, count " << c.count << (c.dma ? " by DMA" : "");
}

class LumdaqScanCount : public ::testing::TestWithParam<CountCase> {};

// Exactly the count, whatever the FIFO blocks and the buffer halves: below one FIFO half, not a
// multiple of the channels, more than one buffer.
TEST_P(LumdaqScanCount, WritesExactlyTheSamplesAsked) {
  const CountCase& c = GetParam();
  const std::string csv = temp_path("count");
  std::vector<std::string> args = {"--sim", c.board, "scan", "0", "--chans", std::to_string(c.chans), "--rate",
                                   std::to_string(c.rate), "--count", std::to_string(c.count), "--csv", csv};
  if (c.dma) args.push_back("--dma");
  ProgramResult r = run_lumdaq(args);
  ASSERT_EQ(r.status, 0) << describe(r);
  ScanFile f = read_scan(hosttest::read_file(csv));
  std::remove(csv.c_str());
  expect_whole_rows(f);
  EXPECT_EQ(f.samples, c.count);
  EXPECT_EQ(f.rows.size(), (c.count + c.chans - 1) / c.chans);
  EXPECT_TRUE(contains(r.out, std::to_string(c.count) + " samples")) << r.out;
  ASSERT_GE(f.rows.size(), 2u);
  // The time column advances by one scan period per row.
  EXPECT_NEAR(std::strtod(f.rows[1][0].c_str(), nullptr), double(c.chans) / c.rate, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, LumdaqScanCount,
                         ::testing::Values(CountCase{"taviro", 1, 100, 10},        // one interrupt per sample
                                           CountCase{"taviro", 3, 30000, 1000},    // below a FIFO half, 3 channels
                                           CountCase{"taviro", 2, 40000, 4096},
                                           CountCase{"belvane", 2, 50000, 3000},   // 512-sample FIFO halves
                                           CountCase{"taviro", 1, 100000, 70000},  // refilled buffer
                                           // a board whose buffer rule is stricter than the tool knows
                                           CountCase{"dravel", 4, 100000, 1000, true},
                                           CountCase{"dravel", 3, 50000, 999, true},
                                           CountCase{"dravel_l", 2, 1000, 10}));  // a DMA start only

TEST(LumdaqScan, DmaWhereTheBoardHasItAndTheInterruptStartElsewhere) {
  // the Dravel acquires by DMA: channel 2 holds its constant 1.25 V
  ProgramResult r = run_lumdaq({"--sim", "dravel", "scan", "0", "--dma", "--chans", "4", "--rate", "100000",
                                "--count", "4096"});
  if (r.status == 1 && contains(r.err, "(code 27)")) GTEST_SKIP() << r.err;
  ASSERT_EQ(r.status, 0) << describe(r);
  EXPECT_TRUE(contains(r.out, "4096 samples (1024 per channel), 0 overruns")) << r.out;
  EXPECT_TRUE(contains(r.out, "ch2          1.250000     1.250000     1.250000")) << r.out;
  // the Taviro has no DMA start: the same request runs as an interrupt scan
  r = run_lumdaq({"--sim", "taviro", "scan", "0", "--dma", "--chans", "2", "--rate", "40000", "--count", "4096"});
  ASSERT_EQ(r.status, 0) << describe(r);
  EXPECT_TRUE(contains(r.out, "4096 samples (2048 per channel), 0 overruns")) << r.out;
}

// Each channel holds its own level (1, 2, 3, 4 V in the order read), so a column's values show
// that its label names the channel it came from.
TEST(LumdaqScan, BlocksThatWrapAreLabelledWithTheChannelsRead) {
  for (auto [board, start, expected] :
       {std::tuple{"taviro,sig14=dc:1,sig15=dc:2,sig0=dc:3,sig1=dc:4", "14", "time_s,ch14,ch15,ch0,ch1"},
        std::tuple{"corvix,sig30=dc:1,sig31=dc:2,sig0=dc:3,sig1=dc:4", "30", "time_s,ch30,ch31,ch0,ch1"}}) {
    ProgramResult r = run_lumdaq({"--sim", board, "scan", "0", "--start", start, "--chans", "4", "--rate", "1000",
                                  "--count", "8", "--out", "-"});
    ASSERT_EQ(r.status, 0) << describe(r);
    ScanFile f = read_scan(r.out);
    std::string header;
    for (const std::string& c : f.columns) header += (header.empty() ? "" : ",") + c;
    EXPECT_EQ(header, expected);
    ASSERT_EQ(f.rows.size(), 2u);
    for (const auto& row : f.rows)
      for (int c = 1; c <= 4; ++c) EXPECT_NEAR(std::strtod(row[c].c_str(), nullptr), c, 0.01) << board << " " << f.columns[c];
    EXPECT_TRUE(contains(r.err, "ch15") || contains(r.err, "ch31")) << r.err;  // the summary on stderr
  }
}

TEST(LumdaqScan, HeaderNamesTheBoardRateAndChannels) {
  ProgramResult r = run_lumdaq({"--sim", "taviro", "scan", "0", "--chans", "2", "--gains", "0,1", "--rate", "1000",
                                "--count", "4", "--out", "-", "--format", "tsv"});
  ASSERT_EQ(r.status, 0) << describe(r);
  ScanFile f = read_scan(r.out, '\t');
  EXPECT_EQ(f.columns, (std::vector<std::string>{"time_s", "ch0", "ch1"}));
  std::string comments;
  for (const std::string& c : f.comments) comments += c + "\n";
  EXPECT_TRUE(contains(comments, "BOARD_TAVIRO")) << comments;
  EXPECT_TRUE(contains(comments, "# started 20")) << comments;
  EXPECT_TRUE(contains(comments, "rate 1000 S/s")) << comments;
  EXPECT_TRUE(contains(comments, "ch1 gain 1")) << comments;
  EXPECT_EQ(f.rows.size(), 2u);
}

TEST(LumdaqScan, JsonLinesParseAndRawHasItsDescription) {
  ProgramResult r = run_lumdaq(
      {"--sim", "taviro", "scan", "0", "--chans", "2", "--rate", "1000", "--count", "5", "--out", "-", "--format", "json-lines"});
  ASSERT_EQ(r.status, 0) << describe(r);
  std::istringstream lines(r.out);
  std::string line;
  std::vector<hosttest::JsonValue> objects;
  while (std::getline(lines, line)) {
    auto v = hosttest::parse_json(line);
    ASSERT_TRUE(v) << line;
    objects.push_back(*v);
  }
  ASSERT_EQ(objects.size(), 5u);  // header, 3 scans, end
  ASSERT_TRUE(objects[0].get("header"));
  EXPECT_EQ(objects[0].get("header")->get("channels")->items.size(), 2u);
  EXPECT_EQ(objects[3].get("ch1")->kind, hosttest::JsonValue::Kind::kNull);  // the cut scan
  EXPECT_EQ(objects[4].get("end")->get("samples")->number, 5);

  const std::string raw = temp_path("raw");
  ProgramResult rr = run_lumdaq(
      {"--sim", "taviro", "scan", "0", "--chans", "2", "--rate", "1000", "--count", "6", "--out", raw, "--format", "raw"});
  ASSERT_EQ(rr.status, 0) << describe(rr);
  EXPECT_EQ(hosttest::read_file(raw).size(), 6 * sizeof(float));
  auto side = hosttest::parse_json(hosttest::read_file(raw + ".json"));
  ASSERT_TRUE(side) << hosttest::read_file(raw + ".json");
  EXPECT_EQ(side->get("format")->text, "float32le");
  EXPECT_EQ(side->get("end")->get("samples")->number, 6);
  std::remove(raw.c_str());
  std::remove((raw + ".json").c_str());

  ProgramResult to_stdout = run_lumdaq({"--sim", "taviro", "scan", "0", "--chans", "1", "--rate", "1000", "--count", "2",
                                        "--out", "-", "--format", "raw"});
  EXPECT_EQ(to_stdout.status, 2) << describe(to_stdout);
}

class LumdaqScanSignal : public ::testing::TestWithParam<int> {};

// A scan of 100 s at one interrupt per sample: stopped after a fraction of its first half.
TEST_P(LumdaqScanSignal, KeepsEverySampleAndEndsWithTheSignalsStatus) {
  const int sig = GetParam();
  const std::string csv = temp_path("signal");
  ProgramResult r = run_lumdaq(
      {"--sim", "taviro", "scan", "0", "--chans", "2", "--rate", "1000", "--count", "100000", "--csv", csv}, {},
      [sig, &csv](pid_t pid) {
        // Once the scan runs (its header is written), about 300 samples more.
        for (int i = 0; i < 500 && hosttest::read_file(csv).empty(); ++i) usleep(10 * 1000);
        usleep(300 * 1000);
        kill(pid, sig);
      });
  EXPECT_EQ(r.status, 128 + sig) << describe(r);
  ScanFile f = read_scan(hosttest::read_file(csv));
  std::remove(csv.c_str());
  expect_whole_rows(f);
  // About 300 samples had arrived (less than a half of 2048): all of them are written.
  EXPECT_GT(f.samples, 100u);
  EXPECT_LT(f.samples, 2048u);
  ASSERT_FALSE(f.comments.empty());
  const std::string& end = f.comments.back();
  EXPECT_TRUE(contains(end, "# end: " + std::to_string(f.samples) + " samples")) << end;
  EXPECT_TRUE(contains(end, "stopped by SIG")) << end;
  EXPECT_TRUE(contains(r.out, "stopped by SIG")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Signals, LumdaqScanSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

// The process (and with it the simulated board's clock) is held for 0.9 s: on resuming, the
// board delivers 90000 samples at once into a buffer of 65536, overwriting halves not taken.
TEST(LumdaqScan, AnOverrunIsCountedMarkedAndFailsTheRun) {
  const std::string csv = temp_path("overrun");
  ProgramResult r =
      run_lumdaq({"--sim", "taviro", "scan", "0", "--chans", "1", "--rate", "100000", "--count", "100000", "--csv", csv},
                 {}, [&csv](pid_t pid) {
                   // Held once the first half is written.
                   for (int i = 0; i < 500 && hosttest::read_file(csv).size() < 20000; ++i) usleep(10 * 1000);
                   kill(pid, SIGSTOP);
                   usleep(900 * 1000);
                   kill(pid, SIGCONT);
                 });
  EXPECT_EQ(r.status, 1) << describe(r);
  EXPECT_TRUE(contains(r.err, "samples lost")) << r.err;
  ScanFile f = read_scan(hosttest::read_file(csv));
  std::remove(csv.c_str());
  expect_whole_rows(f);
  ASSERT_FALSE(f.gaps_before_row.empty()) << "no gap marked";
  // Written and lost make up the count; the rows after a gap carry the time of their samples.
  const std::string& end = f.comments.back();
  unsigned long long written = 0, lost = 0;
  ASSERT_EQ(std::sscanf(end.c_str(), "# end: %llu samples, %llu lost", &written, &lost), 2) << end;
  EXPECT_EQ(written, f.samples);
  EXPECT_GT(lost, 0u);
  EXPECT_EQ(written + lost, 100000u);
  const size_t after = f.gaps_before_row.front();
  ASSERT_GT(after, 0u);
  ASSERT_LT(after, f.rows.size());
  const double step = std::strtod(f.rows[after][0].c_str(), nullptr) - std::strtod(f.rows[after - 1][0].c_str(), nullptr);
  EXPECT_GT(step, 1.5e-5) << "the time column jumps over the gap";
}

}  // namespace

// The parts of lumdaq with decisions of their own: buffer planning, the --sim set-up, ranges
// and numbers on the command line, per-channel statistics.
#include <gtest/gtest.h>

#include "channel_stats.h"
#include "cli_args.h"
#include "property_access.h"
#include "scan_plan.h"
#include "simulator_launch.h"

namespace {

using namespace lumdaq;

struct PlanCase {
  uint64_t requested;
  uint32_t half_fifo, channels, max_buffer;
  uint32_t buffer;  // 0: refused
  // True where the request is larger than the planned buffer, so the buffer has to be used more
  // than once.
  bool refill;
};

class ScanPlanning : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ScanPlanning, BufferIsTwoHalvesOfWholeFifoBlocksAndWholeScans) {
  // A half must be a common multiple of the FIFO block and the channel count. For 2048 and 3 that
  // is 6144, so the smallest buffer is 12288, and a limit of 65536 leaves room for five of those,
  // 61440.
  const PlanCase& c = GetParam();
  ScanPlan plan;
  bool ok = plan_scan(c.requested, c.half_fifo, c.channels, c.max_buffer, 1u << 20, &plan);
  if (c.buffer == 0) {
    // The plan is not looked at after a refusal, so nothing is required of its contents.
    EXPECT_FALSE(ok);
    return;
  }
  ASSERT_TRUE(ok);
  EXPECT_EQ(plan.buffer_samples, c.buffer);
  EXPECT_EQ(plan.half_samples * 2, plan.buffer_samples);
  EXPECT_EQ(plan.half_samples % c.half_fifo, 0u);
  EXPECT_EQ(plan.half_samples % c.channels, 0u);
  EXPECT_EQ(plan.refill, c.refill);
}

// Small requests are rounded up to whole units: 5 single samples become 6, two halves of 3. A
// max_buffer below one unit still yields one unit, but 1023 channels need 2 * 2048 * 1023 =
// 4190208 samples, more than the 1u << 20 passed as the hard limit, and are refused.
INSTANTIATE_TEST_SUITE_P(Cases, ScanPlanning,
                         ::testing::Values(PlanCase{4096, 2048, 2, 65536, 4096, false},     // fits as asked
                                           PlanCase{10, 2048, 1, 65536, 4096, false},       // far below one unit
                                           PlanCase{1000, 2048, 3, 65536, 12288, false},    // 3 channels: halves of 6144
                                           PlanCase{1024, 512, 2, 65536, 1024, false},      // Belvane FIFO
                                           PlanCase{5, 1, 1, 65536, 6, false},              // single samples
                                           PlanCase{100000, 2048, 1, 65536, 65536, true},   // refilled
                                           PlanCase{100000, 2048, 3, 65536, 61440, true},   // whole units within
                                           PlanCase{100000, 2048, 3, 1000, 12288, true},    // at least one unit
                                           PlanCase{1000, 2048, 1023, 65536, 0, false},     // one unit beyond the limit
                                           PlanCase{0, 2048, 1, 65536, 0, false}, PlanCase{4096, 0, 1, 65536, 0, false}));

struct SegmentCase {
  unsigned half;
  // delivered is the number of samples written since the start, from the index of the first one
  // still wanted; both count across all fills.
  uint64_t delivered, from;
  std::vector<HalfSegment> expected;
};

class HalfContents : public ::testing::TestWithParam<SegmentCase> {};

// Halves of 100 samples: the low half takes fills 0, 2, 4..., the high half 1, 3, 5...
TEST_P(HalfContents, SamplesOfTheLatestFillsFromTheFirstWanted) {
  // After 230 samples the low half holds 200 to 229 at its head, while 30 to 99 of fill 0 are
  // still intact behind them. It therefore gives two segments, the older first; with from = 60 the
  // old one shrinks to 60 to 99.
  const SegmentCase& c = GetParam();
  std::vector<HalfSegment> got = half_segments(c.half, c.delivered, c.from, 100);
  // Stops on a different length, because the loop indexes both vectors by the size of got.
  ASSERT_EQ(got.size(), c.expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, c.expected[i].first) << i;
    EXPECT_EQ(got[i].offset, c.expected[i].offset) << i;
    EXPECT_EQ(got[i].count, c.expected[i].count) << i;
  }
}

// In the last row 450 samples are delivered: fill 4 is under way in the low half, so the high half
// still holds fill 3 complete, samples 300 to 399. Fill 1 has been overwritten and is not
// reported, although from is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, HalfContents,
    ::testing::Values(SegmentCase{0, 0, 0, {}},                          // nothing yet
                      SegmentCase{0, 37, 0, {{0, 0, 37}}},               // a half not full
                      SegmentCase{1, 37, 0, {}},                         // the high half not begun
                      SegmentCase{0, 100, 0, {{0, 0, 100}}},             // full
                      SegmentCase{0, 150, 100, {}},                      // already taken
                      SegmentCase{1, 150, 100, {{100, 0, 50}}},          // second half filling
                      SegmentCase{0, 230, 200, {{200, 0, 30}}},          // wrapped: fill 2
                      SegmentCase{0, 230, 0, {{30, 30, 70}, {200, 0, 30}}},  // old tail, then the new head
                      SegmentCase{0, 230, 60, {{60, 60, 40}, {200, 0, 30}}},
                      SegmentCase{1, 450, 0, {{300, 0, 100}}}));  // the low half refilling

TEST(SimSetup, BoardsGoToConsecutiveNodesAndFullEntriesStayAsGiven) {
  EXPECT_EQ(sim_setup_from_boards({"taviro"}), "/dev/lumdaq0=taviro");
  EXPECT_EQ(sim_setup_from_boards({"taviro_hg,switch=3", "corvix"}),
            "/dev/lumdaq0=taviro_hg,switch=3;/dev/lumdaq1=corvix");
  // An entry that names its node keeps it and is not renumbered to lumdaq0.
  EXPECT_EQ(sim_setup_from_boards({"/dev/lumdaq4=plain,iolength=16"}), "/dev/lumdaq4=plain,iolength=16");
}

struct RangeCase {
  const char* text;
  // 1 when the text has the ext: prefix, 0 otherwise.
  INT16U reference;
  float min, max;
};

class OutputRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(OutputRanges, Parse) {
  OutputRange r = parse_output_range(GetParam().text);
  EXPECT_EQ(r.reference, GetParam().reference);
  EXPECT_FLOAT_EQ(r.min, GetParam().min);
  EXPECT_FLOAT_EQ(r.max, GetParam().max);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputRanges,
                         ::testing::Values(RangeCase{"0:10", 0, 0, 10}, RangeCase{"0:5", 0, 0, 5},
                                           RangeCase{"ext:-10:0", 1, -10, 0}, RangeCase{"ext:0:2.5", 1, 0, 2.5f}));

TEST(OutputRanges, OthersAreUsageErrors) {
  // "0:7" is well formed but still refused: without ext: the numbers must be one of the ranges on
  // offer, not just any pair. The other texts lack a bound or hold something that is not a number.
  for (const char* bad : {"0:7", "ext:", "ext:1", "ext:a:b", "10", ""})
    EXPECT_THROW(parse_output_range(bad), UsageError) << bad;
}

TEST(Numbers, DecimalWithLeadingZeroIsNotOctalAndHexNeeds0x) {
  EXPECT_EQ(parse_integer("010", "n", 0, 100), 10);
  EXPECT_EQ(parse_integer("0x1F", "n", 0, 100), 31);
  // The largest unsigned 32-bit value must come through unchanged, which a signed 32-bit
  // intermediate could not manage.
  EXPECT_EQ(parse_integer("4294967295", "n", 0, 0xFFFFFFFFLL), 0xFFFFFFFFLL);
  // Hex digits without the 0x prefix are an error; the number is not cut short to 1.
  EXPECT_THROW(parse_integer("1F", "n", 0, 100), UsageError);
  EXPECT_THROW(parse_integer("101", "n", 0, 100), UsageError);
  EXPECT_THROW(parse_integer("", "n", 0, 100), UsageError);
}

TEST(Options, ValuesNegativeNumbersAndUnknownOptions) {
  // The flag beside each name tells whether the option takes a value. That decides how a leading
  // dash is read: -2.5 follows --volts and is its value, while -3 follows a finished option and
  // becomes a positional.
  ParsedArgs a({"/dev/lumdaq0", "--volts", "-2.5", "--chan=1", "-3"}, {{"volts", true}, {"chan", true}});
  EXPECT_DOUBLE_EQ(a.number("volts", 0), -2.5);
  EXPECT_EQ(a.integer("chan", 0, 0, 9), 1);
  EXPECT_EQ(a.positionals(), (std::vector<std::string>{"/dev/lumdaq0", "-3"}));
  // Three separate refusals: a name that is not declared, a missing value, and a value given to an
  // option that takes none.
  EXPECT_THROW(ParsedArgs({"--bogus"}, {}), UsageError);
  EXPECT_THROW(ParsedArgs({"--chan"}, {{"chan", true}}), UsageError);
  EXPECT_THROW(ParsedArgs({"--raw=1"}, {{"raw", false}}), UsageError);
}

TEST(ChannelStats, SamplesAreAssignedByTheirIndexAcrossGaps) {
  ChannelStats stats(2);
  const float after_gap[] = {-5.0f, 5.0f};  // index 7 is channel 1, index 8 channel 0
  // The channel is the index modulo the channel count, 7 % 2 = 1, so the first sample passed in
  // goes to channel 1. Counting from the start of each call would swap the two.
  stats.add(7, after_gap, 2);
  EXPECT_DOUBLE_EQ(stats.channels()[0].max, 5.0);
  EXPECT_DOUBLE_EQ(stats.channels()[1].min, -5.0);
}

TEST(ChannelStats, SamplesAreAssignedInScanOrderAcrossHalves) {
  ChannelStats stats(2);
  const float first[] = {1.0f, -1.0f, 3.0f, -3.0f};
  const float second[] = {2.0f, -2.0f};
  stats.add(0, first, 4);
  // The second block continues at index 4, so channel 0 collects 1, 3 and 2 with mean 2, and
  // channel 1 collects -1, -3 and -2 with mean -2.
  stats.add(4, second, 2);
  ASSERT_EQ(stats.total(), 6u);
  EXPECT_DOUBLE_EQ(stats.channels()[0].min, 1.0);
  EXPECT_DOUBLE_EQ(stats.channels()[0].max, 3.0);
  EXPECT_DOUBLE_EQ(stats.channels()[0].mean(), 2.0);
  EXPECT_DOUBLE_EQ(stats.channels()[1].min, -3.0);
  EXPECT_DOUBLE_EQ(stats.channels()[1].mean(), -2.0);
}

}  // namespace

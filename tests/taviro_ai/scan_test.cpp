// Scan programming (FIDs 3 and 9) as the board sees it: multiplexer and range writes, pairs,
// wrap-around, the 32-channel Corvix boards, and each variant's gain table and channel count.
#include <algorithm>

#include "tavai.h"

namespace tavai {
namespace {

// Programs scans on simulated boards and compares the register writes, in order, with tables. For
// a ScanCase row the test sets the pair mask first, since it decides which channels merge, then
// clears the log, programs the scan and checks the multiplexer, range and FIFO writes and the time
// taken. The VariantTable tests further down leave the write sequence aside and probe which gain
// codes and how many channels a type accepts.
struct ScanCase {
  const char* name;
  uint32_t type;
  uint32_t mask;  // PROP_AI_CHAN_CONFIG before programming
  INT16U start;
  std::vector<INT16U> gains;
  std::vector<Write> expect;  // writes to offsets 2, 4 and 5
};
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// A channel is selected at offsets 4 and 5, then its range byte goes to offset 2; the last two
// writes set scan start and stop. In pair_with_odd_start the mask joins 0 and 1, so start 1
// becomes 0 and code 1 becomes 0x20 + 1 = 0x21; channel 2 follows alone with 0x02, and the scan
// runs from 0 to 2. When a pair comes last the stop is its odd channel, 5 in all_pairs_odd_start.
const ScanCase kScans[] = {
    {"channel3_bipolar", BOARD_TAVIRO, 0, 3, {0}, {{4, 3}, {5, 3}, {2, 0x00}, {4, 3}, {5, 3}}},
    {"channel3_unipolar", BOARD_TAVIRO, 0, 3, {16}, {{4, 3}, {5, 3}, {2, 0x10}, {4, 3}, {5, 3}}},
    {"pair_with_odd_start", BOARD_TAVIRO, 0x0003, 1, {1, 2},
     {{4, 0}, {5, 0}, {2, 0x21}, {4, 2}, {5, 2}, {2, 0x02}, {4, 0}, {5, 2}}},
    {"wraps_at_16", BOARD_TAVIRO, 0, 14, {0, 1, 2, 3},
     {{4, 14}, {5, 14}, {2, 0}, {4, 15}, {5, 15}, {2, 1}, {4, 0}, {5, 0}, {2, 2}, {4, 1}, {5, 1}, {2, 3},
      {4, 14}, {5, 1}}},
    {"all_pairs_odd_start", BOARD_TAVIRO, 0xFFFF, 3, {0, 16},
     {{4, 2}, {5, 2}, {2, 0x20}, {4, 4}, {5, 4}, {2, 0x30}, {4, 2}, {5, 5}}},
    {"corvix_wraps_at_32", BOARD_CORVIX, 0, 30, {0, 1, 2, 3},
     {{4, 30}, {5, 30}, {2, 0}, {4, 31}, {5, 31}, {2, 1}, {4, 0}, {5, 0}, {2, 2}, {4, 1}, {5, 1}, {2, 3},
      {4, 30}, {5, 1}}},
    {"corvix_top_pair", BOARD_CORVIX_B, 0xC0000000u, 31, {4}, {{4, 30}, {5, 30}, {2, 0x24}, {4, 30}, {5, 31}}},
    {"high_gain_codes", BOARD_TAVIRO_HG, 0, 0, {7, 19},
     {{4, 0}, {5, 0}, {2, 0x07}, {4, 1}, {5, 1}, {2, 0x13}, {4, 0}, {5, 1}}},
};

class ScanProgramming : public TavAi, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanProgramming, WritesMultiplexerAndRanges) {
  const ScanCase& c = GetParam();
  open(c.type);
  if (c.mask) { ASSERT_EQ(sd_mask(c.mask), 0); }
  lumsim::clear_logs();
  const uint64_t t0 = lumsim::now_usec();
  ASSERT_EQ(mai_config(c.start, c.gains), 0);
  EXPECT_EQ(writes({2, 4, 5}), c.expect);
  EXPECT_EQ(model().scan_start(), c.expect[c.expect.size() - 2].val);
  EXPECT_EQ(model().scan_stop(), c.expect.back().val);

  // the control byte is cleared to its top bits first; the FIFO is reset after settling
  const auto all = log();
  const auto first_write = std::find_if(all.begin(), all.end(), [](const auto& a) { return a.write; });
  ASSERT_NE(first_write, all.end());
  EXPECT_EQ(first_write->offset, 6u);
  EXPECT_EQ(first_write->width, 1u);
  const auto tail = writes({8, 9});
  EXPECT_EQ(tail, (std::vector<Write>{{8, 0}, {9, 0}}));
  // The virtual clock must have moved on by at least 100000 microseconds, the 100 ms settling
  // wait.
  EXPECT_GE(lumsim::now_usec() - t0, 100000u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanProgramming, ::testing::ValuesIn(kScans),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TavAi, SingleChannelConfigUsesTheSameProgramming) {
  open(BOARD_TAVIRO);
  ASSERT_EQ(ai_config(3, 16), 0);
  EXPECT_EQ(writes({2, 4, 5}), (std::vector<Write>{{4, 3}, {5, 3}, {2, 0x10}, {4, 3}, {5, 3}}));
  EXPECT_EQ(model().range_byte(3), 0x10);
}

TEST_F(TavAi, LaterBadCodeLeavesEarlierChannelsProgrammed) {
  open(BOARD_TAVIRO);
  // Code 5 is valid only on the high-gain variants. Channel 0 is already written when channel 1
  // fails, and neither the final start and stop writes nor the FIFO reset follow.
  ASSERT_EQ(mai_config(0, {1, 5}), ERR_INVALID_GAIN);
  EXPECT_EQ(writes({2, 4, 5}), (std::vector<Write>{{4, 0}, {5, 0}, {2, 0x01}}));
  EXPECT_TRUE(writes({8, 9}).empty());
}

// ---------------------------------------------------------------- per variant
struct GainTable {
  uint32_t type;
  std::vector<INT16U> codes;
  INT16U phys;
};
void PrintTo(const GainTable& c, std::ostream* os) { *os << std::hex << c.type; }

const GainTable kTables[] = {
    {BOARD_TAVIRO, {0, 1, 2, 3, 4, 16, 17, 18, 19}, 16},
    {BOARD_TAVIRO_L, {0, 1, 2, 3, 4, 16, 17, 18, 19}, 16},
    {BOARD_TAVIRO_HG, {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19}, 16},
    {BOARD_TAVIRO_HGL, {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19}, 16},
    {BOARD_BELVANE_L, {0, 1, 2, 3, 4}, 16},
    {BOARD_BELVANE, {0, 1, 2, 3, 4}, 16},
    {BOARD_CORVIX, {0, 1, 2, 3, 4, 16, 17, 18, 19}, 32},
    {BOARD_CORVIX_B, {0, 1, 2, 3, 4, 16, 17, 18, 19}, 32},
};

class VariantTable : public TavAi, public ::testing::WithParamInterface<GainTable> {};

TEST_P(VariantTable, AcceptsExactlyItsGainCodes) {
  open(GetParam().type);
  const auto& codes = GetParam().codes;
  // Running up to 39 covers the gap between the low codes and 16 as well as the codes above 19.
  for (INT16U g = 0; g < 40; g++) {
    const bool valid = std::find(codes.begin(), codes.end(), g) != codes.end();
    EXPECT_EQ(ai_config(0, g), valid ? ERR_NONE : ERR_INVALID_GAIN) << "code " << g;
  }
}

TEST_P(VariantTable, ServesItsPhysicalChannels) {
  open(GetParam().type);
  const INT16U p = GetParam().phys;
  EXPECT_EQ(ai_config(static_cast<INT16U>(p - 1), 0), 0);
  EXPECT_EQ(model().range_byte(p - 1), 0x00);
  lumsim::clear_logs();
  EXPECT_EQ(ai_config(p, 0), ERR_INVALID_CHANNEL);
  // One gain per physical channel fills the board exactly; one more would bring the scan round to
  // its first channel again and is refused.
  std::vector<INT16U> all(p, 0);
  EXPECT_EQ(mai_config(0, all), 0);
  all.push_back(0);
  EXPECT_EQ(mai_config(0, all), ERR_INVALID_CHANNEL);
}

INSTANTIATE_TEST_SUITE_P(Variants, VariantTable, ::testing::ValuesIn(kTables), [](const auto& info) {
  for (const auto& v : variants())
    if (v.type == info.param.type) return std::string(v.name);
  return std::string("unknown");
});

}  // namespace
}  // namespace tavai

// The 64-channel table: the walk as a pure function (pairs, wrap, odd paired starts), the same
// walk in the register log of a configuration, the refusals that write nothing, and property 9,
// which completes pairs.
#include <vector>

#include "lorvek.h"
#include "lorvek_scan.h"

namespace lorvek {
namespace {

using lum::lorvek::PlanScan;
using lum::lorvek::ScanPlan;

struct WalkCase {
  const char* name;
  uint32_t lo, hi;  // differential mask
  INT16U start, num;
  std::vector<INT16U> codes;
  std::vector<unsigned> channels;  // walked, in order
  std::vector<unsigned> members;   // of these, the odd members of pairs
  unsigned first, stop;
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

const WalkCase kWalks[] = {
    {"single_ended", 0, 0, 0, 4, {0, 0, 0, 0}, {0, 1, 2, 3}, {}, 0, 3},
    {"pair_0_in_four", 0x3, 0, 0, 4, {0, 0, 0, 0}, {0, 1, 2, 3, 4}, {1}, 0, 4},
    {"odd_paired_start_moves_down", 0xC, 0, 3, 2, {1, 2}, {2, 3, 4}, {3}, 2, 4},
    {"odd_unpaired_start_stays", 0xC, 0, 1, 2, {1, 2}, {1, 2}, {}, 1, 3},
    {"wrap_past_63", 0, 0, 62, 4, {0, 0, 0, 0}, {62, 63, 0, 1}, {}, 62, 1},
    {"pair_last_stop_plus_one", 0, 0xC0000000u, 60, 3, {0, 0, 0}, {60, 61, 62}, {}, 60, 63},
    {"pair_across_the_wrap", 0x3, 0xC0000000u, 62, 2, {0, 0}, {62, 63, 0}, {63}, 62, 1},
    {"second_word", 0, 0x3, 31, 2, {0, 0}, {31, 32}, {}, 31, 33},
};

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, ChannelsStartAndStop) {
  const WalkCase& c = GetParam();
  const INT32U mask[2] = {c.lo, c.hi};
  const ScanPlan p = PlanScan(mask, c.start, c.num, c.codes.data());
  std::vector<unsigned> channels, members;
  for (unsigned i = 0; i < p.steps; ++i) {
    channels.push_back(p.walk[i].channel);
    if (p.walk[i].member) members.push_back(p.walk[i].channel);
  }
  EXPECT_EQ(channels, c.channels);
  EXPECT_EQ(members, c.members);
  EXPECT_EQ(p.start, c.first);
  EXPECT_EQ(p.stop, c.stop);
}

INSTANTIATE_TEST_SUITE_P(Cases, Walk, ::testing::ValuesIn(kWalks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompletePairs, EveryChannelMarksItsPartner) {
  struct {
    uint32_t in_lo, in_hi, lo, hi;
  } cases[] = {
      {0x1, 0, 0x3, 0},                  // channel 0 (as before)
      {0x4, 0, 0xC, 0},                  // channel 2 marks 3, not 1
      {0, 0x2, 0, 0x3},                  // channel 33 marks 32
      {0x80000000u, 0, 0xC0000000u, 0},  // channel 31 marks 30
      {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    INT32U m[2] = {c.in_lo, c.in_hi};
    lum::lorvek::CompletePairs(m);
    EXPECT_EQ(m[0], c.lo);
    EXPECT_EQ(m[1], c.hi);
  }
}

TEST_F(LorvekTest, ConfigurationWritesEveryWalkedChannel) {
  open();
  ASSERT_EQ(sd_mask(0x3), 0);
  lumsim::clear_logs();
  ASSERT_EQ(mai_config(0, {1, 16, 2, 3}), 0);
  // the pair's odd member gets its partner's byte; then start, stop and the two end writes
  const std::vector<Write> want = {
      {4, 0}, {5, 0}, {2, 0x21}, {4, 1}, {5, 1}, {2, 0x21}, {4, 2}, {5, 2}, {2, 0x10}, {4, 3}, {5, 3}, {2, 0x02},
      {4, 4}, {5, 4}, {2, 0x03}, {4, 0}, {5, 4}, {8, 0}, {9, 0}};
  EXPECT_EQ(writes({2, 4, 5, 8, 9}), want);
  EXPECT_EQ(model().adc().range_byte(1), 0x21);
  EXPECT_EQ(model().adc().scan_stop(), 4u);
}

TEST_F(LorvekTest, WrappedScanInTheRegisterLog) {
  open();
  ASSERT_EQ(mai_config(63, {0, 17}), 0);
  const std::vector<Write> want = {{4, 63}, {5, 63}, {2, 0x00}, {4, 0}, {5, 0}, {2, 0x11}, {4, 63}, {5, 0}, {8, 0}, {9, 0}};
  EXPECT_EQ(writes({2, 4, 5, 8, 9}), want);
}

TEST_F(LorvekTest, RefusedConfigurationsWriteNothing) {
  open();
  ASSERT_EQ(sd_mask(0x3), 0);  // 63 logical channels
  lumsim::clear_logs();
  std::vector<INT16U> g64(64, 0), g65(65, 0);
  PT_MAIConfig null_list{1, 0, nullptr};
  PT_AIConfig bad_gain{0, 33};
  EXPECT_EQ(mai_config(64, {0}), ERR_INVALID_CHANNEL);
  EXPECT_EQ(mai_config(0, {}), ERR_INVALID_CHANNEL);
  EXPECT_EQ(mai_config(0, g65), ERR_INVALID_CHANNEL);
  EXPECT_EQ(mai_config(0, g64), ERR_INVALID_CHANNEL);  // more than the mask leaves
  EXPECT_EQ(call(9, &null_list), ERR_INVALID_GAIN);
  EXPECT_EQ(mai_config(0, {0, 0, 5}), ERR_INVALID_GAIN);  // the third code is checked before any write
  EXPECT_EQ(call(3, &bad_gain), ERR_INVALID_GAIN);
  EXPECT_EQ(call_null(9), ERR_INVALID_PARAM);
  EXPECT_EQ(all_writes(), 0u);
  g64.pop_back();
  EXPECT_EQ(mai_config(0, g64), 0);  // 63 fit
}

TEST_F(LorvekTest, PropertyNineCompletesPairs) {
  open();
  struct {
    uint32_t lo, hi, want_lo, want_hi;
  } cases[] = {{0x4, 0, 0xC, 0}, {0, 0x2, 0, 0x3}, {0x1, 0, 0x3, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(sd_mask(c.lo, c.hi), 0);
    INT32U got[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    INT32U len = 8;
    ASSERT_EQ(get_prop(PROP_AI_CHAN_CONFIG, got, &len), 0);
    EXPECT_EQ(len, 8u);
    EXPECT_EQ(got[0], c.want_lo);
    EXPECT_EQ(got[1], c.want_hi);
  }
  // a short buffer changes nothing
  const INT32U other[2] = {0xF0, 0};
  EXPECT_EQ(set_prop(PROP_AI_CHAN_CONFIG, other, 7), ERR_INVALID_PARAM);
  INT32U got[2] = {};
  INT32U len = 8;
  ASSERT_EQ(get_prop(PROP_AI_CHAN_CONFIG, got, &len), 0);
  EXPECT_EQ(got[0], 0x3u);
  INT32U small = 4;
  EXPECT_EQ(get_prop(PROP_AI_CHAN_CONFIG, got, &small), ERR_INVALID_PARAM);
}

TEST_F(LorvekTest, ChannelTwoPairReadsTheDifferenceOfTwoAndThree) {
  open();
  model().adc().set_voltage(2, 1.0);
  model().adc().set_voltage(3, 0.25);
  model().adc().set_voltage(4, -2.0);
  ASSERT_EQ(sd_mask(0x4), 0);  // channel 2 alone names the pair 2/3
  ASSERT_EQ(mai_config(2, {0, 0}), 0);
  FP32 v[2] = {};
  INT16U gains[2] = {0, 0};
  PT_MAIVoltageIn r{2, 2, gains, 0, v};
  ASSERT_EQ(call(11, &r), 0);
  EXPECT_NEAR(v[0], 0.75, 2e-4);
  EXPECT_NEAR(v[1], -2.0, 2e-4);  // channel 4: channel 3 is the pair's
}

}  // namespace
}  // namespace lorvek

// Queue programming (DLL_MAIConfig, DLL_AIConfig and every start): the writes the board sees,
// differential pairs and the wrap at channel 16, and codes refused before any write.
#include "dravel.h"
#include "dravel_queue.h"

namespace dravel {
namespace {

struct QueueCase {
  const char* name;
  INT32U mask;                 // property 9 (pairs completed for channels 0-7)
  INT16U start;
  std::vector<INT16U> codes;
  INT32S expect;
  std::vector<Write> writes;   // to 0x02, 0x04, 0x05, 0x08, 0x09
};
void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }

std::vector<Write> Entry(uint32_t ch, uint32_t range) { return {{4, ch}, {5, ch}, {2, range}}; }
std::vector<Write> Tail(uint32_t start, uint32_t stop) { return {{4, start}, {5, stop}, {8, 0}, {9, 0}}; }
std::vector<Write> Cat(std::initializer_list<std::vector<Write>> parts) {
  std::vector<Write> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const QueueCase kQueues[] = {
    {"one_channel", 0, 3, {17}, 0, Cat({Entry(3, 17), Tail(3, 3)})},
    {"wraps_after_channel15", 0, 14, {0, 1, 2, 4}, 0,
     Cat({Entry(14, 0), Entry(15, 1), Entry(0, 2), Entry(1, 4), Tail(14, 1)})},
    {"pair_takes_one_code", 0x3, 0, {1, 16}, 0, Cat({Entry(0, 0x21), Entry(2, 16), Tail(0, 2)})},
    {"odd_start_of_a_pair_is_lowered", 0x3, 1, {2}, 0, Cat({Entry(0, 0x22), Tail(0, 1)})},
    {"last_entry_differential", 0xC, 1, {0, 4}, 0, Cat({Entry(1, 0), Entry(2, 0x24), Tail(1, 3)})},
    {"code5_refused", 0, 0, {0, 5}, ERR_INVALID_GAIN, {}},
    {"code15_refused", 0, 0, {15}, ERR_INVALID_GAIN, {}},
    {"code20_refused", 0, 0, {20}, ERR_INVALID_GAIN, {}},
    {"start16", 0, 16, {0}, ERR_INVALID_CHANNEL, {}},
    {"more_entries_than_inputs", 0x3, 0, std::vector<INT16U>(16, 0), ERR_INVALID_CHANNEL, {}},
    {"no_entries", 0, 0, {}, ERR_INVALID_CHANNEL, {}},
};

class Queue : public DravelTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(Queue, ProgramsTheBoard) {
  const QueueCase& c = GetParam();
  open();
  if (c.mask) {
    ASSERT_EQ(sd_mask(c.mask), 0);
  }
  lumsim::clear_logs();
  std::vector<INT16U> codes = c.codes;
  const INT16U n = static_cast<INT16U>(codes.size());
  codes.push_back(0);  // a list is always there, also for no entries
  PT_MAIConfig r{n, c.start, codes.data()};
  EXPECT_EQ(call(9, &r), c.expect);
  EXPECT_EQ(writes({2, 4, 5, 8, 9}), c.writes);
  if (c.expect != 0) {
    EXPECT_EQ(all_writes(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Queue, ::testing::ValuesIn(kQueues),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DravelTest, QueueDrivesTheBoardsScan) {
  open();
  ASSERT_EQ(sd_mask(0x3), 0);
  ASSERT_EQ(mai_config(0, {1, 16}), 0);
  auto& adc = model().adc();
  EXPECT_EQ(adc.range_byte(0), 0x21);
  EXPECT_EQ(adc.range_byte(2), 16);
  EXPECT_EQ(adc.scan_start(), 0u);
  EXPECT_EQ(adc.scan_stop(), 2u);
  // the pair is one sample, then channel 2, then the pair again
  EXPECT_EQ(adc.next_channel(0), 2u);
  EXPECT_EQ(adc.next_channel(2), 0u);
}

TEST_F(DravelTest, AIConfigServesOnlyTheFullBoard) {
  open(BOARD_DRAVEL_L);
  PT_AIConfig r{0, 0};
  EXPECT_EQ(call(3, &r), ERR_BOARD_NOT_SUPPORTED);
  EXPECT_EQ(all_writes(), 0u);
  EXPECT_EQ(mai_config(0, {0}), 0);  // the multi-channel form serves every type
}

TEST_F(DravelTest, NullGainArrayAndTables) {
  open();
  PT_MAIConfig r{1, 0, nullptr};
  EXPECT_EQ(call(9, &r), ERR_NULL_POINTER);
  for (INT32U fid : {3u, 5u, 6u, 7u, 9u, 10u, 11u, 57u, 58u, 63u, 64u, 101u}) EXPECT_EQ(call_null(fid), ERR_INVALID_PARAM) << fid;
  EXPECT_EQ(plug->entry(9, 0, reinterpret_cast<PTR_T>(&r)), ERR_INVALID_HANDLE);
  EXPECT_EQ(all_writes(), 0u);
}

}  // namespace
}  // namespace dravel

// The walk alone, with masks that property 9 can leave: half pairs above channel 7.
namespace dravel {
namespace {

using lum::dravel::PlanQueue;

TEST(QueuePlan, HalfPairsStayWithinTheQueue) {
  const INT16U codes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  struct {
    INT32U mask;
    INT16U start, num;
    INT16U stop, num_chan;
  } cases[] = {
      {0x0000, 0, 16, 15, 16},
      {0xAA00, 8, 4, 14, 7},   // odd bits only: every odd channel skipped
      {0x5500, 8, 4, 11, 4},   // even bits only: differential entries, the odd channels kept
      {0xFFFF, 15, 8, 13, 15}, // all pairs from the last channel: lowered to 14, wraps to 12/13
  };
  for (const auto& c : cases) {
    const auto p = PlanQueue(c.mask, c.start, c.num, codes);
    EXPECT_EQ(p.count, c.num) << std::hex << c.mask;
    EXPECT_EQ(p.stop, c.stop) << std::hex << c.mask;
    EXPECT_EQ(p.num_chan, c.num_chan) << std::hex << c.mask;
    for (INT16U k = 0; k < p.count; ++k) {
      EXPECT_LT(p.entries[k].channel, 16u);
      EXPECT_EQ(p.entries[k].range & 0x1F, codes[k]);
    }
  }
}

}  // namespace
}  // namespace dravel

// A running acquisition: halves filling, flags and events, overrun, the end of a buffer, and the
// transfer of one half as raw codes or volts (FIDs 63, 64, 78, 118).
#include <cmath>

#include "fai.h"

namespace tavai {
namespace {

class Acquisition : public FaiTest {
 protected:
  // Takes the next pending event off the queue, so repeated calls give the order in which events
  // are delivered. EVT_NONE means that nothing is pending.
  INT32U event() {
    PT_CheckEvent e{0, 0};
    EXPECT_EQ(call(78, &e), 0);
    return e.EventType;
  }
};

TEST_F(Acquisition, HalvesFillAndAreTakenInTurn) {
  open(BOARD_TAVIRO);
  enable({EVT_AI_TERMINATED, EVT_AI_OVERRUN, EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY});
  model().set_voltage(0, 1.0);
  model().set_voltage(1, -2.0);
  ASSERT_EQ(start_scan(0, {0, 0}, 4096, 1000, 1), 0);

  ASSERT_EQ(lumsim::advance(node, 2048), 2048u);
  EXPECT_EQ(event(), EVT_AI_LOW_HALF_READY);
  PT_FAICheck c = check();
  // ActiveBuf is the half being filled: 1 after 2048 of the 4096 samples, back to 0 when the
  // buffer wraps. HalfReady names the half waiting to be taken, 1 for the low one, 2 for the high
  // one and 0 for neither.
  EXPECT_EQ(c.ActiveBuf, 1);
  EXPECT_EQ(c.stopped, 0);
  EXPECT_EQ(c.retrieved, 2048u);
  EXPECT_EQ(c.overrun, 0);
  EXPECT_EQ(c.HalfReady, 1);

  std::vector<INT16U> raw(2048, 0);
  ASSERT_EQ(transfer(0, 2048, 0, raw.data()), 0);
  EXPECT_EQ(std::memcmp(raw.data(), buf.data(), 4096), 0);
  // Code 0 is the range of plus and minus 5 V, with 0 V at 2048. 1 V gives 2048 + 409.6 = 2457.6
  // and -2 V gives 2048 - 819.2 = 1228.8. The mask drops the four bits above the 12-bit sample.
  EXPECT_NEAR(raw[0] & 0xFFF, 2048 + 1.0 / 5 * 2048, 2);
  EXPECT_NEAR(raw[1] & 0xFFF, 2048 - 2.0 / 5 * 2048, 2);
  EXPECT_EQ(cleared_flags(), (std::vector<uint32_t>{EVT_AI_LOW_HALF_READY}));
  // The transfer cleared the flag of the half it took, so no half is reported as waiting.
  EXPECT_EQ(check().HalfReady, 0);

  ASSERT_EQ(lumsim::advance(node, 2048), 2048u);
  EXPECT_EQ(event(), EVT_AI_HIGH_HALF_READY);
  c = check();
  EXPECT_EQ(c.ActiveBuf, 0);
  EXPECT_EQ(c.HalfReady, 2);
  std::vector<FP32> volts(2048, 0);
  ASSERT_EQ(transfer(2048, 2048, 1, volts.data()), 0);
  // The tolerance is one code of this range, 5 / 2048 V.
  EXPECT_NEAR(volts[0], 1.0, 5.0 / 2048);
  EXPECT_NEAR(volts[1], -2.0, 5.0 / 2048);
  EXPECT_EQ(cleared_flags(), (std::vector<uint32_t>{EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY}));
  EXPECT_EQ(event(), EVT_NONE);

  // both halves were taken: the buffer wraps without an overrun
  ASSERT_EQ(lumsim::advance(node, 2048), 2048u);
  EXPECT_EQ(event(), EVT_AI_LOW_HALF_READY);
  c = check();
  EXPECT_EQ(c.overrun, 0);
  // The total runs on past the size of the buffer: 6144 samples after one and a half passes over
  // 4096.
  EXPECT_EQ(c.retrieved, 3u * 2048);
  EXPECT_EQ(c.HalfReady, 1);
}

TEST_F(Acquisition, OverrunLatchesUntilCleared) {
  open(BOARD_TAVIRO);
  enable({EVT_AI_OVERRUN, EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY});
  ASSERT_EQ(start_single(0, 0, 4096, 1000, 1), 0);
  ASSERT_EQ(lumsim::advance(node, 4096 + 1), 4097u);  // the low half is entered again, untaken
  EXPECT_EQ(event(), EVT_AI_LOW_HALF_READY);
  EXPECT_EQ(event(), EVT_AI_HIGH_HALF_READY);
  EXPECT_EQ(event(), EVT_AI_OVERRUN);
  EXPECT_EQ(check().overrun, 1);
  ASSERT_EQ(lumsim::advance(node, 100), 100u);
  // The latch does not depend on new overruns; 100 more samples leave it set until it is cleared
  // by FID 118.
  EXPECT_EQ(check().overrun, 1);

  // FID 118 takes the event type itself as its argument, not a pointer to a record. A half flag is
  // refused here because transfers clear those, and the list below shows that the refused call
  // sent no request.
  EXPECT_EQ(call(118, static_cast<PTR_T>(EVT_AI_LOW_HALF_READY)), ERR_INVALID_EVENT_TYPE);
  EXPECT_EQ(call(118, static_cast<PTR_T>(EVT_AI_OVERRUN)), 0);
  EXPECT_EQ(cleared_flags(), (std::vector<uint32_t>{EVT_AI_OVERRUN}));
  EXPECT_EQ(check().overrun, 0);
}

TEST_F(Acquisition, NonCyclicBufferEnds) {
  open(BOARD_TAVIRO);
  enable({EVT_AI_TERMINATED, EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY});
  ASSERT_EQ(start_single(3, 0, 2048), 0);
  // 4096 samples are offered but the buffer ends after 2048. Both halves of 1024 and the end are
  // then reported in that order.
  EXPECT_EQ(lumsim::advance(node, 4096), 2048u);
  EXPECT_EQ(event(), EVT_AI_LOW_HALF_READY);
  EXPECT_EQ(event(), EVT_AI_HIGH_HALF_READY);
  EXPECT_EQ(event(), EVT_AI_TERMINATED);
  const PT_FAICheck c = check();
  EXPECT_EQ(c.stopped, 1);
  EXPECT_EQ(c.retrieved, 2048u);
  std::vector<INT16U> raw(1024);
  // The end of the acquisition does not take the data away: the high half can still be transferred
  // afterwards.
  EXPECT_EQ(transfer(1024, 1024, 0, raw.data()), 0);
  EXPECT_EQ(std::memcmp(raw.data(), buf.data() + 1024, 2048), 0);
}

TEST_F(Acquisition, CheckRecordAndRefusal) {
  open(BOARD_TAVIRO);
  EXPECT_EQ(call_null(63), ERR_INVALID_PARAM);
  lumsim::Fault f;
  f.code = LUM_IOC_FAI_CHECK;
  lumsim::inject(f);
  PT_FAICheck c{};
  EXPECT_EQ(call(63, &c), ERR_DRIVER_IO);
}

// ---------------------------------------------------------------- transfer checks
struct TransferCase {
  const char* name;
  INT32U start, count;
  INT16U type;
  bool null_out;
  INT32S expect;
};
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

// The acquisition behind these rows has 4096 samples, so a valid start is 0 or 2048 and the count
// must be exactly 2048. The output pointer is checked first, as null_out_first breaks the other
// rules as well, and the start is checked before the count, as start_before_count shows.
const TransferCase kTransfers[] = {
    {"start1", 1, 2048, 0, false, ERR_INVALID_PARAM},
    {"start_after_the_middle", 2049, 2048, 0, false, ERR_INVALID_PARAM},
    {"start_at_the_end", 4096, 2048, 0, false, ERR_INVALID_PARAM},
    {"start_before_count", 1, 0, 0, false, ERR_INVALID_PARAM},
    {"count0", 0, 0, 0, false, ERR_INVALID_TRANSFER_RANGE},
    {"count_short", 0, 2047, 1, false, ERR_INVALID_TRANSFER_RANGE},
    {"count_whole_buffer", 0, 4096, 0, false, ERR_INVALID_TRANSFER_RANGE},
    {"data_type2", 2048, 2048, 2, false, ERR_INVALID_PARAM},
    {"null_out_first", 1, 0, 2, true, ERR_NULL_POINTER},
};

class TransferChecks : public FaiTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferChecks, RefuseWithoutClearingAFlag) {
  const TransferCase& c = GetParam();
  open(BOARD_TAVIRO);
  ASSERT_EQ(start_single(0, 0, 4096), 0);
  lumsim::clear_logs();
  // Filled with 7.0 so that a write by a refused transfer would show. It has room for the whole
  // buffer, so even count_whole_buffer could not run past it.
  std::vector<FP32> out(4096, 7.0f);
  EXPECT_EQ(transfer(c.start, c.count, c.type, c.null_out ? nullptr : out.data()), c.expect);
  EXPECT_TRUE(lumsim::requests().empty());
  EXPECT_EQ(out[0], 7.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, TransferChecks, ::testing::ValuesIn(kTransfers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaiTest, TransferWithoutAcquisition) {
  open(BOARD_TAVIRO);
  INT16U out[4];
  EXPECT_EQ(call_null(64), ERR_INVALID_PARAM);
  // With no acquisition there is no buffer to copy from, and that is answered before the count of
  // 0, which would otherwise be a range error.
  EXPECT_EQ(transfer(0, 0, 0, out), ERR_NULL_POINTER);
  EXPECT_TRUE(lumsim::requests().empty());
}

TEST_F(FaiTest, RefusedFlagClearIsADriverError) {
  open(BOARD_TAVIRO);
  ASSERT_EQ(start_single(0, 0, 2048), 0);
  lumsim::Fault f;
  f.code = LUM_IOC_CLEAR_FLAG;
  lumsim::inject(f);
  std::vector<INT16U> out(1024);
  EXPECT_EQ(transfer(0, 1024, 0, out.data()), ERR_DRIVER_IO);
}

// ---------------------------------------------------------------- volts
// full scale by code of the Taviro and Corvix boards
double taviro_fs(INT16U g) {
  switch (g) {
    case 0: return 5.0;
    case 1: return 2.5;
    case 2: return 1.25;
    case 3: return 0.625;
    case 4: return 10.0;
    case 16: return 10.0;
    case 17: return 5.0;
    case 18: return 2.5;
    case 19: return 1.25;
  }
  return 0.0;
}

struct ScanVolts {
  const char* name;
  uint32_t mask;
  INT16U start;
  std::vector<INT16U> gains;
  std::vector<INT16U> channels;  // physical channel of each logical one
};
void PrintTo(const ScanVolts& c, std::ostream* os) { *os << c.name; }

// A paired input counts as one logical channel, named by its even member. With mask 0x0003 inputs
// 0 and 1 form a pair, so three channels from 0 are 0, 2 and 3. With 0x00FF a start at 5 falls
// into the pair 4 and 5, so the scan runs 4, 6 and then the single input 8. Without a mask, a scan
// from 14 wraps after 15 to 0.
const ScanVolts kScanVolts[] = {
    {"wrapped_scan", 0, 14, {0, 16, 1, 17}, {14, 15, 0, 1}},
    {"pair_then_single_channels", 0x0003, 0, {1, 2, 3}, {0, 2, 3}},
    {"pairs_from_an_odd_start", 0x00FF, 5, {19, 2, 4}, {4, 6, 8}},
};

class TransferVolts : public FaiTest, public ::testing::WithParamInterface<ScanVolts> {};

// each sample is scaled with the range of the channel it came from
TEST_P(TransferVolts, UseEachSamplesOwnChannel) {
  const ScanVolts& c = GetParam();
  open(BOARD_TAVIRO);
  if (c.mask) { ASSERT_EQ(sd_mask(c.mask), 0); }
  const INT32U n = static_cast<INT32U>(c.gains.size());
  // Gives each half 2048 samples of each channel, so both halves begin with the scan's first
  // channel. With three channels that is 12288 in all and 6144 in each half.
  const INT32U count = 2048 * n * 2;
  ASSERT_EQ(start_scan(c.start, c.gains, count), 0);
  // The range byte holds the low three bits of the code, and 0x10 for a unipolar one: code 19
  // becomes 0x13. The mask 0x17 leaves the other bits of the byte out of the comparison.
  for (INT32U k = 0; k < n; k++) { ASSERT_EQ(model().range_byte(c.channels[k]) & 0x17, (c.gains[k] & 7) | (c.gains[k] > 15 ? 0x10 : 0)); }
  // Because 37 is odd, any 4096 samples in a row take on each 12-bit code once.
  for (INT32U i = 0; i < count; i++) buf[i] = static_cast<INT16U>((i * 37) & 0x0FFF);
  for (INT32U half : {0u, count / 2}) {
    std::vector<FP32> out(count / 2, 0);
    ASSERT_EQ(transfer(half, count / 2, 1, out.data()), 0);
    for (INT32U j = 0; j < count / 2; j++) {
      const INT32U i = half + j;
      // i counts from the start of the buffer and not of the half. That picks the right channel,
      // since the scan order runs through both halves without a break.
      const INT16U g = c.gains[i % n];
      FP32 want;
      PT_AIScale s{buf[i], static_cast<FP32>(taviro_fs(g)), 4096, static_cast<INT16U>(g < 16 ? 2048 : 0), &want};
      ASSERT_EQ(call(6, &s), 0);
      ASSERT_EQ(out[j], want) << "sample " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TransferVolts, ::testing::ValuesIn(kScanVolts),
                         [](const auto& info) { return std::string(info.param.name); });

// every code of every range converts to exactly what DLL_AIScale gives
struct RangeTable {
  uint32_t type;
  std::vector<std::pair<INT16U, FP32>> ranges;  // code, full scale
};
void PrintTo(const RangeTable& c, std::ostream* os) { *os << std::hex << c.type; }

// The same code means another range on another board: code 1 is 2.5 V on the Taviro, 0.5 V on its
// high-gain form and 5 V on the Belvane.
const RangeTable kRangeTables[] = {
    {BOARD_TAVIRO,
     {{0, 5.0f}, {1, 2.5f}, {2, 1.25f}, {3, 0.625f}, {4, 10.0f}, {16, 10.0f}, {17, 5.0f}, {18, 2.5f}, {19, 1.25f}}},
    {BOARD_TAVIRO_HG,
     {{0, 5.0f}, {1, 0.5f}, {2, 0.05f}, {3, 0.005f}, {4, 10.0f}, {5, 1.0f}, {6, 0.1f}, {7, 0.01f}, {16, 10.0f},
      {17, 1.0f}, {18, 0.1f}, {19, 0.01f}}},
    {BOARD_BELVANE, {{0, 10.0f}, {1, 5.0f}, {2, 2.5f}, {3, 1.25f}, {4, 0.625f}}},
};

class TransferExact : public FaiTest, public ::testing::WithParamInterface<RangeTable> {};

TEST_P(TransferExact, EveryCodeOfEveryRange) {
  open(GetParam().type);
  for (const auto& [code, fs] : GetParam().ranges) {
    // 8192 samples make halves of 4096, just enough to hold each 12-bit code once.
    ASSERT_EQ(start_single(0, code, 8192), 0) << code;
    // codes 0..4095 with the bits above the sample set in a rotating pattern
    for (INT32U i = 0; i < 4096; i++) buf[i] = static_cast<INT16U>(i | ((i & 0xF) << 12));
    std::vector<FP32> out(4096);
    ASSERT_EQ(transfer(0, 4096, 1, out.data()), 0);
    for (INT32U i = 0; i < 4096; i++) {
      FP32 want;
      PT_AIScale s{static_cast<INT16U>(i), fs, 4096, static_cast<INT16U>(code < 16 ? 2048 : 0), &want};
      ASSERT_EQ(call(6, &s), 0);
      ASSERT_EQ(out[i], want) << "code " << code << " raw " << i;
    }
    // Ends this acquisition, since the start for the next range would otherwise be refused as
    // busy.
    ASSERT_EQ(call_null(129), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, TransferExact, ::testing::ValuesIn(kRangeTables));

}  // namespace
}  // namespace tavai

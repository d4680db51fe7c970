// drv_pendrak acquisition: the check order of each start, the pacer divisors and park sequence,
// scan programming, interrupt and DMA transfers, the error-number conventions, the event wait's
// rules and the buffer locks.
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "pendrak.h"

namespace {

using pendrak::PendrakTest;
using pendrak::Write;

// Shared by all tests here, so its contents carry over from one to the next. INT16U alone promises
// two-byte alignment; the explicit four make the start address valid for the DMA starts, and the
// row that adds one byte is then refused for that reason alone. It holds the largest count a row
// asks for, 50176.
alignas(4) INT16U g_buf[50176 + 2];

// ---------------------------------------------------------------- check orders as tables

struct IntCase {
  const char* name;
  const char* model;
  uint32_t variant;
  // Changes a request that is otherwise valid, so a row states just what it breaks.
  std::function<void(PT_FAIIntStart&)> edit;
  INT32S rc;
};

// Each row opens its own module and variant, since the answers depend on both.
class IntStartOrder : public PendrakTest, public testing::WithParamInterface<IntCase> {};

TEST_P(IntStartOrder, Row) {
  const IntCase& c = GetParam();
  open(c.model, c.variant);
  // The base request is accepted on the H module: 1000 S/s, channel 0, code 0, 2048 samples,
  // one-shot, one sample per interrupt.
  PT_FAIIntStart r{0, 1000, 0, 0, g_buf, 2048, 0, 1};
  c.edit(r);
  EXPECT_EQ(call(57, &r), c.rc);
  EXPECT_EQ(reqs(LUM_IOC_INT_START).size(), c.rc == 0 ? 1u : 0u);
  if (c.rc != 0) {
    // A refused start must leave the module as it was, so all checks have to come before the first
    // register write.
    EXPECT_TRUE(writes().empty());
  }
}

// Rows with two faults pin the order, because the earlier check decides: channel 16 with a null
// buffer answers 7, not 33. With 1024 samples per interrupt, 3000 leaves a remainder of 952 and is
// refused, while 3072 is three whole blocks. On the HG module the rate limit depends on the range
// code: 40000 passes with code 0 but not with code 1, and 771 is refused for codes 3, 7 and 11.
const IntCase kIntCases[] = {
    {"trigger_before_channel", "pendrak_h", 0, [](auto& r) { r.TrigSrc = 1; r.chan = 99; }, 27},
    {"channel", "pendrak_h", 0, [](auto& r) { r.chan = 16; r.buffer = nullptr; }, 7},
    {"buffer_before_intr_count", "pendrak_h", 0, [](auto& r) { r.buffer = nullptr; r.IntrCount = 5; }, 33},
    {"intr_count", "pendrak_h", 0, [](auto& r) { r.IntrCount = 5; r.gain = 99; }, 35},
    {"variant_hd", "pendrak_hd", 43, [](auto& r) { r.gain = 99; }, 24},
    {"variant_l", "pendrak_l", 33, [](auto&) {}, 24},
    {"gain_h", "pendrak_h", 0, [](auto& r) { r.gain = 9; r.count = 0; }, 8},
    {"gain_hg_highest", "pendrak_hg", 34, [](auto& r) { r.gain = 11; r.SampleRate = 770; }, 0},
    {"gain_hg_beyond", "pendrak_hg", 34, [](auto& r) { r.gain = 12; }, 8},
    {"count_zero_before_rate", "pendrak_h", 0, [](auto& r) { r.count = 0; r.SampleRate = 0; }, 34},
    {"count_below_block", "pendrak_h", 0, [](auto& r) { r.IntrCount = 1024; r.count = 1000; }, 34},
    {"count_not_blocks", "pendrak_h", 0, [](auto& r) { r.IntrCount = 1024; r.count = 3000; }, 34},
    {"count_blocks", "pendrak_h", 0, [](auto& r) { r.IntrCount = 1024; r.count = 3072; }, 0},
    {"rate_zero", "pendrak_h", 0, [](auto& r) { r.SampleRate = 0; }, 22},
    {"rate_h_limit", "pendrak_h", 0, [](auto& r) { r.SampleRate = 100000; }, 0},
    {"rate_h_beyond", "pendrak_h", 0, [](auto& r) { r.SampleRate = 100001; }, 22},
    {"hg_40k_code0", "pendrak_hg", 34, [](auto& r) { r.SampleRate = 40000; }, 0},
    {"hg_40k_code1", "pendrak_hg", 34, [](auto& r) { r.SampleRate = 40000; r.gain = 1; }, 22},
    {"hg_7001_code10", "pendrak_hg", 34, [](auto& r) { r.SampleRate = 7001; r.gain = 10; }, 22},
    {"hg_771_code3", "pendrak_hg", 34, [](auto& r) { r.SampleRate = 771; r.gain = 3; }, 22},
    {"hg_771_code7", "pendrak_hg", 34, [](auto& r) { r.SampleRate = 771; r.gain = 7; }, 22},
    {"hg_771_code11", "pendrak_hg", 34, [](auto& r) { r.SampleRate = 771; r.gain = 11; }, 22},
    {"hg_770_code3", "pendrak_hg", 34, [](auto& r) { r.SampleRate = 770; r.gain = 3; }, 0},
    {"two_output_module", "pendrak", 55, [](auto& r) { r.chan = 15; }, 0},
};
INSTANTIATE_TEST_SUITE_P(Pendrak, IntStartOrder, testing::ValuesIn(kIntCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Like the single-channel table, with a list of range codes in place of one code. A scan may also
// be refused because its sample count does not divide into whole scans.
struct ScanCase {
  const char* name;
  uint32_t variant;
  std::function<void(PT_FAIIntScanStart&)> edit;
  INT32S rc;
};

class IntScanOrder : public PendrakTest, public testing::WithParamInterface<ScanCase> {};

INT16U g_codes[4] = {0, 1, 2, 3};
// Code 9 lies one past the last code of the H module. It stands second, so the check has to walk
// the list and not stop at the first entry.
INT16U g_bad_codes[2] = {0, 9};
INT16U g_hg_codes[2] = {11, 7};
// Seventeen valid codes, so that looking through the list for 17 channels stays inside the array
// and the channel count is what gets refused.
INT16U g_zero_codes[17] = {};

TEST_P(IntScanOrder, Row) {
  const ScanCase& c = GetParam();
  open(c.variant == 34 ? "pendrak_hg" : c.variant == 33 ? "pendrak_l" : "pendrak_h", c.variant);
  // The base request has four channels and 2048 samples, which makes 512 whole scans.
  PT_FAIIntScanStart r{0, 1000, 4, 0, g_codes, g_buf, 2048, 0, 1};
  c.edit(r);
  EXPECT_EQ(call(58, &r), c.rc);
  EXPECT_EQ(reqs(LUM_IOC_INT_START).size(), c.rc == 0 ? 1u : 0u);
}

// The count rows break one rule each. 50004 is even and divides by 4, so just the limit of 50000
// refuses it. 2049 on one channel is whole scans but odd. 2048 on three channels leaves two
// samples over.
const ScanCase kScanCases[] = {
    {"trigger", 0, [](auto& r) { r.TrigSrc = 1; r.buffer = nullptr; }, 27},
    {"buffer", 0, [](auto& r) { r.buffer = nullptr; r.IntrCount = 3; }, 33},
    {"intr_count", 0, [](auto& r) { r.IntrCount = 3; }, 35},
    {"variant", 33, [](auto& r) { r.GainList = nullptr; }, 24},
    {"gain_list", 0, [](auto& r) { r.GainList = nullptr; }, 10},
    {"no_channels", 0, [](auto& r) { r.NumChans = 0; }, 10},
    {"code", 0, [](auto& r) { r.NumChans = 2; r.GainList = g_bad_codes; r.StartChan = 16; }, 8},
    {"too_many_channels", 0, [](auto& r) { r.NumChans = 17; r.GainList = g_zero_codes; }, 7},
    {"start_channel", 0, [](auto& r) { r.StartChan = 16; }, 7},
    {"count_below_block", 0, [](auto& r) { r.IntrCount = 1024; r.count = 1000; }, 34},
    {"rate", 0, [](auto& r) { r.SampleRate = 100001; }, 22},
    {"rate_zero", 0, [](auto& r) { r.SampleRate = 0; }, 22},
    {"count_above_50000", 0, [](auto& r) { r.count = 50004; }, 34},
    {"count_odd", 0, [](auto& r) { r.count = 2049; r.NumChans = 1; }, 34},
    {"count_not_whole_scans", 0, [](auto& r) { r.NumChans = 3; }, 34},
    {"hg_code_11", 34, [](auto& r) { r.NumChans = 2; r.GainList = g_hg_codes; }, 0},
};
INSTANTIATE_TEST_SUITE_P(Pendrak, IntScanOrder, testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The two DMA starts check in different orders. The single-channel start looks at the trigger
// first, the scan start looks at channels and codes before it. For both, 2048 samples are the
// minimum: 1536 is a multiple of 512 and still refused. Above it the count goes in steps of 512,
// so 2560 passes and 2050 does not, and 50176 is too large although it is 98 * 512.
struct DmaCase {
  const char* name;
  uint32_t variant;
  bool scan;
  std::function<void(PT_FAIDmaScanStart&)> edit;  // both starts take the scan record's fields
  INT32S rc;
};

class DmaOrder : public PendrakTest, public testing::WithParamInterface<DmaCase> {};

TEST_P(DmaOrder, Row) {
  const DmaCase& c = GetParam();
  open(c.variant == 34 ? "pendrak_hg" : "pendrak", c.variant);
  // Two channels and codes 0 and 1 are valid on the two-output module. For the single-channel
  // start the same 2 serves as a valid range code.
  PT_FAIDmaScanStart s{0, 1000, 2, 0, g_codes, g_buf, 2048};
  c.edit(s);
  INT32S rc;
  if (c.scan) {
    rc = call(60, &s);
  } else {
    PT_FAIDmaStart r{s.TrigSrc, s.SampleRate, s.StartChan, s.NumChans, s.buffer, s.count};  // chan, gain
    rc = call(59, &r);
  }
  EXPECT_EQ(rc, c.rc);
  // A refusal has to happen in the driver itself, so no DMA request may reach the kernel.
  EXPECT_EQ(reqs(LUM_IOC_DMA_START).size(), c.rc == 0 ? 1u : 0u);
}

// DMA start rows: StartChan is the channel, NumChans the range code
const DmaCase kDmaCases[] = {
    {"trigger_first", 55, false, [](auto& r) { r.TrigSrc = 1; r.StartChan = 16; }, 27},
    {"channel", 55, false, [](auto& r) { r.StartChan = 16; r.count = 1; }, 7},
    {"count_2047", 55, false, [](auto& r) { r.count = 2047; }, 34},
    {"count_1536", 55, false, [](auto& r) { r.count = 1536; }, 34},
    {"count_zero", 55, false, [](auto& r) { r.count = 0; r.buffer = nullptr; }, 34},
    {"buffer", 55, false, [](auto& r) { r.buffer = nullptr; r.SampleRate = 0; }, 33},
    {"rate_zero", 55, false, [](auto& r) { r.SampleRate = 0; }, 22},
    {"variant", 34, false, [](auto& r) { r.SampleRate = 200000; }, 24},
    {"rate", 55, false, [](auto& r) { r.SampleRate = 100001; }, 22},
    {"code", 55, false, [](auto& r) { r.NumChans = 9; }, 8},
    {"odd_address", 55, false, [](auto& r) { r.buffer = reinterpret_cast<INT16U*>(reinterpret_cast<char*>(g_buf) + 1); r.count = 50176; }, 59},
    {"count_50176", 55, false, [](auto& r) { r.count = 50176; }, 34},
    {"count_not_halves", 55, false, [](auto& r) { r.count = 2050; }, 34},
    {"count_2048", 55, false, [](auto&) {}, 0},
    {"count_2560", 55, false, [](auto& r) { r.count = 2560; }, 0},
    {"h_module", 109, false, [](auto&) {}, 0},
    {"scan_channels", 55, true, [](auto& r) { r.NumChans = 17; r.count = 1; }, 7},
    {"scan_no_channels", 55, true, [](auto& r) { r.NumChans = 0; }, 10},
    {"scan_no_codes", 55, true, [](auto& r) { r.GainList = nullptr; }, 10},
    {"scan_count", 55, true, [](auto& r) { r.count = 1536; }, 34},
    {"scan_h_module", 109, true, [](auto& r) { r.StartChan = 16; }, 24},
    {"scan_start_channel", 55, true, [](auto& r) { r.StartChan = 16; r.TrigSrc = 1; }, 7},
    {"scan_code", 55, true, [](auto& r) { r.GainList = g_bad_codes; r.TrigSrc = 1; }, 8},
    {"scan_trigger", 55, true, [](auto& r) { r.TrigSrc = 1; }, 27},
    {"scan_not_whole_scans", 55, true, [](auto& r) { r.NumChans = 3; }, 34},
    {"scan_ok", 55, true, [](auto& r) { r.NumChans = 4; r.StartChan = 14; }, 0},
};
// In the last row above, four channels from 14 run past channel 15 and go on at 0. The start
// accepts this, so a check that start plus count stays within 16 would be wrong here.
INSTANTIATE_TEST_SUITE_P(Pendrak, DmaOrder, testing::ValuesIn(kDmaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- pacer

struct PacerCase {
  INT32U rate;
  INT16U d1, d2;
};

TEST_F(PendrakTest, RequestCarriesTheDivisorsOfTheCallersRate) {
  open();
  // The divisors multiply to 1000000 / rate, rounded down: 3 * 47619 = 142857 for 7 S/s. In each
  // row the first is the smallest value from 2 up that lets the second fit 16 bits. For 1 S/s, 15
  // would need 66666, so it has to be 16 with 62500.
  const PacerCase cases[] = {{1, 16, 62500}, {7, 3, 47619}, {10, 2, 50000}, {1000, 2, 500}, {100000, 2, 5}};
  for (const PacerCase& c : cases) {
    lumsim::clear_logs();
    PT_FAIIntStart r{0, c.rate, 0, 0, g_buf, 2048, 0, 1};
    ASSERT_EQ(call(57, &r), 0) << c.rate;
    auto q = reqs(LUM_IOC_INT_START);
    ASSERT_EQ(q.size(), 1u);
    auto u = q[0].as<lum_int_user>();
    EXPECT_EQ(u.divisor1, c.d1) << c.rate;
    EXPECT_EQ(u.divisor2, c.d2) << c.rate;
    EXPECT_EQ(u.samplerate, c.rate);
    EXPECT_EQ(u.bufsize, 2048u);
    EXPECT_EQ(u.userptr, g_buf);
    EXPECT_EQ(u.intrcount, 1);
    // Without this stop the next pass would be refused as busy.
    ASSERT_EQ(call_null(129), 0);
  }
}

TEST_F(PendrakTest, StartsProgramThePacerForTheParkRateThenParkIt) {
  open();
  PT_FAIIntStart r{0, 1000, 5, 2, g_buf, 2048, 0, 1};
  ASSERT_EQ(call(57, &r), 0);
  // 255 S/s: (2, 1960); then one low byte per counter, software triggering, the channel
  const std::vector<Write> expected = {
      {0x0F, 0xB4}, {0x0F, 0x74}, {0x0E, 2}, {0x0E, 0}, {0x0D, 0xA8}, {0x0D, 0x07},
      {0x0F, 0xB4}, {0x0E, 0},    {0x0F, 0x74}, {0x0D, 0}, {0x09, 0}, {0x02, 0x55}, {0x01, 2}};
  EXPECT_EQ(writes(), expected);
}

TEST_F(PendrakTest, DmaStartEnablesThePacerBeforeTheRequest) {
  open("pendrak", 55);
  PT_FAIDmaStart r{0, 1000, 3, 1, g_buf, 2048};
  ASSERT_EQ(call(59, &r), 0);
  const std::vector<Write> tail = {{0x09, 0}, {0x0A, 1}, {0x09, 0}, {0x02, 0x33}, {0x01, 1}};
  auto w = writes();
  // Must stop the test here, because w.end() - 5 below is invalid for a shorter log.
  ASSERT_GE(w.size(), tail.size());
  EXPECT_EQ(std::vector<Write>(w.end() - 5, w.end()), tail);
  auto q = reqs(LUM_IOC_DMA_START);
  ASSERT_EQ(q.size(), 1u);
  auto u = q[0].as<lum_dma_user>();
  EXPECT_EQ(u.datacnt, 2048u);
  EXPECT_EQ(u.half_fifo_size, 512);
  // The request carries the divisors for the caller's 1000 S/s, although the registers were
  // programmed for the slower park rate.
  EXPECT_EQ(u.divisor1, 2);
  EXPECT_EQ(u.divisor2, 500);
  EXPECT_EQ(u.cyclic, 0);
  // Requests and register writes are numbered in one sequence, which is what makes their order
  // comparable.
  EXPECT_GT(q[0].seq, lumsim::reg_log(node).back().seq);  // after every register write
}

// ---------------------------------------------------------------- transfers

TEST_F(PendrakTest, ScanFromChannel14ScalesEachSampleWithItsChannelsCode) {
  open();
  const INT16U codes[4] = {0, 8, 1, 4};  // channels 14, 15, 0, 1: +-5, +-10, +-2.5, 0-10 V
  const double volts[4] = {1.5, -7.0, 2.0, 8.0};
  const unsigned chans[4] = {14, 15, 0, 1};
  for (int k = 0; k < 4; ++k) model().set_voltage(chans[k], volts[k]);
  PT_FAIIntScanStart r{0, 1000, 4, 14, const_cast<INT16U*>(codes), g_buf, 2048, 0, 1};
  ASSERT_EQ(call(58, &r), 0);
  // Channels 14 to 1 give 0x1E: last channel 1 in the high nibble, first channel 14 in the low
  // one.
  EXPECT_EQ(writes({0x02}).back(), (Write{0x02, 0x1E}));
  EXPECT_EQ(lumsim::advance(node, 2048), 2048u);

  static FP32 out[1024];
  PT_FAITransfer t{0, out, 1, 2, 1024, nullptr};  // from sample 2: channel 0 first
  ASSERT_EQ(call(64, &t), 0);
  for (int i = 0; i < 8; ++i) {
    // The transfer begins at sample 2, so output 0 belongs to list entry 2. Scaling that restarted
    // the code list at each transfer would use the wrong range for every sample here.
    const int k = (i + 2) % 4;
    const double fs = k == 1 ? 10 : k == 0 ? 5 : k == 2 ? 2.5 : 10;
    // fs / 2048 is one code of the bipolar ranges and two codes of 0-10 V, whose 4096 codes cover
    // 10 V. The small extra term absorbs rounding.
    EXPECT_NEAR(out[i], volts[k], fs / 2048 + 1e-6) << i;
  }
  static INT16U words[4];
  PT_FAITransfer raw{0, words, 0, 0, 4, nullptr};
  ASSERT_EQ(call(64, &raw), 0);
  // A raw word carries its channel number in the low four bits, which shows the order in which the
  // scan ran past channel 15.
  EXPECT_EQ((std::vector<int>{words[0] & 15, words[1] & 15, words[2] & 15, words[3] & 15}),
            (std::vector<int>{14, 15, 0, 1}));
}

TEST_F(PendrakTest, DmaSamplesReachTheBufferOnlyThroughTheTransferRequest) {
  open("pendrak", 55);
  model().set_voltage(3, 2.5);
  model().set_voltage(4, -1.0);
  // A known pattern makes it visible which samples were written and which were left alone.
  for (INT16U& w : g_buf) w = 0xBEEF;
  INT16U codes[2] = {1, 0};  // +-2.5 V and +-5 V
  PT_FAIDmaScanStart r{0, 20000, 2, 3, codes, g_buf, 2048};
  ASSERT_EQ(call(60, &r), 0);
  EXPECT_EQ(lumsim::advance(node, 2048), 2048u);
  EXPECT_EQ(g_buf[0], 0xBEEF);  // still in the kernel's buffer

  static FP32 out[1024];
  PT_FAITransfer t{0, out, 1, 0, 1024, nullptr};
  lumsim::clear_logs();
  ASSERT_EQ(call(64, &t), 0);
  ASSERT_EQ(reqs(LUM_IOC_FAI_TRANSFER).size(), 1u);
  // 2.5 V lies one code above the highest one, 2047, so the reading stops at 2.5 * 2047 / 2048,
  // about 2.4988 V.
  EXPECT_NEAR(out[0], 2.5 * 2047 / 2048, 2.5 / 2048);  // the top code of +-2.5 V
  EXPECT_NEAR(out[1], -1.0, 5.0 / 2048);
  EXPECT_EQ(g_buf[1024], 0xBEEF);  // outside the window

  // a refused transfer request is reported, the copy happens all the same
  fail(LUM_IOC_FAI_TRANSFER, EIO);
  // The second half: its number is 1 and its window begins at sample 1024.
  PT_FAITransfer high{1, out, 1, 1024, 1024, nullptr};
  EXPECT_EQ(call(64, &high), ERR_INVALID_PARAM);
}

// a cyclic acquisition whose halves are transferred in time never overruns
TEST_F(PendrakTest, TransferredHalvesAreTakenInACyclicAcquisition) {
  open();
  PT_FAIIntStart r{0, 1000, 0, 0, g_buf, 2048, 1, 1};
  ASSERT_EQ(call(57, &r), 0);
  static INT16U out[1024];
  INT16U overrun = 7;
  for (int pass = 0; pass < 3; ++pass) {
    for (INT32U half = 0; half < 2; ++half) {
      ASSERT_EQ(lumsim::advance(node, 1024), 1024u);
      // The half number and the start sample have to agree, 0 with 0 and 1 with 1024. Each
      // transfer marks its half as taken before the acquisition comes round to it again.
      PT_FAITransfer t{INT16U(half), out, 0, half * 1024, 1024, &overrun};
      ASSERT_EQ(call(64, &t), 0);
      EXPECT_EQ(overrun, 0);
    }
  }
  PT_FAICheck chk{};
  ASSERT_EQ(call(63, &chk), 0);
  EXPECT_EQ(chk.overrun, 0);
  // The last half was taken in the loop, so none is waiting.
  EXPECT_EQ(chk.HalfReady, 0);
  lumsim::advance(node, 2048);  // both halves refilled without a transfer
  // The previous line fills both halves, and this one further sample enters a half that has not
  // been taken, which is the overrun.
  lumsim::advance(node, 1);
  ASSERT_EQ(call(63, &chk), 0);
  EXPECT_EQ(chk.overrun, 1);
}

TEST_F(PendrakTest, TransferWindowEdges) {
  open();
  PT_FAIIntStart r{0, 1000, 0, 0, g_buf, 2048, 0, 1};
  ASSERT_EQ(call(57, &r), 0);
  lumsim::advance(node, 2048);
  static INT16U out[2048];
  // The window is checked against the 2048 samples of the acquisition. 2047 + 1 just fits and 2047
  // + 2 does not. 0xFFFFFFFF + 2 wraps to 1 in 32 bits, so a check on the plain sum would accept
  // it. Type 2 is refused because 0 for raw words and 1 for volts are the types in use.
  struct Row {
    void* data;
    INT16U type;
    INT32U start, count;
    INT32S rc;
  } rows[] = {
      {out, 0, 0, 0, 34},          {out, 0, 2047, 1, 0},          {out, 0, 2047, 2, 34},
      {out, 0, 0xFFFFFFFFu, 2, 34}, {nullptr, 0, 0, 1, 59},        {out, 2, 0, 1, 10},
      {out, 0, 0, 2048, 0},
  };
  for (const Row& w : rows) {
    PT_FAITransfer t{0, w.data, w.type, w.start, w.count, nullptr};
    EXPECT_EQ(call(64, &t), w.rc) << w.start << "+" << w.count;
  }
}

// ---------------------------------------------------------------- error numbers

TEST_F(PendrakTest, InterruptStartMapsBusyAndOtherRefusals) {
  open();
  PT_FAIIntStart r{0, 1000, 0, 0, g_buf, 2048, 0, 1};
  ASSERT_EQ(call(57, &r), 0);
  EXPECT_EQ(call(57, &r), ERR_ACQUISITION_BUSY);  // the kernel's EBUSY
  // Ends the running acquisition, so that the refusals below come from the injected errors and not
  // from a start that is still active.
  ASSERT_EQ(call_null(129), 0);
  fail(LUM_IOC_INT_START, EFAULT, 1);
  EXPECT_EQ(call(57, &r), ERR_INVALID_PARAM);
  PT_FAIIntScanStart s{0, 1000, 2, 0, g_codes, g_buf, 2048, 0, 1};
  // No acquisition is running at this point; the busy answer follows from the error number alone,
  // for the scan start as well.
  fail(LUM_IOC_INT_START, EBUSY, 1);
  EXPECT_EQ(call(58, &s), ERR_ACQUISITION_BUSY);
}

TEST_F(PendrakTest, KernelFailuresComeBackAsNegatedErrorNumbers) {
  open("pendrak", 55);
  PT_FAIDmaStart r{0, 1000, 0, 0, g_buf, 2048};
  fail(LUM_IOC_DMA_START, EIO, 1);
  EXPECT_EQ(call(59, &r), -EIO);
  fail(LUM_IOC_FAI_STOP, EINVAL, 1);
  EXPECT_EQ(call_null(129), -EINVAL);
  fail(LUM_IOC_CLEAR_OVERRUN, EFAULT, 1);
  EXPECT_EQ(call_null(118), -EFAULT);
  // The injected fault hits one request, so the same call succeeds when repeated.
  EXPECT_EQ(call_null(118), 0);

  // the error query fails too, or reports no error: never success
  fail(LUM_IOC_FAI_STOP, EIO, 1);
  fail(LUM_IOC_LAST_ERROR, EIO, 1);
  EXPECT_EQ(call_null(129), -1);
  // A request that fails with error number 0 would give -0, which callers read as success. Hence
  // -1.
  fail(LUM_IOC_FAI_STOP, 0, 1);
  EXPECT_EQ(call_null(129), -1);

  // status: a positive answer passes, a negative one is 10
  PT_FAICheck chk{};
  // Built by hand because this request must return 5 without an error, not fail.
  lumsim::Fault pos;
  pos.code = LUM_IOC_FAI_CHECK;
  pos.ret = 5;
  pos.err = 0;
  pos.nth = 1;
  lumsim::inject(pos);
  EXPECT_EQ(call(63, &chk), 5);
  fail(LUM_IOC_FAI_CHECK, EIO, 1);
  EXPECT_EQ(call(63, &chk), ERR_INVALID_PARAM);
  // With both faults used up the call reaches the simulated kernel. The DMA start above was
  // refused, so nothing is running and the status says stopped.
  EXPECT_EQ(call(63, &chk), 0);
  EXPECT_EQ(chk.stopped, 1);
}

// ---------------------------------------------------------------- events

TEST_F(PendrakTest, TimedWaitsAreRefusedOnceADmaStartRan) {
  open("pendrak", 55);
  PT_FAIDmaStart bad{0, 1000, 0, 0, g_buf, 100};  // refused (34), but the flag is set
  ASSERT_EQ(call(59, &bad), ERR_INVALID_TRANSFER_RANGE);
  PT_CheckEvent c{EVT_AI_TERMINATED, 10};
  EXPECT_EQ(call(78, &c), ERR_INVALID_PARAM);
  // The refusal comes from the driver before it asks the kernel, so the thread can't block.
  EXPECT_TRUE(reqs(LUM_IOC_CHECK_EVENT).empty());
  // With no time to wait the call just polls, and that stays allowed after a DMA start.
  c.Milliseconds = 0;
  EXPECT_EQ(call(78, &c), 0);
  EXPECT_EQ(c.EventType, EVT_NONE);
}

// The parameter is the cyclic flag of the start: 0 runs once, 1 runs until stopped.
class StopOnTerminate : public PendrakTest, public testing::WithParamInterface<INT16U> {};

TEST_P(StopOnTerminate, FromTheWaitingThreadUnlessCyclic) {
  const INT16U cyclic = GetParam();
  open();
  PT_EnableEvent en{EVT_AI_TERMINATED, 1, 0};
  ASSERT_EQ(call(77, &en), 0);
  PT_FAIIntStart r{0, 1000, 0, 0, g_buf, 2048, cyclic, 1};
  ASSERT_EQ(call(57, &r), 0);
  // -99 is no answer used here, so a call that did not finish would show. The value is atomic
  // because the waiting thread sets it.
  std::atomic<INT32S> rc{-99};
  PT_CheckEvent c{EVT_AI_TERMINATED, 5000};
  std::thread waiter([&] { rc = call(78, &c); });
  if (cyclic) {
    // A cyclic acquisition does not end by itself, so its event is raised by hand. The one-shot
    // reaches its end with sample 2048. Either may happen before the thread starts to wait,
    // because a raised event stays pending until it is checked.
    lumsim::raise_event(node, EVT_AI_TERMINATED);
  } else {
    lumsim::advance(node, 2048);
  }
  // The thread writes to c as well, and c is a plain record, so it may be read only after the
  // join.
  waiter.join();
  EXPECT_EQ(rc.load(), 0);
  EXPECT_EQ(c.EventType, EVT_AI_TERMINATED);
  // Nobody calls stop here. For a one-shot the event check itself sends the stop request, while a
  // cyclic acquisition has to keep running.
  EXPECT_EQ(reqs(LUM_IOC_FAI_STOP).size(), cyclic ? 0u : 1u);
}
INSTANTIATE_TEST_SUITE_P(Pendrak, StopOnTerminate, testing::Values(0, 1));

TEST_F(PendrakTest, EventFailuresPrintAndAnswerTheirCodes) {
  open();
  fail(LUM_IOC_ENABLE_EVENT, EIO, 1);
  // The type is not checked by the driver, so the request goes out and the failure comes from the
  // kernel.
  PT_EnableEvent en{0x4321, 1, 0};  // any type
  testing::internal::CaptureStdout();
  EXPECT_EQ(call(77, &en), ERR_ENABLE_EVENT_FAILED);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DLL_EnableEvent Error!\n");
}

// each start keeps its own cyclic mode: a one-shot scan after a cyclic start is stopped at its end
TEST_F(PendrakTest, EveryStartStoresItsCyclicMode) {
  open("pendrak", 55);
  // Returns how many stop requests the event check sends. Clearing the log first keeps the
  // explicit stops between the runs out of that count.
  auto terminated_then_check = [&] {
    lumsim::clear_logs();
    lumsim::raise_event(node, EVT_AI_TERMINATED);
    PT_CheckEvent c{EVT_AI_TERMINATED, 0};
    EXPECT_EQ(call(78, &c), 0);
    EXPECT_EQ(c.EventType, EVT_AI_TERMINATED);
    return reqs(LUM_IOC_FAI_STOP).size();
  };
  PT_EnableEvent en{EVT_AI_TERMINATED, 1, 0};
  ASSERT_EQ(call(77, &en), 0);
  PT_FAIIntStart cyc{0, 1000, 0, 0, g_buf, 2048, 1, 1};
  ASSERT_EQ(call(57, &cyc), 0);
  EXPECT_EQ(terminated_then_check(), 0u);
  ASSERT_EQ(call_null(129), 0);

  PT_FAIIntScanStart once{0, 1000, 2, 0, g_codes, g_buf, 2048, 0, 1};
  ASSERT_EQ(call(58, &once), 0);
  EXPECT_EQ(terminated_then_check(), 1u);

  // The one-shot scan left the mode at 0. Running a cyclic start again sets it back to 1, so the
  // DMA start passes only if it stores its own mode.
  ASSERT_EQ(call(57, &cyc), 0);
  ASSERT_EQ(call_null(129), 0);
  PT_FAIDmaScanStart dma{0, 1000, 2, 0, g_codes, g_buf, 2048};  // DMA runs once
  ASSERT_EQ(call(60, &dma), 0);
  EXPECT_EQ(terminated_then_check(), 1u);
}

TEST_F(PendrakTest, DmaScanIsProgrammedLikeTheInterruptScan) {
  open("pendrak", 55);
  PT_FAIIntScanStart irq{0, 1000, 4, 14, g_codes, g_buf, 2048, 0, 1};
  ASSERT_EQ(call(58, &irq), 0);
  // Just these two registers are compared, because a DMA start also writes 0x0A, which the
  // interrupt start does not.
  const std::vector<Write> scan = writes({0x02, 0x01});
  ASSERT_EQ(call_null(129), 0);
  lumsim::clear_logs();
  PT_FAIDmaScanStart dma{0, 1000, 4, 14, g_codes, g_buf, 2048};
  ASSERT_EQ(call(60, &dma), 0);
  EXPECT_EQ(writes({0x02, 0x01}), scan);
  // The channel range is written last, after the codes of the single channels. Register 0x02
  // serves both steps, so the other order would leave it on one channel.
  EXPECT_EQ(scan.back(), (Write{0x02, 0x1E}));
  auto u = reqs(LUM_IOC_DMA_START).at(0).as<lum_dma_user>();
  EXPECT_EQ(u.startchan, 14);
  EXPECT_EQ(u.numchan, 4);
}

// ---------------------------------------------------------------- buffer locks

TEST_F(PendrakTest, InterruptStartsLockTheBufferUntilTheStop) {
  // The lock checks depend on the simulator seeing the driver's mlock calls. Where it can't, the
  // byte counts would mean nothing, so the test is skipped rather than failed.
  if (!lumsim::lock_accounting()) GTEST_SKIP() << "mlock does not reach the simulator";
  open();
  PT_FAIIntStart r{0, 1000, 0, 0, g_buf, 2048, 0, 1};
  ASSERT_EQ(call(57, &r), 0);
  // 2048 samples of two bytes each.
  EXPECT_EQ(lumsim::locked_bytes(), 4096);
  ASSERT_EQ(call_null(129), 0);
  EXPECT_EQ(lumsim::locked_bytes(), 0);
  // The buffer is already locked when the kernel refuses the request, so this error path has to
  // unlock it itself; no stop will follow.
  fail(LUM_IOC_INT_START, EIO, 1);
  EXPECT_EQ(call(57, &r), ERR_INVALID_PARAM);
  EXPECT_EQ(lumsim::locked_bytes(), 0);  // a refused start keeps nothing locked
}

}  // namespace

// Background acquisition: the check order of each start (one broken rule per row, nothing sent,
// nothing written), the request records and result mapping, the buffer lock, refused starts
// during a running acquisition, transfers scaled per sample position, and property 10.
#include <unistd.h>

#include <cstring>

#include "lorvek.h"

namespace lorvek {
namespace {

// Starts acquisitions on the simulated board through functions 57, 58 and 101, then compares the
// return codes with the logged requests, register writes and buffer locks. A table of start cases
// feeds one parameterized test, which turns each row into the record its kind needs. The remaining
// tests start an acquisition, advance the virtual clock by a number of samples and read the data
// back through transfers. Logs are cleared after any setup whose writes would otherwise be
// counted, and faults before the same request has to succeed.
enum Kind { kSingle, kScan, kDma };
enum Buf { kGood, kNull, kOdd, kNoGains, kGain5 };

// One start and its expected answer. A row that breaks two rules shows which is checked first:
// type_before_rate has both a refused board type and a rate of 250001, and expects the type error.
struct StartCase {
  const char* name;
  Kind kind;
  uint32_t type;
  uint16_t busy;     // control bits forced on the board
  INT32U rate;
  INT16U param;      // trigger source (interrupt starts) or clock source (DMA)
  INT16U trig_mode;  // DMA
  // For a single-channel start chan is the channel itself; for scan and DMA it is the first
  // channel. nchans also sizes the gain list.
  INT16U chan, nchans;
  Buf buffer;
  // Total samples over all channels, not samples per channel: scan_65_channels passes 512 * 65.
  INT32U count;
  // Zero also demands one logged request and a running acquisition; any other value demands that
  // nothing was sent, written or locked.
  INT32S expect;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

constexpr uint32_t L = BOARD_LORVEK, B = BOARD_LORVEK_B;
// Limits appear as neighbouring rows. DMA refuses rate 153 and takes 154, and takes 0x100000
// samples but not 0x100200, a count the single-channel start accepts. Counts must also suit the
// channels: 1024 over 3 channels is refused, since it does not divide by 3, while 1536 gives 512
// each.
const StartCase kStarts[] = {
    {"single_ok", kSingle, L, 0, 1000, 0, 0, 63, 1, kGood, 1536, 0},
    {"single_running", kSingle, L, 2, 1000, 0, 0, 0, 1, kGood, 512, ERR_COUNTER_BUSY},
    {"scan_software_mode", kScan, L, 1, 1000, 0, 0, 0, 1, kGood, 512, ERR_COUNTER_BUSY},
    {"single_b_refused", kSingle, B, 0, 1000, 0, 0, 0, 1, kGood, 512, ERR_BOARD_NOT_SUPPORTED},
    {"scan_b_ok", kScan, B, 0, 1000, 0, 0, 0, 1, kGood, 512, 0},
    {"dma_b_ok", kDma, B, 0, 1000, 0, 0, 0, 1, kGood, 512, 0},
    {"dma_foreign_type", kDma, 0x1234, 0, 1000, 0, 0, 0, 1, kGood, 512, ERR_BOARD_NOT_SUPPORTED},
    {"type_before_rate", kSingle, B, 0, 250001, 0, 0, 0, 1, kGood, 512, ERR_BOARD_NOT_SUPPORTED},
    {"single_rate_0", kSingle, L, 0, 0, 0, 0, 0, 1, kGood, 512, ERR_INVALID_SAMPLE_RATE},
    {"single_rate_250001", kSingle, L, 0, 250001, 0, 0, 0, 1, kGood, 512, ERR_INVALID_SAMPLE_RATE},
    {"scan_rate_250000", kScan, L, 0, 250000, 0, 0, 0, 1, kGood, 512, 0},
    {"rate_before_trigger_source", kSingle, L, 0, 250001, 1, 0, 0, 1, kGood, 512, ERR_INVALID_SAMPLE_RATE},
    {"single_trigger_source_1", kSingle, L, 0, 1000, 1, 0, 0, 1, kGood, 512, ERR_INVALID_TRIGGER_SOURCE},
    {"scan_trigger_source_1", kScan, L, 0, 1000, 1, 0, 0, 1, kGood, 512, ERR_INVALID_TRIGGER_SOURCE},
    {"channel_before_buffer", kSingle, L, 0, 1000, 0, 0, 64, 1, kNull, 512, ERR_INVALID_CHANNEL},
    {"scan_65_channels", kScan, L, 0, 1000, 0, 0, 0, 65, kGood, 512 * 65, ERR_INVALID_CHANNEL},
    {"scan_start_64", kScan, L, 0, 1000, 0, 0, 64, 1, kGood, 512, ERR_INVALID_CHANNEL},
    {"single_null_buffer", kSingle, L, 0, 1000, 0, 0, 0, 1, kNull, 0, ERR_NULL_POINTER},
    {"scan_odd_buffer", kScan, L, 0, 1000, 0, 0, 0, 1, kOdd, 512, ERR_NULL_POINTER},
    {"single_count_1000", kSingle, L, 0, 1000, 0, 0, 0, 1, kGood, 1000, ERR_INVALID_TRANSFER_RANGE},
    {"single_count_0", kSingle, L, 0, 1000, 0, 0, 0, 1, kGood, 0, ERR_INVALID_TRANSFER_RANGE},
    {"single_no_upper_bound", kSingle, L, 0, 1000, 0, 0, 0, 1, kGood, 0x100200, 0},
    {"scan_1024_by_3", kScan, L, 0, 1000, 0, 0, 0, 3, kGood, 1024, ERR_INVALID_TRANSFER_RANGE},
    {"scan_gain_5", kScan, L, 0, 1000, 0, 0, 0, 2, kGain5, 1024, ERR_INVALID_GAIN},
    {"scan_null_gains", kScan, L, 0, 1000, 0, 0, 0, 2, kNoGains, 1024, ERR_INVALID_GAIN},
    {"dma_rate_153", kDma, L, 0, 153, 0, 0, 0, 1, kGood, 512, ERR_INVALID_SAMPLE_RATE},
    {"dma_rate_154", kDma, L, 0, 154, 0, 0, 0, 1, kGood, 512, 0},
    {"dma_rate_250001", kDma, L, 0, 250001, 0, 0, 0, 1, kGood, 512, ERR_INVALID_SAMPLE_RATE},
    {"rate_before_clock_source", kDma, L, 0, 153, 1, 0, 0, 1, kGood, 512, ERR_INVALID_SAMPLE_RATE},
    {"clock_source_1", kDma, L, 0, 1000, 1, 0, 0, 1, kGood, 512, ERR_INVALID_CLOCK_SOURCE},
    {"clock_before_trigger_mode", kDma, L, 0, 1000, 1, 1, 0, 1, kGood, 512, ERR_INVALID_CLOCK_SOURCE},
    {"trigger_mode_1", kDma, L, 0, 1000, 0, 1, 0, 1, kGood, 512, ERR_FUNCTION_NOT_SUPPORTED},
    {"dma_no_channels", kDma, L, 0, 1000, 0, 0, 0, 0, kGood, 512, ERR_INVALID_CHANNEL},
    {"dma_start_64", kDma, L, 0, 1000, 0, 0, 64, 1, kGood, 512, ERR_INVALID_CHANNEL},
    {"dma_odd_buffer", kDma, L, 0, 1000, 0, 0, 0, 1, kOdd, 512, ERR_NULL_POINTER},
    {"dma_count_0x100000", kDma, L, 0, 1000, 0, 0, 0, 1, kGood, 0x100000, 0},
    {"dma_count_0x100200", kDma, L, 0, 1000, 0, 0, 0, 1, kGood, 0x100200, ERR_INVALID_TRANSFER_RANGE},
    {"dma_1024_by_3", kDma, L, 0, 1000, 0, 0, 0, 3, kGood, 1024, ERR_INVALID_TRANSFER_RANGE},
    {"dma_1536_by_3", kDma, L, 0, 1000, 0, 0, 0, 3, kGood, 1536, 0},
    {"dma_null_gains", kDma, L, 0, 1000, 0, 0, 0, 1, kNoGains, 512, ERR_INVALID_GAIN},
};

class StartChecks : public LorvekTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartChecks, AnswerInOrder) {
  const StartCase& c = GetParam();
  // Must come before buf.data() is taken below, because growing the vector can move its storage.
  if (c.count > buf.size()) buf.assign(c.count, 0);
  open(c.type);
  model().force_control_bits(c.busy);
  std::vector<INT16U> gains(c.nchans, 0);
  // The bad code sits last, so a start that checked only the first gain would pass it. A row using
  // kGain5 needs at least one channel, as back() on an empty vector is undefined.
  if (c.buffer == kGain5) gains.back() = 5;
  INT16U* g = c.buffer == kNoGains ? nullptr : gains.data();
  // kOdd shifts the address by one byte, which misaligns it for 16-bit samples. Such a row expects
  // a refusal, so nothing is stored through that pointer.
  INT16U* b = c.buffer == kNull ? nullptr
              : c.buffer == kOdd ? reinterpret_cast<INT16U*>(reinterpret_cast<char*>(buf.data()) + 1)
                                 : buf.data();
  INT32S rc;
  unsigned long code;
  if (c.kind == kSingle) {
    PT_FAIIntStart r{c.param, c.rate, c.chan, 0, b, c.count, 0, 512};
    rc = call(57, &r);
    code = LUM_IOC_INT_START;
  } else if (c.kind == kScan) {
    PT_FAIIntScanStart r{c.param, c.rate, c.nchans, c.chan, g, b, c.count, 0, 512};
    rc = call(58, &r);
    code = LUM_IOC_INT_SCAN_START;
  } else {
    // Zeroed first, so the fields that no row sets have a known value.
    PT_FAIDmaExStart r{};
    r.ClockSrc = c.param;
    r.TrigMode = c.trig_mode;
    r.NumChans = c.nchans;
    r.StartChan = c.chan;
    r.count = c.count;
    r.SampleRate = c.rate;
    r.GainList = g;
    r.buffer0 = b;
    rc = call(101, &r);
    code = LUM_IOC_DMA_START;
  }
  EXPECT_EQ(rc, c.expect);
  // Only requests of this start's own code are looked at, which is why each branch above sets it.
  const auto starts = lumsim::requests(code);
  if (c.expect == 0) {
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(lumsim::acquisition(node).running);
  } else {
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(all_writes(), 0u);  // neither pacer nor channel table touched
    EXPECT_TRUE(lumsim::lock_log().empty());
  }
}

// The row name becomes the test name, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StartChecks, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LorvekTest, BusyIsAnsweredBeforeTheTable) {
  open();
  model().force_control_bits(2);
  // A null record tells the order of the two checks: while the control bits say busy the answer is
  // ERR_COUNTER_BUSY, and with the bits at 0 the same call gives ERR_INVALID_PARAM.
  EXPECT_EQ(call_null(57), ERR_COUNTER_BUSY);
  EXPECT_EQ(call_null(58), ERR_COUNTER_BUSY);
  model().force_control_bits(0);
  EXPECT_EQ(call_null(57), ERR_INVALID_PARAM);
  EXPECT_EQ(call_null(101), ERR_INVALID_PARAM);
}

TEST_F(LorvekTest, DmaRequestRecord) {
  open();
  // an interrupt acquisition first: its interrupt count goes into the next DMA request
  ASSERT_EQ(start_single(0, 0, 1024, 1000), 0);
  ASSERT_EQ(call_null(65), 0);
  // Drops the interrupt start's request and pacer writes, which would break the checks below that
  // no pacer register was touched.
  lumsim::clear_logs();
  PT_FAIDmaExStart r{};
  r.TrigSrc = 1;  // not passed on
  r.CyclicMode = 1;
  r.NumChans = 2;
  r.StartChan = 3;
  r.count = 4096;
  r.SampleRate = 100000;
  INT16U gains[2] = {0, 16};
  r.GainList = gains;
  r.buffer0 = buf.data();
  ASSERT_EQ(call(101, &r), 0);
  const auto starts = lumsim::requests(LUM_IOC_DMA_START);
  ASSERT_EQ(starts.size(), 1u);
  lum_dma_user want;
  // memcmp also compares padding bytes, so the whole record is zeroed rather than just its
  // members.
  std::memset(&want, 0, sizeof want);
  want.userptr = buf.data();
  want.datacnt = 4096;
  want.cyclic = 1;
  want.samplerate = 100000;
  want.intrcount = 512;
  want.half_fifo_size = 512;
  const lum_dma_user got = starts[0].as<lum_dma_user>();
  // The divisors are copied from the request because the split is free; only their product
  // matters. For 100000 samples per second it must be 100, as checked below against the 10 MHz
  // clock.
  want.divisor1 = got.divisor1;
  want.divisor2 = got.divisor2;
  EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0);
  EXPECT_EQ(10000000u / (unsigned(got.divisor1) * got.divisor2), 100000u);
  // the source cleared first, then the channel table; no pacer parking and no lock
  const auto w = writes({2, 6});
  ASSERT_GE(w.size(), 3u);
  EXPECT_EQ(w.front().off, 6u);
  EXPECT_TRUE(writes({0x1A, 0x1C, 0x1E}).empty());
  EXPECT_TRUE(lumsim::lock_log().empty());
}

TEST_F(LorvekTest, InterruptRequestRecordLockAndUnlock) {
  open();
  // Channel 5 and gain 17 have no place in the expected record below; the rate, the buffer and the
  // cyclic flag do.
  ASSERT_EQ(start_single(5, 17, 1024, 2000, 1), 0);
  const auto single = lumsim::requests(LUM_IOC_INT_START);
  ASSERT_EQ(single.size(), 1u);
  lum_int_user want;
  std::memset(&want, 0, sizeof want);
  const lum_int_user u = single[0].as<lum_int_user>();
  want.divisor1 = u.divisor1;
  want.divisor2 = u.divisor2;
  want.samplerate = 2000;
  want.userptr = buf.data();
  want.bufsize = 1024;
  want.intrcount = 512;
  want.cyclic = 1;
  want.half_fifo_size = 512;
  EXPECT_EQ(std::memcmp(&u, &want, sizeof want), 0);
  EXPECT_EQ(10000000u / (unsigned(u.divisor1) * u.divisor2), 2000u);
  // the pacer parked with 2 and 0 (16-bit writes of byte values) before the kernel loads it
  const std::vector<Write> parking = {{0x1E, 0x74}, {0x1A, 2}, {0x1A, 0}, {0x1E, 0xB4}, {0x1C, 0}, {0x1C, 0}};
  EXPECT_EQ(writes({0x1A, 0x1C, 0x1E}), parking);
  // Lock sizes are compared only where the environment can account for locked memory.
  if (lumsim::lock_accounting()) {
    // 1024 samples of two bytes each make 2048 locked bytes.
    EXPECT_EQ(lumsim::locked_bytes(), 1024 * 2);
    ASSERT_EQ(call_null(129), 0);
    EXPECT_EQ(lumsim::locked_bytes(), 0);  // the stop gives the lock back
    ASSERT_EQ(call_null(65), 0);           // a second stop unlocks nothing twice
    EXPECT_EQ(lumsim::locked_bytes(), 0);
  }
}

TEST_F(LorvekTest, ResultMapping) {
  open();
  struct {
    int err;
    INT32S want;
  } errnos[] = {{EBUSY, ERR_ACQUISITION_BUSY}, {EINVAL, ERR_INVALID_PARAM}, {EFAULT, ERR_BAD_ADDRESS}, {EIO, ERR_DRIVER_IO}};
  // Both interrupt starts translate errno into a driver code. The DMA start, the check and the
  // stop further down return the request's own -1 instead, even for EIO.
  for (const auto& e : errnos) {
    fail(LUM_IOC_INT_START, -1, e.err);
    EXPECT_EQ(start_single(0, 0, 512), e.want) << e.err;
    fail(LUM_IOC_INT_SCAN_START, -1, e.err);
    EXPECT_EQ(start_scan(0, {0}, 512), e.want) << e.err;
    // Without this the fault of the previous errno would still be set in the next round.
    lumsim::clear_faults();
  }
  if (lumsim::lock_accounting()) {
    EXPECT_EQ(lumsim::locked_bytes(), 0);  // each refusal gave its lock back
  }
  fail(LUM_IOC_DMA_START, -1, EIO);
  EXPECT_EQ(start_dma(0, {0}, 512), -1);
  fail(LUM_IOC_FAI_CHECK, -1, EIO);
  PT_FAICheck chk{};
  EXPECT_EQ(call(63, &chk), -1);
  fail(LUM_IOC_FAI_STOP, -1, EIO);
  EXPECT_EQ(call_null(65), -1);
}

TEST_F(LorvekTest, RefusedStartsLeaveTheRunningAcquisitionAlone) {
  open();
  model().adc().set_voltage(0, 2.5);
  ASSERT_EQ(start_dma(0, {0}, 1024, 1000, 1), 0);
  // Fills the first half of the 1024-sample buffer, which is what the transfer below reads.
  ASSERT_EQ(lumsim::advance(node, 512), 512u);
  std::vector<INT16U> other(4096, 0);
  // Differs from the running acquisition's gain 0, so a refused start that replaced the stored
  // gains would show up as wrong voltages.
  INT16U gains[1] = {16};
  PT_FAIIntScanStart s{0, 2000, 1, 0, gains, other.data(), 4096, 0, 512};
  EXPECT_EQ(call(58, &s), ERR_COUNTER_BUSY);  // the source bits say an acquisition runs
  PT_FAIDmaExStart r{};
  r.NumChans = 1;
  r.count = 4096;
  r.SampleRate = 2000;
  r.GainList = gains;
  r.buffer0 = other.data();
  EXPECT_EQ(call(101, &r), -1);  // the kernel refuses a second start
  // Refused by the rate check before the kernel is asked, hence a different code from the -1 just
  // above.
  r.SampleRate = 153;
  EXPECT_EQ(call(101, &r), ERR_INVALID_SAMPLE_RATE);
  EXPECT_EQ(call(58, &s), ERR_ACQUISITION_BUSY);  // the DMA start cleared the source; the kernel refuses
  // the first half is still the first buffer's, scaled with its own gain
  std::vector<FP32> volts(512);
  ASSERT_EQ(transfer(0, 512, 1, volts.data()), 0);
  EXPECT_NEAR(volts[0], 2.5, 2e-4);
  EXPECT_NEAR(volts[511], 2.5, 2e-4);
  INT32U rate = 0;
  ASSERT_EQ(get_prop32(PROP_PACER_RATE, &rate), 0);
  // The refused starts asked for 2000 and 153, so 1000 proves that neither overwrote the stored
  // rate.
  EXPECT_EQ(rate, 1000u);
}

TEST_F(LorvekTest, TransferScalesEachSampleWithItsPositionsGain) {
  open();
  model().adc().set_voltage(0, 2.0);
  model().adc().set_voltage(1, 1.0);
  model().adc().set_voltage(2, 5.0);
  model().adc().set_voltage(3, -1.0);
  ASSERT_EQ(sd_mask(0x1), 0);  // pair 0/1
  // With 0/1 paired, the three positions are the pair, channel 2 and channel 3, with gains 0, 16
  // and 1. The pair's odd member yields no sample of its own, so gains go by position in the scan
  // and not by channel number.
  ASSERT_EQ(start_dma(0, {0, 16, 1}, 1536), 0);
  ASSERT_EQ(lumsim::advance(node, 1536), 1536u);
  std::vector<FP32> volts(768);
  // Half of 1536 is 768 samples, or 256 whole scans, so each half begins at position 0.
  ASSERT_EQ(transfer(0, 768, 1, volts.data()), 0);
  for (unsigned p = 0; p < 6; ++p) {
    // The pair reads 2.0 - 1.0 = 1.0, followed by 5.0 and -1.0 from the two single channels.
    const double want[3] = {1.0, 5.0, -1.0};
    EXPECT_NEAR(volts[p], want[p % 3], 2e-4) << p;
  }
  std::vector<INT16U> raw(768);
  // Type 0 copies the raw codes, so the second half must match the buffer from sample 768 on.
  ASSERT_EQ(transfer(768, 768, 0, raw.data()), 0);
  EXPECT_EQ(raw[0], buf[768]);
  EXPECT_EQ(raw[767], buf[1535]);
  const std::vector<uint32_t> flags = {EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY};
  // Each transfer clears just the flag of the half it read, low first and then high.
  EXPECT_EQ(cleared_flags(), flags);

  // Each of these calls breaks one argument of a transfer that worked: the start is no half
  // boundary, the count is one short, the type is unknown, the target is null.
  EXPECT_EQ(transfer(1, 768, 0, raw.data()), ERR_INVALID_PARAM);
  EXPECT_EQ(transfer(0, 767, 0, raw.data()), ERR_INVALID_TRANSFER_RANGE);
  EXPECT_EQ(transfer(0, 768, 2, raw.data()), ERR_INVALID_PARAM);
  EXPECT_EQ(transfer(0, 768, 0, nullptr), ERR_NULL_POINTER);
  fail(LUM_IOC_CLEAR_FLAG, -1, EIO);
  EXPECT_EQ(transfer(0, 768, 0, raw.data()), ERR_DRIVER_IO);
}

TEST_F(LorvekTest, TransferWithoutAnAcquisition) {
  open();
  INT16U out[4];
  // The target is valid, so the null pointer reported is the acquisition buffer that no start has
  // supplied. It is answered even for a count of 0.
  EXPECT_EQ(transfer(0, 0, 0, out), ERR_NULL_POINTER);
}

TEST_F(LorvekTest, PacerRateProperty) {
  open();
  // Starts at 1 so that the 0 expected below must have been written by the call.
  INT32U rate = 1;
  ASSERT_EQ(get_prop32(PROP_PACER_RATE, &rate), 0);
  EXPECT_EQ(rate, 0u);  // no divisors yet
  // Sets low control bits that the rate change has to clear: 0x8043 becomes 0x8040, with the upper
  // bits kept.
  PT_WritePortWord ctrl{6, 0x8043};
  ASSERT_EQ(call(27, &ctrl), 0);
  lumsim::clear_logs();
  ASSERT_EQ(set_prop32(PROP_PACER_RATE, 1000), 0);
  // 10000000 / (2 * 5000) = 1000. Each divisor goes out low byte first, so 5000 = 0x1388 is
  // written as 0x88 and then 0x13.
  const std::vector<Write> want = {{6, 0x8040}, {0x1E, 0x74}, {0x1A, 2}, {0x1A, 0}, {0x1E, 0xB4}, {0x1C, 0x88}, {0x1C, 0x13}};
  EXPECT_EQ(writes({6, 0x1A, 0x1C, 0x1E}), want);  // divisors 2 and 5000
  ASSERT_EQ(get_prop32(PROP_PACER_RATE, &rate), 0);
  EXPECT_EQ(rate, 1000u);
  // The property takes the same 154 to 250000 range as a DMA start, but answers ERR_INVALID_PARAM
  // instead of ERR_INVALID_SAMPLE_RATE.
  EXPECT_EQ(set_prop32(PROP_PACER_RATE, 153), ERR_INVALID_PARAM);
  EXPECT_EQ(set_prop32(PROP_PACER_RATE, 250001), ERR_INVALID_PARAM);
  EXPECT_EQ(set_prop(PROP_PACER_RATE, &rate, 3), ERR_INVALID_PARAM);
  ASSERT_EQ(start_dma(0, {0}, 512, 1000), 0);
  ASSERT_EQ(get_prop32(PROP_PACER_RATE, &rate), 0);
  EXPECT_EQ(rate, 1000u);
  // One byte more than a page is refused. The variable behind the pointer holds only four bytes,
  // so the length has to be judged before that much is written.
  INT32U len = (INT32U)sysconf(_SC_PAGESIZE) + 1;
  EXPECT_EQ(get_prop(PROP_PACER_RATE, &rate, &len), ERR_INVALID_PARAM);
}

}  // namespace
}  // namespace lorvek

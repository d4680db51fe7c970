// Interrupt acquisition: the start's checks in their order, the request the kernel gets, the
// board programmed only after the kernel accepted, the buffer lock, transfer, check and stop.
#include <cmath>
#include <cstring>

#include "eskran.h"

namespace esktest {
namespace {

// Holds the sample buffer that the starts pass by address. It has to be a member because the
// acquisition goes on filling it after the start call has returned, and tests read buf directly to
// check what a transfer gave them. The helpers return the plug-in's answer without asserting, so a
// test can expect a refusal.
class Fai : public Eskran {
 protected:
  void SetUp() override {
    Eskran::SetUp();
    // Sized in samples, not bytes. The largest start accepted through the helpers asks for 2048 of
    // them, so the acquisition stays inside the buffer.
    buf.assign(8192, 0);
  }
  // The defaults are trigger 0 (the pacer) at 1000 Hz with an interrupt count of 1. The table's
  // field order differs from the argument order here.
  INT32S start_single(INT16U chan, INT16U gain, INT32U count, INT32U rate = 1000, INT16U intr = 1,
                      INT16U trig = 0) {
    PT_FAIIntStart r{trig, rate, chan, gain, buf.data(), count, 0, intr};
    return call(57, &r);
  }
  // The channel count is the size of the gain list, so this helper cannot describe a missing list
  // or a wrong count; StartChecks builds its tables by hand for that. The list is a local copy and
  // is gone once the call returns.
  INT32S start_scan(INT16U start, std::vector<INT16U> gains, INT32U count, INT32U rate = 1000, INT16U intr = 1,
                    INT16U trig = 0, INT16U cyclic = 0) {
    PT_FAIIntScanStart r{trig, rate, static_cast<INT16U>(gains.size()), start, gains.data(), buf.data(), count,
                         cyclic, intr};
    return call(58, &r);
  }
  // Start and count are in samples. Type 0 gives 12-bit codes and type 1 gives volts, so the
  // caller's array must match the type.
  INT32S transfer(INT32U start, INT32U count, INT16U type, void* out) const {
    PT_FAITransfer t{};
    t.DataBuffer = out;
    t.DataType = type;
    t.start = start;
    t.count = count;
    return call(64, &t);
  }
  std::vector<INT16U> buf;
};

// ---------------------------------------------------------------- the start's checks
enum Buf { kBuf, kNoBuf };
// kBadGain fills the list with 12, which the plug-in answers with ERR_INVALID_GAIN.
enum Gains { kGains, kNoGains, kBadGain };
// One start and its expected answer. For a single-channel row num merely sizes the gain list, of
// which the first entry is used.
struct StartCase {
  const char* name;
  bool scan;
  INT16U trig;
  INT32U rate;
  INT16U start, num;
  INT32U count;
  INT16U intr;
  Buf buffer;
  Gains gains;
  INT32S expect;
};
// Found by GoogleTest through argument-dependent lookup; without it a failure would print the raw
// bytes of the row.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// Rows named "x_before_y" carry two faults and expect the code of x, which pins the order of the
// checks: count 1 with rate 200000 must answer the range error, not the rate error. An interrupt
// count of 512 makes a half of 512 samples, so 512 samples are refused and 1024, two halves, are
// accepted. The count 0x80000000 times two bytes is 2^32, which would wrap to 0 in 32 bits.
// Sixteen channels from 15 are valid because the scan wraps past channel 15.
const StartCase kStarts[] = {
    {"single_rate_above_limit_is_10", false, 0, 100001, 0, 1, 1024, 1, kBuf, kGains, ERR_INVALID_PARAM},
    {"scan_rate_above_limit_is_22", true, 0, 100001, 0, 1, 1024, 1, kBuf, kGains, ERR_INVALID_SAMPLE_RATE},
    {"single_null_buffer", false, 0, 1000, 0, 1, 1024, 1, kNoBuf, kGains, ERR_NULL_POINTER},
    {"scan_null_gain_list_first", true, 0, 1000, 16, 1, 1024, 1, kNoBuf, kNoGains, ERR_INVALID_PARAM},
    {"scan_null_buffer", true, 0, 1000, 0, 1, 1024, 1, kNoBuf, kGains, ERR_NULL_POINTER},
    {"channel_before_trigger", true, 5, 1000, 16, 1, 1024, 1, kBuf, kGains, ERR_INVALID_CHANNEL},
    {"no_channels", true, 0, 1000, 0, 0, 1024, 1, kBuf, kGains, ERR_INVALID_CHANNEL},
    {"seventeen_channels", true, 0, 1000, 0, 17, 1024, 1, kBuf, kGains, ERR_INVALID_CHANNEL},
    {"trigger_before_intr_count", true, 2, 1000, 0, 1, 1024, 256, kBuf, kGains, ERR_INVALID_TRIGGER_MODE},
    {"intr_count_256", true, 0, 1000, 0, 1, 1024, 256, kBuf, kGains, ERR_INVALID_INTR_COUNT},
    {"intr_before_count", true, 0, 1000, 0, 1, 0, 256, kBuf, kGains, ERR_INVALID_INTR_COUNT},
    {"count_0", true, 0, 1000, 0, 1, 0, 1, kBuf, kGains, ERR_INVALID_TRANSFER_RANGE},
    {"count_512_with_512", true, 0, 1000, 0, 1, 512, 512, kBuf, kGains, ERR_INVALID_TRANSFER_RANGE},
    {"count_1536_not_a_multiple_of_two_halves", true, 0, 1000, 0, 1, 1000, 512, kBuf, kGains,
     ERR_INVALID_TRANSFER_RANGE},
    {"count_1024_with_512", true, 0, 1000, 0, 1, 1024, 512, kBuf, kGains, 0},
    {"count_whose_bytes_do_not_fit_32_bits", true, 0, 1000, 0, 1, 0x80000000u, 1, kBuf, kGains,
     ERR_INVALID_TRANSFER_RANGE},
    {"count_before_rate", true, 0, 200000, 0, 1, 1, 1, kBuf, kGains, ERR_INVALID_TRANSFER_RANGE},
    {"rate_before_gains", true, 0, 200000, 0, 1, 1024, 1, kBuf, kBadGain, ERR_INVALID_SAMPLE_RATE},
    {"pacer_needs_a_rate", true, 0, 0, 0, 1, 1024, 1, kBuf, kGains, ERR_INVALID_SAMPLE_RATE},
    {"external_trigger_takes_no_rate", true, 1, 0, 0, 1, 1024, 1, kBuf, kGains, 0},
    {"bad_gain", true, 0, 1000, 0, 2, 1024, 1, kBuf, kBadGain, ERR_INVALID_GAIN},
    {"single_bad_gain", false, 0, 1000, 0, 1, 1024, 1, kBuf, kBadGain, ERR_INVALID_GAIN},
    {"single_at_limit", false, 0, 100000, 15, 1, 1024, 1, kBuf, kGains, 0},
    {"scan_all_sixteen_from_15", true, 0, 1000, 15, 16, 1024, 1, kBuf, kGains, 0},
};

// Adds the table row to the Fai fixture, so each row runs with its own board and buffer.
class StartChecks : public Fai, public ::testing::WithParamInterface<StartCase> {};

// A refusal has to come before the first side effect: no start request, no register write and no
// lock.
TEST_P(StartChecks, AnswerInOrderAndTouchNothingOnRefusal) {
  const StartCase& c = GetParam();
  open();
  INT16U* b = c.buffer == kBuf ? buf.data() : nullptr;
  // At least one entry is made even for zero channels. gains[0] would otherwise be out of bounds,
  // and an empty vector may hand out a null pointer and trip the null check instead of the channel
  // check.
  std::vector<INT16U> gains(c.num ? c.num : 1, c.gains == kBadGain ? 12 : 0);
  INT32S rc;
  if (c.scan) {
    PT_FAIIntScanStart r{c.trig, c.rate, c.num, c.start, c.gains == kNoGains ? nullptr : gains.data(), b, c.count, 0,
                         c.intr};
    rc = call(58, &r);
  } else {
    PT_FAIIntStart r{c.trig, c.rate, c.start, gains[0], b, c.count, 0, c.intr};
    rc = call(57, &r);
  }
  EXPECT_EQ(rc, c.expect);
  const auto starts = lumsim::requests(LUM_IOC_INT_SCAN_START);
  if (c.expect == 0) {
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(lumsim::acquisition(node).running);
  } else {
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(writes().empty());
    // The log is stricter than a count of locked bytes, which would also be zero after a lock
    // followed by an unlock.
    EXPECT_TRUE(lumsim::lock_log().empty());
  }
}
// The row name becomes part of the test name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Eskran, StartChecks, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<StartCase>& p) { return std::string(p.param.name); });

// The two starts differ for a null table: 57 answers ERR_INVALID_PARAM and 58 ERR_NULL_POINTER.
TEST_F(Fai, NullTablesAreRefused) {
  open();
  EXPECT_EQ(call_null(57), ERR_INVALID_PARAM);
  EXPECT_EQ(call_null(58), ERR_NULL_POINTER);
  EXPECT_EQ(call_null(63), ERR_INVALID_PARAM);
  EXPECT_EQ(call_null(64), ERR_INVALID_PARAM);
  EXPECT_EQ(plug->entry(65, handle, 0), ERR_FUNCTION_NOT_SUPPORTED);
  EXPECT_TRUE(lumsim::requests().empty());
}

// ---------------------------------------------------------------- what the kernel and the board see
TEST_F(Fai, ScanRequestCountsItsBufferInBytesAndProgramsTheBoardAfterwards) {
  open();
  ASSERT_EQ(start_scan(14, {1, 2, 3, 4}, 2048, 100000), 0);
  const auto starts = lumsim::requests(LUM_IOC_INT_SCAN_START);
  ASSERT_EQ(starts.size(), 1u);
  const lum_int_user u = starts[0].as<lum_int_user>();
  EXPECT_EQ(u.trig_src, 0);
  EXPECT_EQ(u.numchan, 4);
  EXPECT_EQ(u.startchan, 14);
  // 2048 samples of two bytes each.
  EXPECT_EQ(u.bufsize, 4096u);
  EXPECT_EQ(u.samplerate, 100000u);
  EXPECT_EQ(u.intrcount, 1);
  EXPECT_EQ(u.userptr, buf.data());
  // Just the product is fixed. How it is split between the counters is the plug-in's choice, so
  // the pacer expectation below takes both divisors from this request.
  EXPECT_EQ(u.divisor1 * u.divisor2, 10);  // 1 MHz / 100 000
  EXPECT_EQ(u.half_fifo_size, 0);
  // the board is written only after the request
  for (const auto& a : lumsim::reg_log(node)) EXPECT_GT(a.seq, starts[0].seq);

  // Gains are set channel by channel: register 2 gets the channel as both start and stop (14 gives
  // 0xEE), then register 1 its gain. The last write, 0x1E, sets the real scan, with start 14 in
  // the low half and stop 1 in the high half. Without it the multiplexer would stay on channel 1.
  EXPECT_EQ(writes({1, 2}), (std::vector<Reg>{{2, 0xEE}, {1, 1}, {2, 0xFF}, {1, 2}, {2, 0x00}, {1, 3},
                                              {2, 0x11}, {1, 4}, {2, 0x1E}}));
  EXPECT_EQ(writes({9}), (std::vector<Reg>{{9, 0}, {9, 0x83}}));
  // Register 25 is written for an interrupt count of 512, as the next test shows, but not for a
  // count of 1.
  EXPECT_TRUE(writes({25}).empty());
  const auto pacer = writes({10, 13, 14, 15});
  // parked (counter 2 = 2, counter 1 = 0), then the divisors: register 10 cleared first each time
  const std::vector<Reg> expect = {
      {10, 0}, {15, 0xB4}, {15, 0x74}, {14, 2}, {14, 0}, {13, 0}, {13, 0}, {10, 1},
      {10, 0}, {15, 0xB4}, {15, 0x74}, {14, u.divisor1}, {14, 0}, {13, u.divisor2}, {13, 0}};
  EXPECT_EQ(pacer, expect);
  // The model derives this from the counters it was given, so it also catches divisors that were
  // sent but loaded wrongly.
  EXPECT_DOUBLE_EQ(model().pacer_rate_hz(), 100000.0);
}

TEST_F(Fai, FifoInterruptAndExternalTrigger) {
  open();
  ASSERT_EQ(start_single(3, 5, 1024, 0, 512, 1), 0);
  // The order across the three registers matters here, so they are read as one list: register 9 is
  // cleared first and gets its mode last, after registers 6 and 25 are set up.
  EXPECT_EQ(writes({25, 6, 9}), (std::vector<Reg>{{9, 0}, {6, 0}, {25, 0}, {6, 1}, {9, 2}}));
  // Parking writes two bytes to each counter, four in total. Loading divisors as well would make
  // eight.
  EXPECT_TRUE(writes({13, 14}).size() == 4u) << "only the parked pacer";
  const lum_int_user u = lumsim::requests(LUM_IOC_INT_SCAN_START)[0].as<lum_int_user>();
  EXPECT_EQ(u.numchan, 1);
  EXPECT_EQ(u.startchan, 3);
  EXPECT_EQ(u.trig_src, 1);
}

// 10 MHz / 1000 Hz = 10000, where the 1 MHz clock would give 1000. The clock is set before the
// start because the start computes the divisors.
TEST_F(Fai, TenMegahertzClockGivesTenTimesTheDivisors) {
  open();
  ASSERT_EQ(set_propf(PROP_TIMER_CLOCK, 1.0e7f), 0);
  ASSERT_EQ(start_single(0, 0, 1024, 1000), 0);
  const lum_int_user u = lumsim::requests(LUM_IOC_INT_SCAN_START)[0].as<lum_int_user>();
  EXPECT_EQ(uint32_t(u.divisor1) * u.divisor2, 10000u);
}

struct RefusalCase {
  int err;
  INT32S expect;
};
// A refused start must leave no trace: the buffer is unlocked again, a transfer finds no
// acquisition, and a stop answers 0 without asking the kernel.
TEST_F(Fai, RefusedStartUnlocksTheBufferAndLeavesTheBoardAlone) {
  for (const RefusalCase& c : {RefusalCase{EBUSY, ERR_ACQUISITION_BUSY}, RefusalCase{EINVAL, ERR_INVALID_PARAM}}) {
    open();
    fail(LUM_IOC_INT_SCAN_START, 0, -1, c.err);
    EXPECT_EQ(start_scan(0, {0, 0}, 1024), c.expect);
    EXPECT_TRUE(writes().empty());
    // Byte counts are compared just where the simulator can keep them.
    if (lumsim::lock_accounting()) {
      EXPECT_EQ(lumsim::locked_bytes(), 0);
    }
    INT16U out[4];
    EXPECT_EQ(transfer(0, 4, 0, out), ERR_INVALID_TRANSFER_RANGE) << "nothing recorded";
    EXPECT_EQ(plug->entry(129, handle, 0), 0);
    EXPECT_TRUE(lumsim::requests(LUM_IOC_FAI_STOP).empty());
    // Gives the second error code a fresh fixture. The pair must end on SetUp, because GoogleTest
    // runs TearDown once more after the loop.
    TearDown();
    SetUp();
  }
}

// A second stop also answers 0 but sends no request, so callers may stop without knowing whether
// an acquisition still runs.
TEST_F(Fai, TerminateStopsOnceAndUnlocks) {
  open();
  ASSERT_EQ(start_scan(0, {0}, 1024), 0);
  if (lumsim::lock_accounting()) {
      // 1024 samples of two bytes.
      EXPECT_EQ(lumsim::locked_bytes(), 2048);
    }
  EXPECT_EQ(plug->entry(129, handle, 0), 0);
  EXPECT_EQ(plug->entry(129, handle, 0), 0);
  EXPECT_EQ(lumsim::requests(LUM_IOC_FAI_STOP).size(), 1u);
  if (lumsim::lock_accounting()) {
      EXPECT_EQ(lumsim::locked_bytes(), 0);
    }
}

// ---------------------------------------------------------------- transfer and status
TEST_F(Fai, TransferAsksTheKernelForTheWindowThenScales) {
  open();
  for (unsigned ch = 0; ch < 16; ++ch) model().set_voltage(ch, 0.001 * ch);
  // scan 14, 15, 0, 1 with the gain list 0, 0, 3, 8: channel 0 is the third position
  ASSERT_EQ(start_scan(14, {0, 0, 3, 8}, 1024), 0);
  // Two full passes over the four channels.
  ASSERT_EQ(lumsim::advance(node, 8), 8u);
  lumsim::clear_logs();
  FP32 volts[8] = {};
  ASSERT_EQ(transfer(0, 8, 1, volts), 0);
  ASSERT_EQ(lumsim::requests(LUM_IOC_FAI_TRANSFER).size(), 1u);
  // Full scale by position in the scan, not by channel number. Channel 0 is third and takes gain 3
  // (0.005 V); looked up by channel number it would wrongly get gain 0 (5 V). The tolerance below
  // is one converter step, for example 5 / 2048 = 0.0024 V.
  const double fs[] = {5, 5, 0.005, 10};
  const unsigned chans[] = {14, 15, 0, 1};
  for (int i = 0; i < 8; ++i) {
    const unsigned pos = i % 4;
    EXPECT_NEAR(volts[i], 0.001 * chans[pos], fs[pos] / 2048 + 1e-6) << i;
  }
  // A raw sample holds the code in its upper twelve bits and the channel in its lower four, which
  // is why the codes below are buf shifted right by 4.
  EXPECT_EQ(buf[2] & 0xF, 0) << "channel in the low bits";

  INT16U codes[4] = {};
  // The window offsets the source alone: sample 4 lands in codes[0].
  ASSERT_EQ(transfer(4, 4, 0, codes), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(codes[i], buf[4 + i] >> 4);
}

// The window must end within the 1024 samples: 1000 + 24 fits and 1000 + 25 does not. 0xFFFFFFFF +
// 2 wraps to 1 in 32 bits, so a plain sum would let it through. Refused windows do not reach the
// kernel.
TEST_F(Fai, TransferChecksItsWindowAndType) {
  open();
  ASSERT_EQ(start_scan(0, {0}, 1024), 0);
  lumsim::advance(node, 1024);
  INT16U out[1024];
  struct Win {
    INT32U start, count;
    INT32S rc;
  };
  for (const Win& w : {Win{0, 0, ERR_INVALID_TRANSFER_RANGE}, Win{0, 1025, ERR_INVALID_TRANSFER_RANGE},
                       Win{1025, 1, ERR_INVALID_TRANSFER_RANGE}, Win{1000, 25, ERR_INVALID_TRANSFER_RANGE},
                       Win{0xFFFFFFFFu, 2, ERR_INVALID_TRANSFER_RANGE}, Win{1000, 24, 0}, Win{0, 1024, 0}}) {
    lumsim::clear_logs();
    EXPECT_EQ(transfer(w.start, w.count, 0, out), w.rc) << w.start << "+" << w.count;
    EXPECT_EQ(lumsim::requests(LUM_IOC_FAI_TRANSFER).size(), w.rc == 0 ? 1u : 0u);
  }
  lumsim::clear_logs();
  EXPECT_EQ(transfer(0, 4, 2, out), ERR_INVALID_PARAM);
  EXPECT_EQ(lumsim::requests(LUM_IOC_FAI_TRANSFER).size(), 1u) << "the request comes before the type check";
  EXPECT_EQ(transfer(0, 4, 0, nullptr), ERR_NULL_POINTER);
  // The kernel's positive answer is returned as it is, whereas -1 becomes ERR_INVALID_PARAM.
  fail(LUM_IOC_FAI_TRANSFER, 1, 3, 0);
  EXPECT_EQ(transfer(0, 4, 0, out), 3) << "a positive answer passes through";
  fail(LUM_IOC_FAI_TRANSFER, 1, -1, EIO);
  EXPECT_EQ(transfer(0, 4, 0, out), ERR_INVALID_PARAM);
}

TEST_F(Fai, CheckReportsWhatTheKernelFills) {
  open();
  ASSERT_EQ(start_scan(0, {0}, 1024), 0);
  lumsim::advance(node, 600);
  PT_FAICheck c;
  // The fill pattern makes a field that nobody writes show up as garbage instead of a plausible
  // zero.
  std::memset(&c, 0xEE, sizeof c);
  ASSERT_EQ(call(63, &c), 0);
  // 600 of 1024 samples: past the half at 512, so HalfReady is set, but not at the end, so stopped
  // is still 0.
  EXPECT_EQ(c.retrieved, 600u);
  EXPECT_EQ(c.HalfReady, 1);
  EXPECT_EQ(c.stopped, 0);
  fail(LUM_IOC_FAI_CHECK, 1, -1, EIO);
  EXPECT_EQ(call(63, &c), ERR_INVALID_PARAM);
}

TEST_F(Fai, HalfAndEndEventsReachTheWaiter) {
  open();
  for (INT32U t : {EVT_AI_LOW_HALF_READY, EVT_AI_TERMINATED}) {
    // Enabled before the start, so that no event of the run is missed.
    PT_EnableEvent e{t, 1, 1};
    ASSERT_EQ(call(77, &e), 0);
  }
  ASSERT_EQ(start_scan(0, {0}, 1024, 1000, 512), 0);
  // The whole run is over before the first check, so both events are pending. They come out one
  // per call, the half before the end.
  lumsim::advance(node, 1024);
  PT_CheckEvent ev{0, 0};
  ASSERT_EQ(call(78, &ev), 0);
  EXPECT_EQ(ev.EventType, EVT_AI_LOW_HALF_READY);
  ASSERT_EQ(call(78, &ev), 0);
  EXPECT_EQ(ev.EventType, EVT_AI_TERMINATED);
}

}  // namespace
}  // namespace esktest

// Interrupt acquisition starts (FIDs 57 and 58) and stops (FIDs 65 and 129): the checks in their
// order, the request handed to the kernel, the register work, and the buffer lock.
#include "fai.h"

namespace tavai {
namespace {

// kOdd is the address of buf plus one byte, which no INT16U can have. It is answered with the same
// code as a null buffer.
enum Buf { kGood, kNull, kOdd };

struct StartCase {
  const char* name;
  uint32_t type;
  bool scan;
  INT16U trig;
  INT32U rate;
  INT16U chan;    // channel, or the scan's start channel
  // Also sizes the gain list built for the case, so a scan of 17 channels comes with 17 codes.
  INT16U nchans;  // scan only
  // Samples in the whole buffer. The Taviro rows refuse 512, 2047 and 3000 but take 2048, the size
  // of its half FIFO, while a Belvane board takes 512. The channels must also share the count
  // evenly: 4096 over three channels leaves one sample over and is refused, 6144 gives 2048 to
  // each and passes.
  INT32U count;
  Buf buffer;
  INT32S expect;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// Several rows carry a second fault to fix the order of the checks: board type, rate, trigger
// source, channel, buffer, count. For example, trigger_source_2 also asks for channel 16,
// single_channel16 also has a null buffer, and null_buffer_before_count also has a count of 0. In
// each of them the earlier check must answer. A new row with two faults should keep to this order.
const StartCase kStarts[] = {
    {"single_at_the_rate_limit", BOARD_TAVIRO, false, 0, 100000, 0, 1, 2048, kGood, 0},
    {"single_above_the_rate_limit", BOARD_TAVIRO, false, 0, 100001, 0, 1, 2048, kGood, ERR_INVALID_SAMPLE_RATE},
    {"high_gain_board_has_the_same_limit", BOARD_TAVIRO_HG, false, 0, 100001, 0, 1, 2048, kGood,
     ERR_INVALID_SAMPLE_RATE},
    {"unknown_type_before_rate", kUnknownType, false, 0, 100001, 0, 1, 2048, kGood, ERR_BOARD_NOT_SUPPORTED},
    {"rate_before_trigger_source", BOARD_TAVIRO, false, 2, 100001, 0, 1, 2048, kGood, ERR_INVALID_SAMPLE_RATE},
    {"trigger_source_2", BOARD_TAVIRO, false, 2, 1000, 16, 1, 2048, kGood, ERR_INVALID_TRIGGER_SOURCE},
    {"external_trigger_source", BOARD_TAVIRO, false, 1, 1000, 0, 1, 2048, kGood, 0},
    {"single_channel16", BOARD_TAVIRO, false, 0, 1000, 16, 1, 2048, kNull, ERR_INVALID_CHANNEL},
    {"corvix_channel31", BOARD_CORVIX, false, 0, 1000, 31, 1, 2048, kGood, 0},
    {"corvix_channel32", BOARD_CORVIX, false, 0, 1000, 32, 1, 2048, kGood, ERR_INVALID_CHANNEL},
    {"scan_17_channels", BOARD_TAVIRO, true, 0, 1000, 0, 17, 2048, kGood, ERR_INVALID_CHANNEL},
    {"scan_start16", BOARD_TAVIRO, true, 0, 1000, 16, 1, 2048, kGood, ERR_INVALID_CHANNEL},
    {"scan_no_channels", BOARD_TAVIRO, true, 0, 1000, 0, 0, 2048, kGood, ERR_INVALID_CHANNEL},
    {"null_buffer_before_count", BOARD_TAVIRO, false, 0, 1000, 0, 1, 0, kNull, ERR_NULL_POINTER},
    {"odd_buffer", BOARD_TAVIRO, false, 0, 1000, 0, 1, 2048, kOdd, ERR_NULL_POINTER},
    {"count0", BOARD_TAVIRO, false, 0, 1000, 0, 1, 0, kGood, ERR_INVALID_TRANSFER_RANGE},
    {"odd_count", BOARD_TAVIRO, false, 0, 1000, 0, 1, 2047, kGood, ERR_INVALID_TRANSFER_RANGE},
    {"count3000", BOARD_TAVIRO, true, 0, 1000, 0, 2, 3000, kGood, ERR_INVALID_TRANSFER_RANGE},
    {"count4096_two_channels", BOARD_TAVIRO, true, 0, 1000, 0, 2, 4096, kGood, 0},
    {"count4096_three_channels", BOARD_TAVIRO, true, 0, 1000, 0, 3, 4096, kGood, ERR_INVALID_TRANSFER_RANGE},
    {"count6144_three_channels", BOARD_TAVIRO, true, 0, 1000, 0, 3, 6144, kGood, 0},
    {"taviro_count512", BOARD_TAVIRO, false, 0, 1000, 0, 1, 512, kGood, ERR_INVALID_TRANSFER_RANGE},
    {"belvane_count512", BOARD_BELVANE_L, false, 0, 1000, 0, 1, 512, kGood, 0},
    {"corvix_scan_32", BOARD_CORVIX_B, true, 0, 1000, 0, 32, 2048 * 16, kGood, 0},
};

class StartChecks : public FaiTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartChecks, AnswerInOrder) {
  const StartCase& c = GetParam();
  open(c.type);
  // For scan_no_channels the vector is empty and its data pointer may be null. The row still
  // expects the channel error, so the number of channels has to be judged before the list.
  std::vector<INT16U> gains(c.nchans, 0);
  // The odd address is passed on as a plain number; the test itself does not read or write through
  // it.
  INT16U* b = c.buffer == kNull ? nullptr : c.buffer == kOdd ? reinterpret_cast<INT16U*>(
                                                                    reinterpret_cast<char*>(buf.data()) + 1)
                                                             : buf.data();
  INT32S rc;
  if (c.scan) {
    PT_FAIIntScanStart r{c.trig, c.rate, c.nchans, c.chan, gains.data(), b, c.count, 0, 1};
    rc = call(58, &r);
  } else {
    PT_FAIIntStart r{c.trig, c.rate, c.chan, 0, b, c.count, 0, 1};
    rc = call(57, &r);
  }
  EXPECT_EQ(rc, c.expect);
  const auto starts = lumsim::requests(c.scan ? LUM_IOC_INT_SCAN_START : LUM_IOC_INT_START);
  if (c.expect == 0) {
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(lumsim::acquisition(node).running);
    // The kernel gets the size in samples, just as the caller gave it, and not in bytes.
    EXPECT_EQ(starts[0].as<lum_int_user>().bufsize, c.count);
  } else {
    // refused before anything was written, locked or requested
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(writes({0, 2, 4, 5, 6, 26, 28, 30}).empty());
    EXPECT_TRUE(lumsim::lock_log().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartChecks, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaiTest, NullTables) {
  open(BOARD_TAVIRO);
  EXPECT_EQ(call_null(57), ERR_INVALID_PARAM);
  EXPECT_EQ(call_null(58), ERR_INVALID_PARAM);
  EXPECT_TRUE(lumsim::requests().empty());
}

// Each form of start sends its own busy request, whichever kind of acquisition is running: here a
// scan runs, and the single start still asks with LUM_IOC_INT_BUSY. The kernel's answer ends the
// call before a register is touched, hence the empty log.
TEST_F(FaiTest, RunningAcquisitionIsBusy) {
  open(BOARD_TAVIRO);
  ASSERT_EQ(start_scan(0, {0, 0}, 4096), 0);
  lumsim::clear_logs();
  EXPECT_EQ(start_single(0, 0, 2048), ERR_ACQUISITION_BUSY);
  EXPECT_EQ(start_scan(0, {0}, 2048), ERR_ACQUISITION_BUSY);
  EXPECT_EQ(lumsim::requests(LUM_IOC_INT_BUSY).size(), 1u);
  EXPECT_EQ(lumsim::requests(LUM_IOC_INT_SCAN_BUSY).size(), 1u);
  EXPECT_TRUE(log().empty());
}

TEST_F(FaiTest, RefusedBusyRequestIsADriverError) {
  open(BOARD_TAVIRO);
  lumsim::Fault f;
  f.code = LUM_IOC_INT_BUSY;
  // A positive return with no errno must count as a refusal too, so testing the request's result
  // for a negative value would not be enough.
  f.ret = 1;  // any answer but 0
  f.err = 0;
  lumsim::inject(f);
  EXPECT_EQ(start_single(0, 0, 2048), ERR_DRIVER_IO);
}

TEST_F(FaiTest, ConverterSourceBitsAreBusy) {
  open(BOARD_TAVIRO);
  // The bits are forced one at a time, which shows that any one of the three is enough to refuse a
  // start. No acquisition is running here, so the answer names the counter and not the
  // acquisition.
  for (uint16_t bits : {0x01, 0x02, 0x04}) {
    model().force_control_bits(bits);
    lumsim::clear_logs();
    EXPECT_EQ(start_single(0, 0, 2048), ERR_COUNTER_BUSY) << bits;
    EXPECT_EQ(start_scan(0, {0}, 2048), ERR_COUNTER_BUSY) << bits;
    EXPECT_TRUE(writes({0, 2, 4, 5, 6}).empty());
  }
}

TEST_F(FaiTest, ScanRequestRecord) {
  open(BOARD_TAVIRO);
  PT_FAIIntScanStart r{1, 1, 2, 3, nullptr, buf.data(), 4096, 1, 2048};
  INT16U gains[2] = {0, 16};
  r.GainList = gains;
  ASSERT_EQ(call(58, &r), 0);
  const auto starts = lumsim::requests(LUM_IOC_INT_SCAN_START);
  ASSERT_EQ(starts.size(), 1u);
  lum_int_user want;
  // The records are compared byte by byte further down, so padding has to be zero here, and in the
  // record the plug-in builds as well.
  std::memset(&want, 0, sizeof want);
  want.trig_src = 1;
  // One 16-bit divisor cannot hold the 10,000,000 ticks of a one-second period, so two are
  // multiplied. 10,000,000 / 154 rounded down is 64935, and 154 * 64935 = 9,999,990, ten ticks
  // short of a second.
  want.divisor1 = 154;  // 1 S/s from 10 MHz
  want.divisor2 = 64935;
  want.cyclic = 1;
  want.intrcount = 2048;
  want.samplerate = 1;
  want.bufsize = 4096;
  want.userptr = buf.data();
  want.half_fifo_size = 2048;
  ASSERT_EQ(starts[0].record.size(), sizeof want);
  EXPECT_EQ(std::memcmp(starts[0].record.data(), &want, sizeof want), 0);
  // The scan starts at channel 3, so the two codes land on channels 3 and 4. Code 0 gives byte
  // 0x00 and code 16 gives 0x10.
  EXPECT_EQ(model().range_byte(3), 0x00);
  EXPECT_EQ(model().range_byte(4), 0x10);
}

TEST_F(FaiTest, BelvaneRequestCarriesItsHalfFifo) {
  open(BOARD_BELVANE);
  // 1024 samples are two halves of 512, this board's half FIFO. 100000 S/s from 10 MHz needs 100
  // ticks, which the request carries as 2 * 50.
  ASSERT_EQ(start_single(2, 4, 1024, 100000), 0);
  const auto r = lumsim::requests(LUM_IOC_INT_START).at(0).as<lum_int_user>();
  EXPECT_EQ(r.half_fifo_size, 512);
  EXPECT_EQ(r.divisor1, 2);
  EXPECT_EQ(r.divisor2, 50);
  EXPECT_EQ(r.trig_src, 0);
}

TEST_F(FaiTest, StartParksThePacerThenClearsTheControlRegister) {
  open(BOARD_TAVIRO);
  // Sets bit 0x0040 beforehand to show that a start keeps it: the three writes to offset 6 below
  // carry 0x40 and not 0.
  PT_WritePortWord w{6, 0x0040};
  ASSERT_EQ(call(27, &w), 0);
  lumsim::clear_logs();
  ASSERT_EQ(start_single(5, 1, 2048), 0);
  // parking pair (2, 0), then the control word, then the scan programming's control byte
  EXPECT_EQ(writes({6, 26, 28, 30}),
            (std::vector<Write>{{6, 0x40}, {30, 0x74}, {26, 2}, {26, 0}, {30, 0xB4}, {28, 0}, {28, 0}, {6, 0x40},
                                {6, 0x40}}));
  EXPECT_EQ(model().range_byte(5), 0x01);
  // A single-channel start is programmed as a scan whose first and last channel are the same.
  EXPECT_EQ(model().scan_start(), 5u);
  EXPECT_EQ(model().scan_stop(), 5u);
}

struct KernelRefusal {
  int err;
  INT32S expect;
};
void PrintTo(const KernelRefusal& c, std::ostream* os) { *os << "errno " << c.err; }

class StartRefusedByKernel : public FaiTest, public ::testing::WithParamInterface<KernelRefusal> {};

TEST_P(StartRefusedByKernel, MapsTheErrorAndUnlocks) {
  open(BOARD_TAVIRO);
  lumsim::Fault f;
  f.code = LUM_IOC_INT_SCAN_START;
  f.err = GetParam().err;
  lumsim::inject(f);
  EXPECT_EQ(start_scan(0, {0}, 2048), GetParam().expect);
  if (lumsim::lock_accounting()) {
    EXPECT_EQ(locked(), 0);
    // One entry for the lock taken before the request and one for the unlock after its refusal.
    // Both cover 2048 samples of two bytes, 4096 bytes.
    ASSERT_EQ(lumsim::lock_log().size(), 2u);
    EXPECT_FALSE(lumsim::lock_log()[1].lock);
    EXPECT_EQ(lumsim::lock_log()[1].len, 4096u);
  }
  // nothing was started on this handle: terminate has nothing to stop
  lumsim::clear_logs();
  EXPECT_EQ(call_null(129), 0);
  EXPECT_TRUE(lumsim::requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Errors, StartRefusedByKernel,
                         ::testing::Values(KernelRefusal{EFAULT, ERR_BAD_ADDRESS}, KernelRefusal{EINVAL, ERR_INVALID_PARAM},
                                           KernelRefusal{EIO, ERR_DRIVER_IO}));

// A start may replace what the handle remembers only once the kernel has accepted it. If a refused
// start did so earlier, the transfer below would read from the wrong buffer and the terminate
// would unlock the wrong one.
TEST_F(FaiTest, RefusedStartLeavesTheFinishedAcquisition) {
  open(BOARD_TAVIRO);
  ASSERT_EQ(start_single(0, 0, 2048), 0);
  // The buffer is not cyclic, so 2048 samples fill it and the acquisition ends by itself. Its
  // buffer stays locked until the terminate further down.
  ASSERT_EQ(lumsim::advance(node, 2048), 2048u);
  ASSERT_FALSE(lumsim::acquisition(node).running);
  std::vector<INT16U> other(4096, 0x0ABC);
  // refused by its count, then by the kernel
  EXPECT_EQ(start_single(0, 0, 3000, 1000, 0, other.data()), ERR_INVALID_TRANSFER_RANGE);
  lumsim::Fault f;
  f.code = LUM_IOC_INT_START;
  f.err = EINVAL;
  lumsim::inject(f);
  EXPECT_EQ(start_single(0, 0, 4096, 1000, 0, other.data()), ERR_INVALID_PARAM);
  lumsim::clear_faults();

  std::vector<INT16U> out(1024, 0);
  ASSERT_EQ(transfer(0, 1024, 0, out.data()), 0);  // the first acquisition's half
  EXPECT_EQ(std::memcmp(out.data(), buf.data(), 2048), 0);
  // 2048 would be half of the refused start with 4096 samples. The half in force is still 1024, so
  // the count is out of range.
  EXPECT_EQ(transfer(0, 2048, 0, out.data()), ERR_INVALID_TRANSFER_RANGE);
  lumsim::clear_logs();
  ASSERT_EQ(call_null(65), 0);
  const auto locks = lumsim::lock_log();
  if (lumsim::lock_accounting()) {
    // The single entry is the unlock made by terminate, and its address shows that it belongs to
    // the first buffer. The lock on the other buffer was already released when the kernel refused
    // that start.
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].addr, reinterpret_cast<uintptr_t>(buf.data()));
    EXPECT_EQ(locks[0].len, 4096u);
    EXPECT_EQ(locked(), 0);
  }
}

// a count whose byte size does not fit a 32-bit address space is refused, not wrapped
TEST_F(FaiTest, CountBeyondTheAddressSpace) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "32-bit targets only";
  open(BOARD_TAVIRO);
  // 0x80000000 samples of two bytes are 2^32 bytes, which wraps to 0 in a 32-bit size. A check
  // made on the wrapped size would see an empty buffer.
  EXPECT_EQ(start_single(0, 0, 0x80000000u), ERR_INVALID_TRANSFER_RANGE);
  EXPECT_TRUE(lumsim::requests(LUM_IOC_INT_START).empty());
  EXPECT_TRUE(lumsim::lock_log().empty());
}

// ---------------------------------------------------------------- terminate
TEST_F(FaiTest, TerminateOnAFreshHandleDoesNothing) {
  open(BOARD_TAVIRO);
  EXPECT_EQ(call_null(65), 0);
  EXPECT_EQ(call_null(129), 0);
  EXPECT_TRUE(lumsim::requests().empty());
}

TEST_F(FaiTest, TerminateStopsCountersAndUnlocks) {
  open(BOARD_TAVIRO);
  ASSERT_EQ(start_scan(0, {0, 0}, 4096, 1000, 1), 0);
  if (lumsim::lock_accounting()) { EXPECT_EQ(locked(), 8192); }
  lumsim::clear_logs();
  ASSERT_EQ(call_null(129), 0);
  EXPECT_EQ(lumsim::requests(LUM_IOC_FAI_STOP).size(), 1u);
  std::vector<Write> timer;
  for (const auto& a : log())
    if (a.write) {
      // The list below compares offset and value alone, so the width of the writes is checked
      // here: the counters take single bytes.
      EXPECT_EQ(a.width, 1u);
      timer.push_back({a.offset, a.value});
    }
  EXPECT_EQ(timer, (std::vector<Write>{{30, 0x79}, {26, 0}, {26, 0}, {30, 0xB9}, {28, 0}, {28, 0}}));
  EXPECT_FALSE(lumsim::acquisition(node).running);
  if (lumsim::lock_accounting()) { EXPECT_EQ(locked(), 0); }

  // every later terminate asks the kernel again
  lumsim::clear_logs();
  // Unlike a fresh handle, which sends nothing, one that has had an acquisition sends the stop
  // request again even though the buffer is already unlocked.
  EXPECT_EQ(call_null(65), 0);
  EXPECT_EQ(lumsim::requests(LUM_IOC_FAI_STOP).size(), 1u);
}

// The stop request comes before the counter writes and the unlock. When it is refused the
// acquisition may still be filling the buffer, so its 2048 samples, 4096 bytes, have to stay
// locked.
TEST_F(FaiTest, RefusedStopTouchesNothing) {
  open(BOARD_TAVIRO);
  ASSERT_EQ(start_single(0, 0, 2048), 0);
  lumsim::Fault f;
  f.code = LUM_IOC_FAI_STOP;
  lumsim::inject(f);
  lumsim::clear_logs();
  EXPECT_EQ(call_null(65), ERR_DRIVER_IO);
  EXPECT_TRUE(writes({26, 28, 30}).empty());
  if (lumsim::lock_accounting()) { EXPECT_EQ(locked(), 4096); }
}

}  // namespace
}  // namespace tavai

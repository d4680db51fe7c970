// Background acquisition: the check order of each start (one broken rule per row, nothing sent),
// the request records and result mapping, a refused start during a running acquisition,
// transfers of whole halves, and the stop, also from the thread that waits for events.
#include <pthread.h>

#include <atomic>
#include <cmath>

#include "dravel.h"

namespace dravel {
namespace {

// Starts acquisitions in the three ways the driver offers and checks which kernel request goes
// out, what it holds and what remains after a refusal or a stop. Time is moved by the tests: after
// a start they advance the simulated board by a number of samples, then transfer a half or wait
// for an event. The buffer, sample count and gain codes of the last accepted start carry over into
// the transfers. A stop ends that state and gives the locked memory back.
enum Kind { kSingle, kScan, kDma };
// Chooses the pointers a start receives: all good, a null buffer, a buffer one byte off its
// alignment, or a null gain list.
enum Buf { kGood, kNull, kOdd, kNoGains };

// One row describes a start of any kind; fields that a kind does not use are ignored. The param
// field has two meanings, and chan is the single channel or the first channel of a list.
struct StartCase {
  const char* name;
  Kind kind;
  uint32_t type;
  uint16_t busy;     // control bits forced on the board
  INT32U rate;
  INT16U param;      // trigger source (interrupt starts) or clock source (DMA)
  INT16U trig_mode;  // DMA
  INT16U cyclic;
  INT16U chan, nchans;
  Buf buffer;
  INT32U count;
  INT32S expect;
};
// Found by GoogleTest through the argument's namespace, so a failing row prints its name instead
// of the raw bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// Rows that break two rules at once fix the order of the checks: type_before_rate has both a wrong
// board and a rate of 250001 and must report the board. In the same way single_channel16 also has
// a null buffer, and null_buffer also has a count of 0. Control bit 2 is answered differently by a
// scan than by the other two kinds. With 3 channels, 1024 samples are refused because they leave a
// remainder, while 1536 = 3 * 512 is accepted. Keep the other fields valid when adding a row for
// one rule.
const StartCase kStarts[] = {
    {"single_ok", kSingle, BOARD_DRAVEL, 0, 250000, 0, 0, 0, 15, 1, kGood, 1536, 0},
    {"single_running", kSingle, BOARD_DRAVEL, 2, 1000, 0, 0, 0, 0, 1, kGood, 512, ERR_ACQUISITION_BUSY},
    {"single_software_mode", kSingle, BOARD_DRAVEL, 1, 1000, 0, 0, 0, 0, 1, kGood, 512, ERR_COUNTER_BUSY},
    {"scan_running_is_50", kScan, BOARD_DRAVEL, 2, 1000, 0, 0, 0, 0, 1, kGood, 512, ERR_COUNTER_BUSY},
    {"dma_running", kDma, BOARD_DRAVEL, 2, 1000, 0, 0, 0, 0, 1, kGood, 512, ERR_ACQUISITION_BUSY},
    {"dma_external_mode", kDma, BOARD_DRAVEL, 4, 1000, 0, 0, 0, 0, 1, kGood, 512, ERR_COUNTER_BUSY},
    {"single_unknown_type", kSingle, 0x1234, 0, 1000, 0, 0, 0, 0, 1, kGood, 512, ERR_BOARD_NOT_SUPPORTED},
    {"single_l_ok", kSingle, BOARD_DRAVEL_L, 0, 1000, 0, 0, 0, 0, 1, kGood, 512, 0},
    {"scan_l_refused", kScan, BOARD_DRAVEL_L, 0, 1000, 0, 0, 0, 0, 1, kGood, 512, ERR_BOARD_NOT_SUPPORTED},
    {"dma_l_ok", kDma, BOARD_DRAVEL_L, 0, 1000, 0, 0, 0, 0, 1, kGood, 512, 0},
    {"type_before_rate", kScan, BOARD_DRAVEL_L, 0, 250001, 0, 0, 0, 0, 1, kGood, 512, ERR_BOARD_NOT_SUPPORTED},
    {"single_rate_0_starts", kSingle, BOARD_DRAVEL, 0, 0, 0, 0, 0, 0, 1, kGood, 512, 0},
    {"single_rate_250001", kSingle, BOARD_DRAVEL, 0, 250001, 0, 0, 0, 0, 1, kGood, 512, ERR_INVALID_SAMPLE_RATE},
    {"scan_rate_250001", kScan, BOARD_DRAVEL, 0, 250001, 0, 0, 0, 0, 1, kGood, 512, ERR_INVALID_SAMPLE_RATE},
    {"dma_rate_153", kDma, BOARD_DRAVEL, 0, 153, 0, 0, 0, 0, 1, kGood, 512, ERR_INVALID_SAMPLE_RATE},
    {"dma_rate_154", kDma, BOARD_DRAVEL, 0, 154, 0, 0, 0, 0, 1, kGood, 512, 0},
    {"dma_rate_250000", kDma, BOARD_DRAVEL, 0, 250000, 0, 0, 0, 0, 1, kGood, 512, 0},
    {"rate_before_trigger_source", kSingle, BOARD_DRAVEL, 0, 250001, 2, 0, 0, 0, 1, kGood, 512,
     ERR_INVALID_SAMPLE_RATE},
    {"trigger_source_2", kSingle, BOARD_DRAVEL, 0, 1000, 2, 0, 0, 0, 1, kGood, 512, ERR_INVALID_TRIGGER_SOURCE},
    {"scan_trigger_source_2", kScan, BOARD_DRAVEL, 0, 1000, 2, 0, 0, 0, 1, kGood, 512, ERR_INVALID_TRIGGER_SOURCE},
    {"clock_source_2", kDma, BOARD_DRAVEL, 0, 1000, 2, 0, 0, 0, 1, kGood, 512, ERR_INVALID_CLOCK_SOURCE},
    {"trigger_mode_1", kDma, BOARD_DRAVEL, 0, 1000, 0, 1, 0, 0, 1, kGood, 512, ERR_INVALID_TRIGGER_MODE},
    {"cyclic_2", kDma, BOARD_DRAVEL, 0, 1000, 0, 0, 2, 0, 1, kGood, 512, ERR_INVALID_CYCLIC_MODE},
    {"single_channel16", kSingle, BOARD_DRAVEL, 0, 1000, 0, 0, 0, 16, 1, kNull, 512, ERR_INVALID_CHANNEL},
    {"scan_17_channels", kScan, BOARD_DRAVEL, 0, 1000, 0, 0, 0, 0, 17, kGood, 512 * 17, ERR_INVALID_CHANNEL},
    {"dma_no_channels", kDma, BOARD_DRAVEL, 0, 1000, 0, 0, 0, 0, 0, kGood, 512, ERR_INVALID_CHANNEL},
    {"dma_start16", kDma, BOARD_DRAVEL, 0, 1000, 0, 0, 0, 16, 1, kGood, 512, ERR_INVALID_CHANNEL},
    {"scan_null_gain_list", kScan, BOARD_DRAVEL, 0, 1000, 0, 0, 0, 0, 1, kNoGains, 512, ERR_NULL_POINTER},
    {"dma_null_gain_list", kDma, BOARD_DRAVEL, 0, 1000, 0, 0, 0, 0, 1, kNoGains, 512, ERR_NULL_POINTER},
    {"null_buffer", kDma, BOARD_DRAVEL, 0, 1000, 0, 0, 0, 0, 1, kNull, 0, ERR_NULL_POINTER},
    {"odd_buffer", kSingle, BOARD_DRAVEL, 0, 1000, 0, 0, 0, 0, 1, kOdd, 512, ERR_NULL_POINTER},
    {"count_1000", kSingle, BOARD_DRAVEL, 0, 1000, 0, 0, 0, 0, 1, kGood, 1000, ERR_INVALID_TRANSFER_RANGE},
    {"count_0x100000", kDma, BOARD_DRAVEL, 0, 1000, 0, 0, 0, 0, 1, kGood, 0x100000, 0},
    {"count_0x100200", kDma, BOARD_DRAVEL, 0, 1000, 0, 0, 0, 0, 1, kGood, 0x100200, ERR_INVALID_TRANSFER_RANGE},
    {"count_not_whole_scans", kScan, BOARD_DRAVEL, 0, 1000, 0, 0, 0, 0, 3, kGood, 1024, ERR_INVALID_TRANSFER_RANGE},
    {"count_whole_scans", kScan, BOARD_DRAVEL, 0, 1000, 0, 0, 0, 0, 3, kGood, 1536, 0},
};

// Joins the board fixture to the table, so every row runs as its own test with a fresh board.
class StartChecks : public DravelTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartChecks, AnswerInOrder) {
  const StartCase& c = GetParam();
  // The largest rows ask for over a million samples, more than the fixture's buffer holds. This
  // has to come before the address is taken below, because assign may move the storage.
  if (c.count > buf.size()) buf.assign(c.count, 0);
  open(c.type);
  model().force_control_bits(c.busy);
  // With no channels the vector is empty and data() may be null. That row still expects the
  // channel error, so the number of channels must be judged before the gain list.
  std::vector<INT16U> gains(c.nchans, 0);
  INT16U* g = c.buffer == kNoGains ? nullptr : gains.data();
  // The odd address would misalign 16-bit samples. The table expects the same error for it as for
  // a null buffer.
  INT16U* b = c.buffer == kNull ? nullptr
              : c.buffer == kOdd ? reinterpret_cast<INT16U*>(reinterpret_cast<char*>(buf.data()) + 1)
                                 : buf.data();
  INT32S rc;
  unsigned long code;
  if (c.kind == kSingle) {
    PT_FAIIntStart r{c.param, c.rate, c.chan, 0, b, c.count, c.cyclic, 512};
    rc = call(57, &r);
    code = LUM_IOC_INT_START;
  } else if (c.kind == kScan) {
    PT_FAIIntScanStart r{c.param, c.rate, c.nchans, c.chan, g, b, c.count, c.cyclic, 512};
    rc = call(58, &r);
    code = LUM_IOC_INT_SCAN_START;
  } else {
    PT_FAIDmaExStart r{};
    r.ClockSrc = c.param;
    r.TrigMode = c.trig_mode;
    r.CyclicMode = c.cyclic;
    r.NumChans = c.nchans;
    r.StartChan = c.chan;
    r.count = c.count;
    r.SampleRate = c.rate;
    r.GainList = g;
    r.buffer0 = b;
    rc = call(101, &r);
    code = LUM_IOC_DMA_START;
  }
  // The answer alone is not enough: an accepted row must have sent exactly one request of its kind
  // and left the board running.
  EXPECT_EQ(rc, c.expect);
  const auto starts = lumsim::requests(code);
  if (c.expect == 0) {
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(lumsim::acquisition(node).running);
  } else {
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(all_writes(), 0u);  // neither pacer nor queue touched
    // The buffer may be locked only after all checks have passed, otherwise a refusal would have
    // to unlock it again.
    EXPECT_TRUE(lumsim::lock_log().empty());
  }
}

// GoogleTest builds the test names from the rows, so each name must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, StartChecks, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

// Fills the fields with values that differ from their defaults where possible, so that a field
// lost or swapped on the way to the kernel shows up.
TEST_F(DravelTest, DmaRequestRecord) {
  open();
  PT_FAIDmaExStart r{};
  r.TrigSrc = 1;
  r.ClockSrc = 1;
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
  // The records are compared byte by byte, padding included, so both sides must start from zeroed
  // memory.
  std::memset(&want, 0, sizeof want);
  want.userptr = buf.data();
  want.datacnt = 4096;
  want.trig_src = 1;
  want.cyclic = 1;
  want.clocksrc = 1;
  want.samplerate = 100000;
  want.half_fifo_size = 512;
  const lum_dma_user got = starts[0].as<lum_dma_user>();
  // Several divisor pairs give the same rate, so the pair is copied here and judged by its product
  // below: 100000 per second needs a product of 100.
  want.divisor1 = got.divisor1;
  want.divisor2 = got.divisor2;
  EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0);
  EXPECT_EQ(10000000u / (unsigned(got.divisor1) * got.divisor2), 100000u);
  // the queue first, then the trigger bits cleared, and no pacer parking on the DMA path
  EXPECT_TRUE(writes({0x1A, 0x1C, 0x1E}).empty());
  const auto w = writes({2, 6});
  ASSERT_GE(w.size(), 3u);
  EXPECT_EQ(w.back().off, 6u);
  // Checked only where the simulator can count locked memory: 4096 samples of 2 bytes are 8192
  // bytes.
  if (lumsim::lock_accounting()) {
    EXPECT_EQ(lumsim::locked_bytes(), 4096 * 2);
  }
}

// Both interrupt starts send the same record type but fill different parts of it. The rate of 2000
// needs a divisor product of 5000.
TEST_F(DravelTest, InterruptRequestRecordsAndParking) {
  open();
  ASSERT_EQ(start_single(5, 17, 1024, 2000, 1), 0);
  const auto single = lumsim::requests(LUM_IOC_INT_START);
  ASSERT_EQ(single.size(), 1u);
  const lum_int_user u = single[0].as<lum_int_user>();
  EXPECT_EQ(u.bufsize, 1024u);
  EXPECT_EQ(u.userptr, buf.data());
  EXPECT_EQ(u.cyclic, 1);
  EXPECT_EQ(u.intrcount, 512);
  EXPECT_EQ(u.samplerate, 2000u);
  EXPECT_EQ(u.half_fifo_size, 512);
  EXPECT_EQ(u.chan, 0);  // not carried in this request
  EXPECT_EQ(10000000u / (unsigned(u.divisor1) * u.divisor2), 2000u);
  // the pacer is parked with 2 and 0 before the kernel loads the real divisors
  const std::vector<Write> parking = {{0x1E, 0x74}, {0x1A, 2}, {0x1A, 0}, {0x1E, 0xB4}, {0x1C, 0}, {0x1C, 0}};
  EXPECT_EQ(writes({0x1A, 0x1C, 0x1E}), parking);
  // A scan is refused while an acquisition runs, so the first one has to end. Clearing the logs
  // then leaves the scan's request as the first entry.
  ASSERT_EQ(call_null(65), 0);
  lumsim::clear_logs();
  ASSERT_EQ(start_scan(2, {0, 4}, 1024), 0);
  const lum_int_user s = lumsim::requests(LUM_IOC_INT_SCAN_START)[0].as<lum_int_user>();
  EXPECT_EQ(s.numchan, 2);
  EXPECT_EQ(s.startchan, 2);
  EXPECT_NE(s.gainlist, nullptr);
}

// The two kinds of answer differ on purpose in this table of faults: single and DMA starts turn a
// failure into ERR_DRIVER_IO, the scan hands the request's value back. No stop is needed between
// the three, because a failed start must leave neither a running state nor a locked buffer.
TEST_F(DravelTest, ResultMapping) {
  open();
  fail(LUM_IOC_INT_START, -1, EIO);
  fail(LUM_IOC_DMA_START, 1, 0);  // a positive answer is a failure too
  fail(LUM_IOC_INT_SCAN_START, -1, EINVAL);
  EXPECT_EQ(start_single(0, 0, 512), ERR_DRIVER_IO);
  EXPECT_EQ(start_dma(0, {0}, 512), ERR_DRIVER_IO);
  EXPECT_EQ(start_scan(0, {0}, 512), -1);  // the request's own value
  if (lumsim::lock_accounting()) {
    EXPECT_EQ(lumsim::locked_bytes(), 0);
  }  // each lock given back
}

// The refused starts bring another buffer and other counts. If the driver stored those before
// noticing that the board is busy, the transfer below would copy from the wrong memory or expect
// halves of another size.
TEST_F(DravelTest, RefusedStartLeavesTheRunningAcquisition) {
  open();
  enable({EVT_AI_LOW_HALF_READY});
  for (size_t i = 0; i < 1024; ++i) buf[i] = 0;
  // Tagged samples carry their index in the low 12 bits, so sample 5 can be recognised. The 0xEEEE
  // filling of the other buffer could not pass for it.
  model().adc().set_tag(true);
  ASSERT_EQ(start_dma(0, {0}, 1024), 0);
  std::vector<INT16U> other(4096, 0xEEEE);
  PT_FAIIntStart r{0, 1000, 0, 0, other.data(), 4096, 0, 512};
  EXPECT_EQ(call(57, &r), ERR_ACQUISITION_BUSY);
  EXPECT_EQ(start_dma(0, {0, 0}, 2048), ERR_ACQUISITION_BUSY);
  lumsim::advance(node, 512);
  std::vector<INT16U> half(512);
  ASSERT_EQ(transfer(0, 512, 0, half.data()), 0);  // the first start's buffer and halves
  EXPECT_EQ(half[5], buf[5]);
  EXPECT_EQ(half[5] & 0xFFFu, 5u);
  ASSERT_EQ(call_null(65), 0);
  if (lumsim::lock_accounting()) {
    EXPECT_EQ(lumsim::locked_bytes(), 0);
  }
}

// A count of 1024 has halves of 512, so a transfer must begin at a half and take all of it. The
// refused calls must not clear any event flag; a good one clears the flag of the half it took.
TEST_F(DravelTest, TransferChecks) {
  open();
  // 1024 values of 16 bits are 2048 bytes, exactly the room that 512 floats need for the scaled
  // transfer at the end.
  std::vector<INT16U> out(1024);
  EXPECT_EQ(transfer(0, 512, 0, out.data()), ERR_NULL_POINTER);  // nothing started
  ASSERT_EQ(start_dma(0, {0}, 1024), 0);
  lumsim::advance(node, 1024);
  EXPECT_EQ(transfer(1, 512, 0, out.data()), ERR_INVALID_PARAM);
  EXPECT_EQ(transfer(0, 256, 0, out.data()), ERR_INVALID_TRANSFER_RANGE);
  EXPECT_EQ(transfer(0, 512, 2, out.data()), ERR_INVALID_PARAM);
  EXPECT_EQ(transfer(0, 512, 0, nullptr), ERR_NULL_POINTER);
  EXPECT_TRUE(cleared_flags().empty());
  ASSERT_EQ(transfer(512, 512, 0, out.data()), 0);
  ASSERT_EQ(transfer(0, 512, 1, out.data()), 0);
  EXPECT_EQ(cleared_flags(), (std::vector<uint32_t>{EVT_AI_HIGH_HALF_READY, EVT_AI_LOW_HALF_READY}));
}

// The count of 1000 is no multiple of 512, so the start is refused. The transfer then asks for 500
// samples, half of that count, as volts.
TEST_F(DravelTest, FailedStartBeforeTheQueueScalesNothing) {
  open();
  // stored parameters but no queue: a scaled transfer must not divide by an empty queue
  PT_FAIIntStart r{0, 1000, 0, 0, buf.data(), 1000, 0, 512};
  ASSERT_EQ(call(57, &r), ERR_INVALID_TRANSFER_RANGE);
  std::vector<FP32> out(500);
  EXPECT_EQ(transfer(0, 500, 1, out.data()), ERR_INVALID_TRANSFER_RANGE);
}

// The mask joins channels 0 and 1 into one input, 2.0 - 0.5 = 1.5 V, so the second queue position
// is channel 2. Sample i must be scaled with code i % 2: the 7 V sample is about 45875, which code
// 0 would show as 2 V.
TEST_F(DravelTest, DifferentialScanScalesEachPositionWithItsCode) {
  open();
  ASSERT_EQ(sd_mask(0x3), 0);
  auto& adc = model().adc();
  adc.set_voltage(0, 2.0);
  adc.set_voltage(1, 0.5);  // the pair reads 1.5 V
  adc.set_voltage(2, 7.0);
  ASSERT_EQ(start_dma(0, {0, 16}, 1024), 0);  // pair 0/1 on +-5 V, channel 2 on 0-10 V
  lumsim::advance(node, 512);
  std::vector<FP32> v(512);
  ASSERT_EQ(transfer(0, 512, 1, v.data()), 0);
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(v[i], i % 2 ? 7.0 : 1.5, 2e-3) << i;
}

// A stop that the kernel refuses must leave the board alone and still allow another try. Operation
// 129 then stops successfully, resets both pacer counters and releases the buffer.
TEST_F(DravelTest, StopRequestsAndCounters) {
  open();
  ASSERT_EQ(start_dma(0, {0}, 1024, 1000, 1), 0);
  lumsim::clear_logs();
  fail(LUM_IOC_FAI_STOP, -22, EINVAL);
  EXPECT_EQ(call_null(65), -22);  // its own value, nothing else done
  EXPECT_EQ(all_writes(), 0u);
  lumsim::clear_faults();
  ASSERT_EQ(plug->entry(129, handle, 0), 0);
  const std::vector<Write> resets = {{0x1E, 0x79}, {0x1A, 0}, {0x1A, 0}, {0x1E, 0xB9}, {0x1C, 0}, {0x1C, 0}};
  EXPECT_EQ(writes({0x1A, 0x1C, 0x1E}), resets);
  EXPECT_FALSE(lumsim::acquisition(node).running);
  if (lumsim::lock_accounting()) {
    EXPECT_EQ(lumsim::locked_bytes(), 0);
  }
}

// Shared by the test and its thread. The result starts at -1, so a 0 can come only from the
// finished call, and the object must stay alive until the join because the driver writes into ev.
struct Waiter {
  const lumtest::Plugin* plug;
  PTR_T handle;
  std::atomic<int> result{-1};
  PT_CheckEvent ev{EVT_AI_TERMINATED, 5000};
};

// Has the signature pthread_create requires and hands over the address of the event record as the
// operation's argument.
void* WaitForEvent(void* arg) {
  auto* w = static_cast<Waiter*>(arg);
  w->result = w->plug->entry(78, w->handle, reinterpret_cast<PTR_T>(&w->ev));
  return nullptr;
}

// The test never calls a stop itself: the event check does it when it sees the end of the
// acquisition, on the thread that was waiting. Exactly one stop request and one pair of counter
// resets may appear.
TEST_F(DravelTest, TerminatedEventStopsFromTheWaitingThreadOnce) {
  open();
  enable({EVT_AI_TERMINATED});
  ASSERT_EQ(start_dma(0, {0}, 1024), 0);
  Waiter w{plug, handle};
  pthread_t t;
  ASSERT_EQ(pthread_create(&t, nullptr, WaitForEvent, &w), 0);
  // The new thread may not be waiting yet at this point. The end must be reported to it in either
  // order.
  lumsim::advance(node, 1024);  // the end of a finite acquisition
  // The event record is not atomic, so it may be read only after the join.
  pthread_join(t, nullptr);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.ev.EventType, EVT_AI_TERMINATED);
  EXPECT_EQ(lumsim::requests(LUM_IOC_FAI_STOP).size(), 1u);
  EXPECT_EQ(writes({0x1E}), (std::vector<Write>{{0x1E, 0x79}, {0x1E, 0xB9}}));
  if (lumsim::lock_accounting()) {
    EXPECT_EQ(lumsim::locked_bytes(), 0);
  }
  // a second end seen after the stop does not stop again
  lumsim::raise_event(node, EVT_AI_TERMINATED);
  PT_CheckEvent again{EVT_AI_TERMINATED, 0};
  ASSERT_EQ(call(78, &again), 0);
  EXPECT_EQ(again.EventType, EVT_AI_TERMINATED);
  EXPECT_EQ(lumsim::requests(LUM_IOC_FAI_STOP).size(), 1u);
}

// Operation 118 accepts the overrun event but refuses the half-ready one. The overrun is really
// raised before the last check, so the error there comes from the request's positive answer and
// not from a missing event.
TEST_F(DravelTest, EventRows) {
  open();
  PT_EnableEvent bad{0, 1, 1};
  EXPECT_EQ(call(77, &bad), ERR_INVALID_EVENT_TYPE);
  EXPECT_EQ(plug->entry(118, handle, EVT_AI_LOW_HALF_READY), ERR_INVALID_EVENT_TYPE);
  EXPECT_EQ(plug->entry(118, handle, EVT_AI_OVERRUN), 0);
  fail(LUM_IOC_CHECK_EVENT, 1, 0);
  enable({EVT_AI_OVERRUN});
  lumsim::raise_event(node, EVT_AI_OVERRUN);
  PT_CheckEvent ev{EVT_AI_OVERRUN, 0};
  EXPECT_EQ(call(78, &ev), ERR_CHECK_EVENT_FAILED);
}

// After 600 samples only the first 512 count, since the status moves on by whole halves; the other
// 88 are not reported yet.
TEST_F(DravelTest, CheckPassesTheStatusThrough) {
  open();
  ASSERT_EQ(start_dma(0, {0}, 1024), 0);
  lumsim::advance(node, 600);
  PT_FAICheck c{};
  ASSERT_EQ(call(63, &c), 0);
  EXPECT_EQ(c.retrieved, 512u);  // whole FIFO halves
  EXPECT_EQ(c.HalfReady, 1);
  fail(LUM_IOC_FAI_CHECK, -1, EIO);
  EXPECT_EQ(call(63, &c), ERR_DRIVER_IO);
}

}  // namespace
}  // namespace dravel

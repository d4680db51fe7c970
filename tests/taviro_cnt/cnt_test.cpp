// Counter 0 of drv_taviro (FIDs 30 to 35) on the simulated boards: event counting beyond 16
// bits, frequency against the (virtual) wall clock, pulse divisors, reset, and the exact byte
// stream the 8254 sees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "lum_test.h"
#include "taviro_model.h"

namespace {

// Drives counter 0 through the driver's calls and checks each result on two sides: the codes and
// values returned, and the register accesses or timer state of the simulated board. A test opens a
// board, starts a counter function, feeds pulses or virtual time into the model and reads back.
// The register log accumulates over these steps, so tests clear it just before a sequence they pin
// down. Parameterised fixtures repeat the same calls over pulse periods and over boards without a
// counter.
constexpr uint32_t kUnknownType = 0x1234;
// Byte offsets: 24 is the data port of counter 0, 30 takes the 8254 control words, and 6 holds the
// input select in bit 6.
constexpr uint32_t kCtrl = 6, kCounter0 = 24, kTimerCtrl = 30;

class TavCnt : public lumtest::BoardTest {
 protected:
  void open(uint32_t type = BOARD_TAVIRO) { open_typed("drv_taviro", "taviro", type); }
  lumsim::TaviroModel& model() const {
    return model_as<lumsim::TaviroModel>();
  }

  // The accesses to the control register, counter 0 and the timer control, as "W30=C2 R24 ...":
  // writes with their value (the control register's without, it is checked by bit), reads
  // without. Every one of them must be a byte access.
  std::string timer_log() const {
    std::string out;
    for (const auto& a : lumsim::reg_log(node)) {
      if (a.offset != kCtrl && a.offset != kCounter0 && a.offset != kTimerCtrl) continue;
      EXPECT_EQ(a.width, 1u) << "offset " << a.offset;
      char b[16];
      if (!a.write)
        std::snprintf(b, sizeof b, "R%u", a.offset);
      else if (a.offset == kCtrl)
        std::snprintf(b, sizeof b, "W%u", a.offset);
      else
        std::snprintf(b, sizeof b, "W%u=%02X", a.offset, a.value);
      if (!out.empty()) out += ' ';
      out += b;
    }
    return out;
  }
  // the value of the last control-register write
  uint32_t last_control_write() const {
    uint32_t v = 0xFFFFFFFF;
    for (const auto& a : lumsim::reg_log(node))
      if (a.write && a.offset == kCtrl) v = a.value;
    return v;
  }

  INT32S event_start(INT16U counter = 0) {
    PT_CounterEventStart r{counter, 0};
    return call(30, &r);
  }
  INT32S event_read(INT32U* count, INT16U* overflow, INT16U counter = 0) {
    PT_CounterEventRead r{counter, overflow, count};
    return call(31, &r);
  }
  // the count (the overflow flag must stay 0 here)
  INT32U count() {
    INT32U c = 0xDEADBEEF;
    INT16U ovf = 0;
    EXPECT_EQ(event_read(&c, &ovf), 0);
    EXPECT_EQ(ovf, 0);
    return c;
  }
  INT32S freq_start(INT16U counter = 0) {
    PT_CounterFreqStart r{counter, 0, 0};
    return call(32, &r);
  }
  INT32S freq_read(FP32* freq, INT16U counter = 0) {
    PT_CounterFreqRead r{counter, freq};
    return call(33, &r);
  }
  INT32S pulse_start(float period, INT16U counter = 0) {
    PT_CounterPulseStart r{counter, period, 0.0f, 0, 0};
    return call(34, &r);
  }
  // The counter number itself travels in the argument; there is no record, so 0 here is a valid
  // request and not a missing pointer.
  INT32S reset(INT32U counter) { return call(35, static_cast<PTR_T>(counter)); }
};

// ------------------------------------------------------------------ event counting

TEST_F(TavCnt, EventStartProgramsModeZeroFromFFFFAndSelectsTheInput) {
  open();
  ASSERT_EQ(event_start(), 0);
  // 30 selects counter 0, low byte then high byte, mode 0, binary. The latch command 00 comes
  // before the input is switched through register 6, and the two reads at the end fetch the
  // latched start value.
  EXPECT_EQ(timer_log(), "W30=30 W24=FF W24=FF W30=00 R6 W6 R24 R24");
  EXPECT_TRUE(last_control_write() & 0x40);
  EXPECT_TRUE(model().control() & 0x40);
  EXPECT_EQ(model().timer().mode(0), 0);
  EXPECT_FALSE(model().timer().bcd(0));
}

TEST_F(TavCnt, TenPulsesCountTenAndRereadingChangesNothing) {
  open();
  ASSERT_EQ(event_start(), 0);
  model().pulses(10);
  lumsim::clear_logs();
  EXPECT_EQ(count(), 10u);
  // status read-back first, then a latched count
  EXPECT_EQ(timer_log(), "W30=C2 R24 W30=00 R24 R24");
  EXPECT_EQ(count(), 10u);
}

// No chunk exceeds 65535, so at most one wrap lies between two readings. The down counter stands
// at 25535 after 40000 pulses and at 51071 after 80000: the higher value reveals one wrap, and
// 65536 + 65535 - 51071 gives 80000. With 65535 pulses the value rises by just one, which must
// still count as a wrap.
TEST_F(TavCnt, CountsBeyondSixteenBitsWhileEveryWrapIsSeen) {
  open();
  ASSERT_EQ(event_start(), 0);
  uint32_t total = 0;
  for (uint32_t chunk : {40000u, 40000u, 25536u, 65535u, 1u, 50000u, 60000u}) {
    model().pulses(chunk);
    total += chunk;
    EXPECT_EQ(count(), total);
  }
  EXPECT_GT(total, 4u * 65536u);
}

TEST_F(TavCnt, RestartCountsFromZero) {
  open();
  ASSERT_EQ(event_start(), 0);
  model().pulses(40000);
  EXPECT_EQ(count(), 40000u);
  model().pulses(30000);
  EXPECT_EQ(count(), 70000u);
  // The second start must also drop the wrap already counted, or the next count would begin at
  // 65536 or more.
  ASSERT_EQ(event_start(), 0);
  EXPECT_EQ(count(), 0u);
  model().pulses(3);
  EXPECT_EQ(count(), 3u);
}

// Pulse start puts the timer in mode 3 and reset in mode 4, so the status no longer shows the
// event mode. The read then answers with the stored 70010, and the 5 later pulses do not enter it.
TEST_F(TavCnt, CounterTakenOverKeepsTheLastCount) {
  open();
  ASSERT_EQ(event_start(), 0);
  model().pulses(40000);
  EXPECT_EQ(count(), 40000u);
  model().pulses(30010);
  EXPECT_EQ(count(), 70010u);
  ASSERT_EQ(pulse_start(0.001f), 0);
  model().pulses(5);
  lumsim::clear_logs();
  EXPECT_EQ(count(), 70010u);
  EXPECT_EQ(timer_log(), "W30=C2 R24");  // the counter is not latched
  ASSERT_EQ(reset(0), 0);
  EXPECT_EQ(count(), 70010u);
}

// ------------------------------------------------------------------ frequency

TEST_F(TavCnt, FreqStartLoadsTheFullModulus) {
  open();
  ASSERT_EQ(freq_start(), 0);
  // Here the input is selected before the load, the reverse of the event start. Two zero bytes
  // give the 8254 its largest modulus, 65536, and the counter is latched and read twice
  // afterwards.
  EXPECT_EQ(timer_log(), "R6 W6 W30=30 W24=00 W24=00 W30=00 R24 R24 W30=00 R24 R24");
  EXPECT_TRUE(last_control_write() & 0x40);
  EXPECT_EQ(model().timer().mode(0), 0);
}

// After 16 pulses the counter has gone from 0 to 65520, and the difference modulo 65536 is 16.
// Each successful reading becomes the new reference: the 500 pulses are divided by 0.25 s, not by
// the 1.25 s since the start.
TEST_F(TavCnt, FrequencyIsPulsesOverWallClockTime) {
  open();
  ASSERT_EQ(freq_start(), 0);
  // the counter starts at 0: the first pulse wraps it, and the wrap loses no pulse
  model().pulses(16);
  lumsim::advance_clock(1000000);
  lumsim::clear_logs();
  FP32 hz = -1.0f;
  ASSERT_EQ(freq_read(&hz), 0);
  EXPECT_EQ(timer_log(), "W30=C2 R24 W30=00 R24 R24");
  EXPECT_FLOAT_EQ(hz, 16.0f);

  model().pulses(500);
  lumsim::advance_clock(250000);
  ASSERT_EQ(freq_read(&hz), 0);
  EXPECT_FLOAT_EQ(hz, 2000.0f);
}

TEST_F(TavCnt, FrequencyFromAnInputSignal) {
  open();
  model().set_input_frequency(2500.0);
  ASSERT_EQ(freq_start(), 0);
  // 5000 pulses in 2 s stay below one turn of the counter; a longer gap with more than 65535
  // pulses could not be told from a shorter count.
  lumsim::advance_clock(2000000);
  FP32 hz = -1.0f;
  ASSERT_EQ(freq_read(&hz), 0);
  EXPECT_NEAR(hz, 2500.0f, 1.0f);
}

TEST_F(TavCnt, NoPulseOrNoTimeLeavesFreqAndTheReferenceAlone) {
  open();
  ASSERT_EQ(freq_start(), 0);
  lumsim::advance_clock(1000000);
  FP32 hz = 123.0f;
  ASSERT_EQ(freq_read(&hz), 0);  // no pulse
  EXPECT_EQ(hz, 123.0f);

  model().pulses(100);
  ASSERT_EQ(freq_read(&hz), 0);  // 100 pulses since the start, 1 s ago
  EXPECT_FLOAT_EQ(hz, 100.0f);
  model().pulses(50);
  ASSERT_EQ(freq_read(&hz), 0);  // no time since the last reading
  EXPECT_FLOAT_EQ(hz, 100.0f);
  // Had the refused reading moved the reference, only the last 50 pulses would count and the
  // result would be 100 Hz again, not 200.
  lumsim::advance_clock(500000);
  model().pulses(50);
  ASSERT_EQ(freq_read(&hz), 0);  // all 100 pulses since the last reading
  EXPECT_FLOAT_EQ(hz, 200.0f);
}

// A lost counter writes 0 Hz, whereas a reading without pulses leaves the caller's value alone.
TEST_F(TavCnt, FrequencyOfACounterTakenOverIsZero) {
  open();
  ASSERT_EQ(freq_start(), 0);
  ASSERT_EQ(reset(0), 0);
  lumsim::clear_logs();
  FP32 hz = 123.0f;
  ASSERT_EQ(freq_read(&hz), 0);
  EXPECT_EQ(hz, 0.0f);
  EXPECT_EQ(timer_log(), "W30=C2 R24");
}

// ------------------------------------------------------------------ pulse output

struct PulseCase {
  const char* name;
  float period;
  INT32S rc;
  // Expected timer_log(); empty when the period is refused before any register is touched.
  std::string log;
};

// The divisor is the period times 1 MHz, rounded, and must lie in 2 to 65536. 0.001 s gives 1000 =
// 0x03E8, sent as E8 then 03; 65536 is sent as two zero bytes. A divisor out of range is refused
// with 32 after register 6 was written, a period that is not above zero with 10 before that.
const PulseCase kPulses[] = {
    {"one_ms", 0.001f, 0, "R6 W6 W30=36 W24=E8 W24=03"},
    {"half_rounds_up", 0.0000015f, 0, "R6 W6 W30=36 W24=02 W24=00"},
    {"largest_divisor", 0.065536f, 0, "R6 W6 W30=36 W24=00 W24=00"},
    {"divisor_one", 0.000001f, 32, "R6 W6"},
    {"too_long", 0.07f, 32, "R6 W6"},
    {"infinite", std::numeric_limits<float>::infinity(), 32, "R6 W6"},
    {"zero", 0.0f, 10, ""},
    {"negative", -1.0f, 10, ""},
    {"nan", std::numeric_limits<float>::quiet_NaN(), 10, ""},
};

class PulseStart : public TavCnt, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(PulseStart, DivisorOfTheOneMegahertzClock) {
  const PulseCase& c = GetParam();
  open();
  // Bit 6 has to be set first, or finding it clear after the pulse start would prove nothing.
  ASSERT_EQ(event_start(), 0);  // bit 6 set
  lumsim::clear_logs();
  EXPECT_EQ(pulse_start(c.period), c.rc);
  EXPECT_EQ(timer_log(), c.log);
  // A refusal with 32 still clears the bit. The rows with an empty log have no control write to
  // look at.
  if (!c.log.empty()) {
    EXPECT_FALSE(last_control_write() & 0x40);
  }
  if (c.rc == 0) {
    EXPECT_EQ(model().timer().mode(0), 3u);
  }
}

INSTANTIATE_TEST_SUITE_P(Taviro, PulseStart, ::testing::ValuesIn(kPulses),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ reset and checks

TEST_F(TavCnt, ResetParksCounterZeroAndTestsOnlyTheLow16Bits) {
  open();
  ASSERT_EQ(reset(0), 0);
  EXPECT_EQ(timer_log(), "W30=39 W24=00 W24=00");
  EXPECT_EQ(model().timer().mode(0), 4);
  EXPECT_TRUE(model().timer().bcd(0));
  lumsim::clear_logs();
  EXPECT_EQ(reset(0x10000), 0);
  EXPECT_EQ(timer_log(), "W30=39 W24=00 W24=00");
  lumsim::clear_logs();
  EXPECT_EQ(reset(0x10001), 7);
  EXPECT_EQ(reset(1), 7);
  EXPECT_EQ(timer_log(), "");
}

// A wrong counter gives 7, a null record 10 and a null result pointer 59, all before the hardware
// is accessed.
TEST_F(TavCnt, OnlyCounterZeroAndCompleteRecords) {
  open();
  INT32U cnt = 0;
  INT16U ovf = 0;
  FP32 hz = 0;
  EXPECT_EQ(event_start(1), 7);
  EXPECT_EQ(event_read(&cnt, &ovf, 1), 7);
  EXPECT_EQ(freq_start(1), 7);
  EXPECT_EQ(freq_read(&hz, 1), 7);
  EXPECT_EQ(pulse_start(0.001f, 1), 7);
  for (INT32U fid : {30u, 31u, 32u, 33u, 34u}) EXPECT_EQ(call_null(fid), 10) << "FID " << fid;
  EXPECT_EQ(event_read(nullptr, &ovf), 59);
  EXPECT_EQ(event_read(&cnt, nullptr), 59);
  EXPECT_EQ(freq_read(nullptr), 59);
  EXPECT_EQ(timer_log(), "");
}

class CounterlessBoard : public TavCnt, public ::testing::WithParamInterface<uint32_t> {};

// The board is checked before the counter number, so even reset(1) gives 27 and not 7.
TEST_P(CounterlessBoard, AnswersEveryCounterOperationWith27) {
  open(GetParam());
  INT32U cnt = 0;
  INT16U ovf = 0;
  FP32 hz = 0;
  EXPECT_EQ(event_start(), 27);
  EXPECT_EQ(event_read(&cnt, &ovf), 27);
  EXPECT_EQ(freq_start(), 27);
  EXPECT_EQ(freq_read(&hz), 27);
  EXPECT_EQ(pulse_start(0.001f), 27);
  EXPECT_EQ(reset(0), 27);
  // before the record is looked at, except by the pulse start
  for (INT32U fid : {30u, 31u, 32u, 33u}) EXPECT_EQ(call_null(fid), 27) << "FID " << fid;
  EXPECT_EQ(call_null(34), 10);
  EXPECT_EQ(reset(1), 27);
  EXPECT_EQ(timer_log(), "");
}

INSTANTIATE_TEST_SUITE_P(Corvix, CounterlessBoard, ::testing::Values(BOARD_CORVIX, BOARD_CORVIX_B));

// The order for the pulse start is record, board type, counter number: a null record still gives
// 10, and counter 1 gives 24 rather than 7.
TEST_F(TavCnt, PulseStartRefusesAnUnknownTypeBeforeTheCounter) {
  open(kUnknownType);
  EXPECT_EQ(pulse_start(0.001f), 24);
  EXPECT_EQ(pulse_start(0.001f, 1), 24);
  EXPECT_EQ(call_null(34), 10);
  EXPECT_EQ(timer_log(), "");
}

TEST_F(TavCnt, EveryVariantWithDigitalPortsHasTheCounter) {
  for (uint32_t type : {BOARD_TAVIRO_L, BOARD_TAVIRO_HG, BOARD_TAVIRO_HGL, BOARD_BELVANE_L, BOARD_BELVANE}) {
    SCOPED_TRACE(type);
    open(type);
    ASSERT_EQ(event_start(), 0);
    model().pulses(7);
    EXPECT_EQ(count(), 7u);
    EXPECT_EQ(pulse_start(0.001f), 0);
    // The board is closed before the simulation is reset, so that the next type starts on a fresh
    // one.
    close_board();
    lumsim::reset();
  }
}

}  // namespace

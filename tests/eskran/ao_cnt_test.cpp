// The output (range rules, scaling, the two data bytes) and counter 0 (event counting,
// frequency on the virtual clock, pulse output) and the counter reset.
#include <cmath>

#include "eskran.h"

namespace esktest {
namespace {

class Output : public Eskran {};

// One output range request: channel, reference selector, the two limits in volts and the code
// expected back.
struct ConfigCase {
  INT16U chan, ref;
  FP32 max, min;
  INT32S expect;
};
TEST_F(Output, ConfigAcceptsTheReferencesRanges) {
  open();
  // Reference 0 takes 0 to 5 or 0 to 10 after the fractions are cut, so 5.9 and 0.5 count as 5 and
  // 0. Reference 1 takes other limits too, within -10 and 10 and with the maximum not below the
  // minimum. NaN needs its own refusal, since comparisons with it are false and its conversion to
  // an integer is undefined.
  const ConfigCase cases[] = {
      {0, 0, 5.0f, 0.0f, 0},          {0, 0, 10.0f, 0.0f, 0},          {0, 0, 2.5f, 0.0f, ERR_INVALID_PARAM},
      {0, 0, 5.0f, -5.0f, ERR_INVALID_PARAM}, {0, 0, 5.9f, 0.5f, 0},  // integer parts only
      {0, 1, 3.0f, -2.0f, 0},         {0, 1, 10.0f, -10.0f, 0},        {0, 1, 11.0f, 0.0f, ERR_INVALID_PARAM},
      {0, 1, 0.0f, -11.0f, ERR_INVALID_PARAM}, {0, 1, 2.0f, 3.0f, ERR_INVALID_PARAM},
      {0, 2, 5.0f, 0.0f, ERR_INVALID_PARAM},   {1, 0, 5.0f, 0.0f, ERR_INVALID_CHANNEL},
      {0, 1, NAN, 0.0f, ERR_INVALID_PARAM},
  };
  for (const ConfigCase& c : cases) EXPECT_EQ(ao_config(c.chan, c.ref, c.max, c.min), c.expect) << c.ref << " " << c.max << " " << c.min;
  EXPECT_TRUE(writes().empty()) << "the range is only recorded";
  EXPECT_EQ(call_null(14), ERR_INVALID_PARAM);
}

TEST_F(Output, VoltsGoOutAsTwelveBitCodesInTwoBytes) {
  open();
  struct Case {
    FP32 volts;
    INT16U code;
  };
  // The range after opening is 0 to 5 V in 4096 steps: 1 V is 819.2 and becomes 819, and 4.9988 V
  // gives 4095. Exactly 5 V would be 4096, so it is held at 4095, as is anything above; negative
  // volts become 0.
  for (const Case& c : {Case{2.5f, 2048}, Case{7.0f, 4095}, Case{5.0f, 4095}, Case{-1.0f, 0}, Case{0.0f, 0},
                        Case{4.9988f, 4095}, Case{1.0f, 819}}) {
    lumsim::clear_logs();
    ASSERT_EQ(ao_volts(0, c.volts), 0);
    // The low four bits go out first, in the upper half of register 4, then the top eight in
    // register 5. Code 819 is 0x333 and is sent as 0x30, 0x33.
    EXPECT_EQ(writes(), (std::vector<Reg>{{4, (c.code * 16u) & 0xFFu}, {5, c.code / 16u}})) << c.volts;
    EXPECT_EQ(model().ao_code(), c.code);
    INT16U code = 0xFFFF;
    ASSERT_EQ(ao_scale(0, c.volts, &code), 0);
    // The scaling call must agree with the code that the voltage call sent to the board.
    EXPECT_EQ(code, c.code);
  }
  EXPECT_EQ(ao_volts(0, NAN), ERR_INVALID_PARAM);
  INT16U code = 0;
  EXPECT_EQ(ao_scale(0, NAN, &code), ERR_INVALID_PARAM);
  EXPECT_EQ(ao_scale(0, 1.0f, nullptr), ERR_NULL_POINTER);
  EXPECT_EQ(ao_volts(1, 1.0f), ERR_INVALID_CHANNEL);
  EXPECT_EQ(ao_binary(1, 1), ERR_INVALID_CHANNEL);
}

TEST_F(Output, ScalesOnTheConfiguredRange) {
  open();
  ASSERT_EQ(ao_config(0, 1, 10.0f, -10.0f), 0);
  INT16U code = 0;
  // On -10 to 10 V, 0 V lies halfway: 10 / 20 * 4096 = 2048.
  ASSERT_EQ(ao_scale(0, 0.0f, &code), 0);
  EXPECT_EQ(code, 2048);
  ASSERT_EQ(ao_binary(0, 0xABC), 0);
  // The log was not cleared after configuring and scaling, so this also shows that neither wrote
  // to the board. The binary code passes unchanged, whatever the range.
  EXPECT_EQ(writes(), (std::vector<Reg>{{4, 0xC0}, {5, 0xAB}}));
}

// ---------------------------------------------------------------- counter 0
class Counter : public Eskran {
 protected:
  // Takes the count first, whereas the request struct has the overflow pointer before the count
  // pointer.
  INT32S event_read(INT32U* count, INT16U* ovf) const {
    PT_CounterEventRead r{0, ovf, count};
    return call(31, &r);
  }
};

TEST_F(Counter, CountsEventsThroughTheWraps) {
  open();
  PT_CounterEventStart s{0, 0};
  ASSERT_EQ(call(30, &s), 0);
  EXPECT_EQ(writes(), (std::vector<Reg>{{10, 0}, {15, 0x30}, {12, 0xFF}, {12, 0xFF}, {15, 0x00}}));
  INT32U count = 0;
  // A nonzero seed, so the 0 expected below must have been stored by the read.
  INT16U ovf = 7;
  model().pulses(10);
  ASSERT_EQ(event_read(&count, &ovf), 0);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(ovf, 0);
  ASSERT_EQ(event_read(&count, &ovf), 0);
  EXPECT_EQ(count, 10u) << "no pulse, same count";
  // 10 + 65530 = 65540 no longer fits in 16 bits. The driver has to add up the differences between
  // readings, and the hardware wrap is not reported as an overflow.
  model().pulses(65530);  // through 0 and on
  ASSERT_EQ(event_read(&count, &ovf), 0);
  EXPECT_EQ(count, 65540u);
  EXPECT_EQ(ovf, 0);
  ASSERT_EQ(call(30, &s), 0);
  model().pulses(3);
  ASSERT_EQ(event_read(&count, &ovf), 0);
  EXPECT_EQ(count, 3u) << "a restart counts from 0";

  PT_CounterEventRead bad{1, &ovf, &count};
  EXPECT_EQ(call(31, &bad), ERR_INVALID_CHANNEL);
  PT_CounterEventRead no_count{0, &ovf, nullptr};
  EXPECT_EQ(call(31, &no_count), ERR_NULL_POINTER);
  PT_CounterEventStart other{1, 0};
  EXPECT_EQ(call(30, &other), ERR_INVALID_CHANNEL);
}

TEST_F(Counter, MeasuresFrequencyOnTheMonotonicClock) {
  open();
  model().set_input_frequency(2500.0);
  PT_CounterFreqStart s{0, 0, 0};
  ASSERT_EQ(call(32, &s), 0);
  // The clock moves in microseconds: 0.1 s at 2500 Hz is 250 counts. Each reading covers the time
  // since the one before it.
  lumsim::advance_clock(100000);
  FP32 hz = 0;
  PT_CounterFreqRead r{0, &hz};
  ASSERT_EQ(call(33, &r), 0);
  EXPECT_NEAR(hz, 2500.0, 1.0);
  // a read with no time passed divides nothing and keeps the value
  ASSERT_EQ(call(33, &r), 0);
  EXPECT_NEAR(hz, 2500.0, 1.0);
  // more than a wrap between two readings: the wrap adds 65536
  model().set_input_frequency(70000.0);
  // In this second 70000 pulses arrive, but the counter has moved on by just 4464.
  lumsim::advance_clock(1000000);
  ASSERT_EQ(call(33, &r), 0);
  EXPECT_NEAR(hz, 70000.0 - 65536.0, 2.0) << "one wrap is all a 16-bit counter can tell";
  // Time passes but no pulse arrives, so the result is a true 0, unlike the read with no time
  // elapsed, which keeps the old value.
  model().set_input_frequency(0.0);
  lumsim::advance_clock(1000);
  ASSERT_EQ(call(33, &r), 0);
  EXPECT_EQ(hz, 0.0f);
}

TEST_F(Counter, PulseDivisorFromThe100kHzClock) {
  open();
  PT_CounterPulseStart p{0, 0.01f, 0, 0, 0};
  ASSERT_EQ(call(34, &p), 0);
  // 0.01 s of the 100 kHz clock is 1000 ticks, 0x3E8, loaded low byte first as 0xE8, 0x03. Control
  // word 0x36 selects counter 0 in mode 3.
  EXPECT_EQ(writes(), (std::vector<Reg>{{10, 2}, {15, 0x36}, {12, 1000 & 0xFF}, {12, 1000 >> 8}}));
  EXPECT_EQ(model().timer().mode(0), 3u);
  EXPECT_EQ(model().timer().loaded(0), 1000u);

  struct Case {
    FP32 period;
    INT32S expect;
  };
  // A period of 1 s needs 100000 ticks, too many for 16 bits, and 0.00001 s needs 1, too few for
  // mode 3. The last row is the upper limit, 65536 ticks, which an 8254 loads as 0.
  for (const Case& c : {Case{1.0f, ERR_VALUE_OUT_OF_RANGE}, Case{0.00001f, ERR_VALUE_OUT_OF_RANGE},
                        Case{0.0f, ERR_INVALID_PARAM}, Case{-0.5f, ERR_INVALID_PARAM}, Case{NAN, ERR_INVALID_PARAM},
                        Case{0.65536f, 0}}) {
    lumsim::clear_logs();
    PT_CounterPulseStart q{0, c.period, 0, 0, 0};
    EXPECT_EQ(call(34, &q), c.expect) << c.period;
    if (c.expect != 0) {
      // A refused period must not disturb the pulse train that is already running.
      EXPECT_TRUE(writes().empty()) << c.period;
    }
  }
  PT_CounterPulseStart other{2, 0.01f, 0, 0, 0};
  EXPECT_EQ(call(34, &other), ERR_INVALID_CHANNEL);
}

TEST_F(Counter, ResetPutsAnyCounterInModeFive) {
  open();
  for (INT32U c = 0; c < 3; ++c) {
    lumsim::clear_logs();
    // The counter number itself is the argument, not a pointer to a request struct. Unlike the
    // other counter calls here, this one accepts counters 1 and 2.
    ASSERT_EQ(call(35, PTR_T(c)), 0);
    // The counter number sits in the top two bits of the control word, giving 0x3A, 0x7A and 0xBA,
    // and the two zero bytes go to that counter's own register, 12 to 14.
    EXPECT_EQ(writes(), (std::vector<Reg>{{15, c * 64 + 0x3A}, {12 + c, 0}, {12 + c, 0}})) << c;
  }
  lumsim::clear_logs();
  // In an 8254 control word the value 3 in those bits means the read-back command, not a counter,
  // so nothing may be written.
  EXPECT_EQ(call(35, PTR_T(3)), ERR_INVALID_CHANNEL);
  EXPECT_TRUE(writes().empty());
}

}  // namespace
}  // namespace esktest

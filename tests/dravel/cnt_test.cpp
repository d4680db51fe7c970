// Counter 0: event counting and frequency against the simulated 8254, pulse divisors, resets.
#include <limits>

#include "dravel.h"

namespace dravel {
namespace {

class CntTest : public DravelTest {
 protected:
  INT32S event_start() {
    PT_CounterEventStart r{0, 0};
    return call(30, &r);
  }
  INT32U event_read(INT16U* overflow = nullptr) {
    INT16U ov = 7;
    INT32U count = 0;
    PT_CounterEventRead r{0, &ov, &count};
    EXPECT_EQ(call(31, &r), 0);
    EXPECT_EQ(ov, 0);
    if (overflow) *overflow = ov;
    return count;
  }
  INT32S pulse(float period) {
    PT_CounterPulseStart r{0, period, 0, 0, 0};
    return call(34, &r);
  }
};

TEST_F(CntTest, EventCounting) {
  open();
  ASSERT_EQ(event_start(), 0);
  EXPECT_EQ(model().control() & 0x40, 0x40);
  EXPECT_EQ(model().timer().mode(0), 0u);
  EXPECT_EQ(event_read(), 0u);
  model().pulses(10);
  EXPECT_EQ(event_read(), 10u);
  EXPECT_EQ(event_read(), 10u);  // nothing new
  model().pulses(40000);  // across the wrap, read at least once per wrap
  event_read();
  model().pulses(40000);
  EXPECT_NEAR(double(event_read()), 80010.0, 1.0);
  // a new start counts from 0 again
  ASSERT_EQ(event_start(), 0);
  model().pulses(3);
  EXPECT_EQ(event_read(), 3u);
}

TEST_F(CntTest, FrequencyOnTheVirtualClock) {
  open();
  PT_CounterFreqStart s{0, 0, 0};
  ASSERT_EQ(call(30 + 2, &s), 0);
  model().set_input_frequency(2500.0);
  lumsim::advance_clock(200000);
  FP32 f = -1;
  PT_CounterFreqRead r{0, &f};
  ASSERT_EQ(call(33, &r), 0);
  EXPECT_NEAR(f, 2500.0, 10.0);
  // no time and no pulses: 0, not a division by zero
  model().set_input_frequency(0);
  ASSERT_EQ(call(33, &r), 0);
  EXPECT_EQ(f, 0.0f);
  // after a reset the counter is no longer in mode 0
  ASSERT_EQ(plug->entry(35, handle, 0), 0);
  f = -1;
  ASSERT_EQ(call(33, &r), 0);
  EXPECT_EQ(f, 0.0f);
  PT_CounterFreqRead null_freq{0, nullptr};
  EXPECT_EQ(call(33, &null_freq), ERR_INVALID_PARAM);
  EXPECT_EQ(call_null(33), ERR_INVALID_PARAM);  // the table itself is checked
}

TEST_F(CntTest, PulseDivisors) {
  open();
  struct {
    float period;
    INT32S expect;
    std::vector<Write> bytes;
  } table[] = {
      {0.00001f, 0, {{0x1E, 0x36}, {0x18, 10}, {0x18, 0}}},
      {0.000001f, ERR_VALUE_OUT_OF_RANGE, {}},
      {0.065536f, 0, {{0x1E, 0x36}, {0x18, 0}, {0x18, 0}}},
      {0.07f, ERR_VALUE_OUT_OF_RANGE, {}},
      {std::numeric_limits<float>::quiet_NaN(), ERR_VALUE_OUT_OF_RANGE, {}},
  };
  for (const auto& t : table) {
    lumsim::clear_logs();
    EXPECT_EQ(pulse(t.period), t.expect) << t.period;
    EXPECT_EQ(writes({0x18, 0x1E}), t.bytes) << t.period;
    EXPECT_EQ(writes({6}).size(), 1u);  // counter 0 back on its clock first
  }
  EXPECT_NEAR(model().counter0_output_hz(), 1e6 / 65536.0, 1e-3);
}

TEST_F(CntTest, CounterChecks) {
  open();
  PT_CounterEventStart s{1, 0};
  EXPECT_EQ(call(30, &s), ERR_INVALID_CHANNEL);
  PT_CounterPulseStart p{1, 0.001f, 0, 0, 0};
  EXPECT_EQ(call(34, &p), ERR_INVALID_CHANNEL);
  EXPECT_EQ(call_null(30), ERR_INVALID_PARAM);
  PT_CounterEventRead r{0, nullptr, nullptr};
  EXPECT_EQ(call(31, &r), ERR_INVALID_PARAM);
  EXPECT_EQ(plug->entry(35, handle, 2), 0);
  EXPECT_EQ(writes({0x1C, 0x1E}), (std::vector<Write>{{0x1E, 0xB9}, {0x1C, 0}, {0x1C, 0}}));
  EXPECT_EQ(plug->entry(35, handle, 3), ERR_INVALID_CHANNEL);
}

}  // namespace
}  // namespace dravel

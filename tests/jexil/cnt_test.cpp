// drv_jexil counter 0: pulse output from the 100 kHz clock, and the Taviro counter operations
// without the Corvix refusals.
#include <limits>
#include <vector>

#include "jexil.h"

namespace {

using jexil::JexilTest;
using jexil::Write;

constexpr uint32_t kCounter0 = 24, kTimerCtrl = 30;

class JexilCnt : public JexilTest {
 protected:
  // Fields other than counter and period stay zero. The counter parameter defaults to the one
  // counter the board accepts here, and a test passes 1 to see it refused.
  INT32S pulse(float period, INT16U counter = 0) {
    PT_CounterPulseStart r{};
    r.counter = counter;
    r.period = period;
    return call(34, &r);
  }
};

struct PulseCase {
  const char* name;
  float period;
  INT32S rc;
  std::vector<Write> timer;  // writes to the timer control and counter 0
};

// The divisor is the period times 100000, sent low byte first. For 0.01 s it is 1000, or 0x03E8,
// hence 0xE8 and then 0x03. For 0.65536 s it is 65536, which a 16-bit counter takes as 0. A
// divisor of 1 and one of 70000 (0.7 s) lie outside the accepted range of 2 to 65536.
const PulseCase kPulses[] = {
    {"ten_ms", 0.01f, 0, {{kTimerCtrl, 0x36}, {kCounter0, 0xE8}, {kCounter0, 0x03}}},
    {"smallest_divisor", 0.00002f, 0, {{kTimerCtrl, 0x36}, {kCounter0, 2}, {kCounter0, 0}}},
    {"largest_divisor", 0.65536f, 0, {{kTimerCtrl, 0x36}, {kCounter0, 0}, {kCounter0, 0}}},
    {"divisor_one", 0.00001f, 10, {}},
    {"too_long", 0.7f, 10, {}},
    {"zero", 0.0f, 10, {}},
    {"negative", -1.0f, 10, {}},
    {"nan", std::numeric_limits<float>::quiet_NaN(), 10, {}},
};

class PulseStart : public JexilCnt, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(PulseStart, LoadsTheDivisorOfA100kHzClock) {
  const PulseCase& c = GetParam();
  open();
  EXPECT_EQ(pulse(c.period), c.rc);
  // For a refused period the expected list is empty, so the checks must come before the control
  // write, not between it and the data bytes.
  EXPECT_EQ(writes({kTimerCtrl, kCounter0}), c.timer);
  if (c.rc == 0) {
    EXPECT_EQ(model().control() & 0x40, 0);  // counter 0 on the internal clock
  }
}

INSTANTIATE_TEST_SUITE_P(Jexil, PulseStart, ::testing::ValuesIn(kPulses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JexilCnt, PulseStartChecksTypeThenCounter) {
  open(BOARD_CORVIX);  // no Corvix refusal here: a type of another plug-in
  EXPECT_EQ(pulse(0.01f), ERR_BOARD_NOT_SUPPORTED);
  close_board();
  lumsim::reset();
  open();
  EXPECT_EQ(pulse(0.01f, 1), ERR_INVALID_CHANNEL);
  EXPECT_FALSE(any_write());
}

TEST_F(JexilCnt, EventCountingCountsExternalPulses) {
  open();
  PT_CounterEventStart start{0, 0};
  ASSERT_EQ(call(30, &start), 0);
  model().pulses(10);
  // Starts at 9 so that the 0 expected below proves the driver stored it.
  INT16U overflow = 9;
  INT32U count = 0;
  PT_CounterEventRead read{0, &overflow, &count};
  ASSERT_EQ(call(31, &read), 0);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(overflow, 0);
  PT_CounterEventRead other{1, &overflow, &count};
  EXPECT_EQ(call(31, &other), ERR_INVALID_CHANNEL);
  // FID 35 takes the counter number itself as its argument, not a pointer to a record.
  EXPECT_EQ(call(35, PTR_T(1)), ERR_INVALID_CHANNEL);
}

TEST_F(JexilCnt, CounterOperationsHaveNoCorvixRefusal) {
  open(BOARD_CORVIX);
  PT_CounterEventStart start{0, 0};
  EXPECT_EQ(call(30, &start), 0);
  EXPECT_EQ(call(35, PTR_T(0)), 0);
}

}  // namespace

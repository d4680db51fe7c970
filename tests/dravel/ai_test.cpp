// Polled conversions and scaling: the software and external paths with their poll bounds, the
// control register after each, and the arithmetic of the scaling.
#include <climits>
#include <cmath>

#include "dravel.h"

namespace dravel {
namespace {


// Sends polled input requests through the plug-in's entry to a simulated converter, then checks
// the reading, the status answered and the register log. The helpers pack their arguments into the
// record of one operation and return its status. The tests set voltages and latency on the model
// first. The conversion tests then clear the logs, so that the poll counts belong to the
// conversion alone.
class AiTest : public DravelTest {
 protected:
  INT32S binary_in(INT16U trig, INT16U* reading, INT16U chan = 0) {
    PT_AIBinaryIn r{chan, trig, reading};
    return call(5, &r);
  }
  INT32S voltage_in(INT16U chan, INT16U gain, FP32* v) {
    PT_AIVoltageIn r{chan, gain, 0, v};
    return call(7, &r);
  }
  INT32S scale(INT16U reading, FP32 max, INT16U max_count, INT16U offset, FP32* v) {
    PT_AIScale r{reading, max, max_count, offset, v};
    return call(6, &r);
  }
  size_t status_reads() const {
    size_t n = 0;
    for (const auto& a : lumsim::reg_log(node)) n += (!a.write && a.offset == 7) ? 1 : 0;
    return n;
  }
};

// The request names channel 0, yet the reading is the 2.5 V of channel 3, so the configured queue
// picks the input. On +-5 V, 2.5 / 5 * 32768 gives 16384 above the middle code.
TEST_F(AiTest, SoftwareConversionWithinTheBound) {
  open();
  model().adc().set_voltage(3, 2.5);
  ASSERT_EQ(mai_config(3, {0}), 0);
  model().adc().set_latency(2047);  // ready at the 2048th status read
  lumsim::clear_logs();
  INT16U reading = 0;
  ASSERT_EQ(binary_in(0, &reading), 0);
  EXPECT_EQ(reading, 32768 + 16384);
  EXPECT_EQ(status_reads(), 2048u);
  const auto ctrl = writes({6});
  ASSERT_EQ(ctrl.size(), 2u);
  EXPECT_EQ(ctrl[0].val & 7u, 1u);  // software mode for the conversion
  EXPECT_EQ(ctrl[1].val, 0u);       // then idle again
  EXPECT_EQ(writes({0}).size(), 1u);
}

// The caller's reading must survive a timeout, hence the 0x1234 put there beforehand. A mode bit
// left set would make the next start answer busy.
TEST_F(AiTest, SoftwareTimeoutLeavesTheConverterIdle) {
  open();
  model().adc().set_latency(UINT_MAX);
  INT16U reading = 0x1234;
  EXPECT_EQ(binary_in(0, &reading), ERR_NO_CONVERSION);
  EXPECT_EQ(reading, 0x1234);
  EXPECT_EQ(status_reads(), 2048u);
  EXPECT_EQ(model().control() & 7u, 0u);
  // so the board still accepts an acquisition
  EXPECT_EQ(start_single(0, 0, 512), 0);
}

TEST_F(AiTest, ExternalConversion) {
  open();
  model().adc().set_voltage(0, -5.0);
  ASSERT_EQ(mai_config(0, {0}), 0);
  model().adc().set_external_reads(999);
  lumsim::clear_logs();
  // Starts at the far end of the scale, so the 0 expected for -5 V has to be written by the
  // conversion.
  INT16U reading = 0xFFFF;
  ASSERT_EQ(binary_in(1, &reading), 0);
  EXPECT_EQ(reading, 0);
  EXPECT_EQ(writes({6}).front().val, 0x0Cu);
  model().adc().set_external_reads(UINT_MAX);
  lumsim::clear_logs();
  EXPECT_EQ(binary_in(1, &reading), ERR_TIMEOUT);
  EXPECT_EQ(status_reads(), 1000u);
  EXPECT_EQ(model().control() & 0x0Fu, 0u);
  EXPECT_EQ(binary_in(2, &reading), ERR_INVALID_TRIGGER_MODE);
}

TEST_F(AiTest, InputChecks) {
  open();
  INT16U r = 0;
  FP32 v = 0;
  EXPECT_EQ(binary_in(0, &r, 16), ERR_INVALID_CHANNEL);
  EXPECT_EQ(binary_in(0, nullptr), ERR_NULL_POINTER);
  EXPECT_EQ(voltage_in(0, 5, &v), ERR_INVALID_GAIN);  // below 20 but not a range of the board
  EXPECT_EQ(voltage_in(0, 20, &v), ERR_INVALID_GAIN);
  EXPECT_EQ(voltage_in(0, 0, nullptr), ERR_NULL_POINTER);
  EXPECT_EQ(all_writes(), 0u);
}

// Scaling uses the code in the request, which must match the queue: 1 V on 0-10 V is about 6554,
// and code 0 would turn that into -4 V. One count is 0.00015 V, inside the tolerance.
TEST_F(AiTest, VoltageInScalesWithTheCallersCode) {
  open();
  model().adc().set_voltage(0, 1.0);
  ASSERT_EQ(mai_config(0, {16}), 0);  // 0-10 V in the queue
  FP32 v = 0;
  ASSERT_EQ(voltage_in(0, 16, &v), 0);
  EXPECT_NEAR(v, 1.0, 2e-4);
}

struct ScaleCase {
  INT16U reading;
  FP32 max;
  INT16U max_count, offset;
  INT32S expect;
  double volts;
};

// The volts fit (reading - offset) * max / (max_count + 1 - offset), so 65535 gives 32767 * 10 /
// 32768 = 9.99969. Refused rows must leave the -99 in place.
TEST_F(AiTest, ScaleTable) {
  open();
  const ScaleCase cases[] = {
      {0, 10.0f, 65535, 32768, 0, -10.0},
      {65535, 10.0f, 65535, 32768, 0, 9.99969},
      {32768, 5.0f, 65535, 0, 0, 2.5},
      {100, 5.0f, 100, 100, ERR_INVALID_SCALE, 0},
      {100, 5.0f, 99, 100, ERR_INVALID_SCALE, 0},  // a zero span, not infinity
  };
  for (const auto& c : cases) {
    FP32 v = -99.0f;
    EXPECT_EQ(scale(c.reading, c.max, c.max_count, c.offset, &v), c.expect) << c.reading << " " << c.max_count;
    if (c.expect == 0) {
      EXPECT_NEAR(v, c.volts, 1e-5) << c.reading;
    } else {
      EXPECT_EQ(v, -99.0f);
    }
  }
  EXPECT_EQ(scale(0, 1, 1, 0, nullptr), ERR_NULL_POINTER);
}

// Channels 4 to 6 carry 1.0, 1.25 and 1.5 V; 1.0 / 5 * 32768 rounds to 6554.
TEST_F(AiTest, MultiChannelReadsFollowTheQueue) {
  open();
  for (unsigned c = 0; c < 16; ++c) model().adc().set_voltage(c, 0.25 * c);
  ASSERT_EQ(mai_config(4, {0, 0, 0}), 0);
  INT16U readings[3] = {};
  PT_MAIBinaryIn r{3, 4, 0, readings};
  ASSERT_EQ(call(10, &r), 0);
  EXPECT_EQ(readings[0], 32768 + 6554);  // 1.0 V on +-5 V
  EXPECT_EQ(readings[2], 32768 + 9830);  // 1.5 V
  FP32 volts[3] = {};
  INT16U codes[3] = {0, 0, 0};
  PT_MAIVoltageIn m{3, 4, codes, 0, volts};
  ASSERT_EQ(call(11, &m), 0);
  EXPECT_NEAR(volts[1], 1.25, 2e-4);
  EXPECT_EQ(plug->entry(145, handle, reinterpret_cast<PTR_T>(&m)), 0);
  codes[1] = 7;
  EXPECT_EQ(call(11, &m), ERR_INVALID_GAIN);
  PT_MAIBinaryIn bad{17, 0, 0, readings};
  EXPECT_EQ(call(10, &bad), ERR_INVALID_CHANNEL);
}

}  // namespace
}  // namespace dravel

// Polled input: conversions follow the configured scan whatever the channel argument, the
// control writes keep bits 15 and 6, the bounded waits report ERR_TIMEOUT without a sample,
// trigger modes and null outputs are refused, and scaling is signed.
#include <climits>

#include "lorvek.h"

namespace lorvek {
namespace {

// Sets voltages or a conversion delay in the simulated converter, makes single or multi-channel
// reads, and compares the codes, the values and the register log. Counting reads of the status
// register with reads_of measures how long a wait polled, and the logged writes show the order in
// which a conversion is set up and undone. Logs are cleared after the setup so that they cover one
// call. After a timeout the scan is configured again before the next read, because the late sample
// would otherwise be taken for a new one.
class AiTest : public LorvekTest {
 protected:
  size_t reads_of(uint32_t off) const {
    size_t n = 0;
    for (const auto& a : lumsim::reg_log(node)) n += (!a.write && a.offset == off) ? 1 : 0;
    return n;
  }
  void set_control(INT16U value) {
    PT_WritePortWord w{REG_CONTROL, value};
    ASSERT_EQ(call(27, &w), 0);
  }
  static constexpr INT16U REG_CONTROL = 6;
};

TEST_F(AiTest, ConversionsFollowTheScan) {
  open();
  for (unsigned c = 10; c < 13; ++c) model().adc().set_voltage(c, 0.5 * (c - 9));
  ASSERT_EQ(mai_config(10, {0, 0, 0}), 0);
  std::vector<INT16U> got;
  for (int k = 0; k < 4; ++k) {
    INT16U r = 0;
    ASSERT_EQ(binary_in(0, 0, &r), 0);  // the channel argument only passes the range check
    got.push_back(r);
  }
  // On the +-5 V range 0.5 V is 0.5 / 5 x 32768 = 3276.8, rounded to 3277 above the midpoint. The
  // fourth read wraps back to channel 10.
  const std::vector<INT16U> want = {32768 + 3277, 32768 + 6554, 32768 + 9830, 32768 + 3277};
  EXPECT_EQ(got, want);
}

TEST_F(AiTest, SoftwareConversionRegisterWork) {
  open();
  // The extra bit 0x0200 must vanish: the first control write is 0x8041, not 0x8241.
  set_control(0x8040 | 0x0200);
  model().adc().set_latency(2047);  // ready at the 2048th status read
  lumsim::clear_logs();
  INT16U r = 0;
  ASSERT_EQ(binary_in(63, 0, &r), 0);
  EXPECT_EQ(reads_of(7), 2048u);
  EXPECT_EQ(reads_of(8), 9u);  // the settling delay
  const std::vector<Write> want = {{6, 0x8041}, {0, 1}, {6, 0x8040}};
  EXPECT_EQ(writes({0, 6}), want);
}

TEST_F(AiTest, TimeoutsAreReportedNotReturnedAsSamples) {
  open();
  set_control(0x8040);
  model().adc().set_latency(2048);  // one read too late
  // A recognisable value, so that any write to the output after a timeout would show.
  INT16U r = 0x1234;
  EXPECT_EQ(binary_in(0, 0, &r), ERR_TIMEOUT);
  EXPECT_EQ(r, 0x1234);
  EXPECT_EQ(model().control(), 0x8040);  // the source is cleared again
  ASSERT_EQ(mai_config(0, {0}), 0);      // the late sample is dropped with the FIFO
  FP32 v = 7.0f;
  model().adc().set_latency(UINT_MAX);
  EXPECT_EQ(voltage_in(0, 0, 0, &v), ERR_TIMEOUT);
  EXPECT_EQ(v, 7.0f);

  model().adc().set_latency(0);
  ASSERT_EQ(mai_config(0, {0}), 0);
  // The external wait has its own bound of 1000 status reads, against 2048 for a software
  // conversion, so 999 is the last delay that succeeds.
  model().adc().set_external_reads(999);
  lumsim::clear_logs();
  ASSERT_EQ(binary_in(0, 1, &r), 0);
  EXPECT_NE(r, 0x1234);
  // Register 0 is not written here, because the external signal and not the driver starts the
  // conversion.
  const std::vector<Write> ext = {{6, 0x804C}, {6, 0x8040}};
  EXPECT_EQ(writes({0, 6}), ext);
  model().adc().set_external_reads(1000);
  lumsim::clear_logs();
  r = 0x4321;
  EXPECT_EQ(binary_in(0, 1, &r), ERR_TIMEOUT);
  EXPECT_EQ(reads_of(7), 1000u);
  EXPECT_EQ(r, 0x4321);
}

TEST_F(AiTest, InputChecks) {
  open();
  INT16U r = 0;
  FP32 v = 0;
  INT16U gains[2] = {0, 0};
  INT16U readings[2] = {};
  FP32 volts[2] = {};
  PT_MAIBinaryIn mb{2, 0, 2, readings};
  PT_MAIVoltageIn mv{2, 0, gains, 2, volts};
  PT_AIVoltageIn null_v{0, 0, 0, nullptr};
  PT_AIBinaryIn null_r{0, 0, nullptr};
  PT_MAIBinaryIn mb_zero{0, 0, 0, readings};
  // The arrays hold two entries, so a count of 65 has to be refused before either is touched.
  PT_MAIVoltageIn mv_65{65, 0, gains, 0, volts};
  PT_MAIVoltageIn mv_null{1, 0, gains, 0, nullptr};
  // The calls run while this table is being initialised, in row order; the loop afterwards only
  // compares their results.
  struct {
    const char* what;
    INT32S got, want;
  } cases[] = {
      {"binary trigger 2", binary_in(0, 2, &r), ERR_INVALID_TRIGGER_MODE},
      {"voltage trigger 2", voltage_in(0, 0, 2, &v), ERR_INVALID_TRIGGER_MODE},
      {"multi binary trigger 2", call(10, &mb), ERR_INVALID_TRIGGER_MODE},
      {"multi voltage trigger 2", call(11, &mv), ERR_INVALID_TRIGGER_MODE},
      {"channel 64", binary_in(64, 0, &r), ERR_INVALID_CHANNEL},
      {"gain 5", voltage_in(0, 5, 0, &v), ERR_INVALID_GAIN},
      {"gain 33", voltage_in(0, 33, 0, &v), ERR_INVALID_GAIN},
      {"null voltage", call(7, &null_v), ERR_INVALID_PARAM},
      {"null reading", call(5, &null_r), ERR_INVALID_PARAM},
      {"multi binary no channels", call(10, &mb_zero), ERR_INVALID_PARAM},
      {"multi voltage 65 channels", call(11, &mv_65), ERR_INVALID_CHANNEL},
      {"multi voltage null output", call(11, &mv_null), ERR_INVALID_PARAM},
      {"no table", call_null(5), ERR_INVALID_PARAM},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(lumsim::reg_log(node).size(), 0u) << "a refused read converts nothing";
}

TEST_F(AiTest, ScalingIsSigned) {
  open();
  // The result is (raw - offset) x full / 32768 with offset 0x8000, and raw x full / 65536 with
  // offset 0. For 0x7FFF the difference is -1, which unsigned arithmetic would turn into a huge
  // positive count. max_count varies between rows but does not affect the voltage.
  struct {
    INT16U raw;
    FP32 full;
    INT16U offset, max_count;
    double volts;
  } cases[] = {
      {0, 5.0f, 0x8000, 0, -5.0},          {0x8000, 5.0f, 0x8000, 0, 0.0},
      {0xFFFF, 5.0f, 0x8000, 0xFFFF, 4.999847}, {0x7FFF, 0.625f, 0x8000, 0, -0.625 / 32768},
      {65535, 10.0f, 0, 4095, 9.999847},   {0, 10.0f, 0, 0, 0.0},
  };
  for (const auto& c : cases) {
    FP32 v = 99.0f;
    // The parameter struct takes max_count before offset, the reverse of the table above.
    PT_AIScale s{c.raw, c.full, c.max_count, c.offset, &v};
    ASSERT_EQ(call(6, &s), 0);
    EXPECT_NEAR(v, c.volts, 1e-5) << c.raw;
  }
  PT_AIScale null_out{0, 5.0f, 0, 0, nullptr};
  EXPECT_EQ(call(6, &null_out), ERR_INVALID_PARAM);

  model().adc().set_voltage(0, -2.5);
  model().adc().set_voltage(1, 7.5);
  ASSERT_EQ(mai_config(0, {1, 16}), 0);
  INT16U gains[2] = {1, 16};
  FP32 volts[2] = {};
  PT_MAIVoltageIn mv{2, 0, gains, 0, volts};
  ASSERT_EQ(call(11, &mv), 0);
  EXPECT_NEAR(volts[0], -2.5, 2e-4);
  EXPECT_NEAR(volts[1], 7.5, 2e-4);
}

}  // namespace
}  // namespace lorvek

// Polled input of drv_kalvor: the Taviro design with a 16-bit converter.
#include <climits>

#include "kalvor.h"

namespace kalvor {
namespace {

class KalvorAi : public KalvorTest {
 protected:
  // The base fixture has to be set up before the board can be opened. Each test below therefore
  // starts with an open board and no channel configured by the test class.
  void SetUp() override {
    KalvorTest::SetUp();
    open();
  }
  INT32S volts_in(INT16U chan, INT16U gain, float* v, INT16U trig = 0) {
    PT_AIVoltageIn r{chan, gain, trig, v};
    return call(7, &r);
  }
  INT32S scale(INT16U reading, float max_volt, INT16U max_count, INT16U offset, float* v) {
    PT_AIScale r{reading, max_volt, max_count, offset, v};
    return call(6, &r);
  }
};

TEST_F(KalvorAi, ScalesAllSixteenBitsAndIgnoresMaxCount) {
  struct Case {
    INT16U reading;
    float max_volt;
    INT16U max_count;
    INT16U offset;
    float volts;
  };
  // Volts are (reading - offset) * max_volt / (65536 - offset). 0xFFFF with offset 32768 and 5 V
  // gives 32767 * 5 / 32768 = 4.99985, and 0x8000 with offset 0 and 1.25 V gives 0.625. The
  // max_count column varies freely because the result must not depend on it.
  const Case cases[] = {
      {0x8000, 5.0f, 4095, 32768, 0.0f},     {0xFFFF, 5.0f, 4095, 32768, 4.99985f},
      {0x0000, 10.0f, 0, 32768, -10.0f},     {0xFFFF, 10.0f, 65535, 0, 9.99985f},
      {0x8000, 1.25f, 1, 0, 0.625f},
  };
  for (const Case& c : cases) {
    // A start value outside the ranges in the table shows a result that was never stored.
    float v = 99;
    EXPECT_EQ(scale(c.reading, c.max_volt, c.max_count, c.offset, &v), 0);
    EXPECT_NEAR(v, c.volts, 2e-5) << c.reading;
  }
  float v = 0;
  EXPECT_EQ(scale(1, 5.0f, 0, 0, nullptr), 59);
  EXPECT_EQ(call_null(6), 10);
  (void)v;
}

TEST_F(KalvorAi, ConfigAcceptsTheKalvorCodesOnly) {
  const INT16U good[] = {0, 1, 2, 3, 4, 16, 17, 18, 19};
  for (INT16U g : good) EXPECT_EQ(ai_config(3, g), 0) << g;
  const INT16U bad[] = {5, 7, 15, 20, 31};
  for (INT16U g : bad) EXPECT_EQ(ai_config(3, g), 8) << g;
  EXPECT_EQ(ai_config(16, 0), 7);
  // the range byte: code AND 7, 0x10 unipolar, 0x20 differential
  ASSERT_EQ(sd_mask(0x000C), 0);
  lumsim::clear_logs();
  // Code 17 gives 1 from the low bits plus 0x10, and the mask set above pairs channels 2 and 3,
  // which adds 0x20: 0x31. The second write to register 5 is 3, so the final window spans both
  // inputs of the pair.
  ASSERT_EQ(ai_config(2, 17), 0);
  EXPECT_EQ(writes({4, 5, 2, 8, 9}), (std::vector<Write>{{4, 2}, {5, 2}, {2, 0x31}, {4, 2}, {5, 3}, {8, 0}, {9, 0}}));
}

TEST_F(KalvorAi, VoltageInReadsTheSixteenBitSample) {
  kal().adc().set_voltage(0, 2.5);
  ASSERT_EQ(ai_config(0, 0), 0);
  float v = 0;
  ASSERT_EQ(volts_in(0, 0, &v), 0);
  EXPECT_NEAR(v, 2.5f, 2e-4);
  ASSERT_EQ(ai_config(0, 16), 0);
  ASSERT_EQ(volts_in(0, 16, &v), 0);
  EXPECT_NEAR(v, 2.5f, 2e-4);
}

TEST_F(KalvorAi, SoftwareConversionTimesOutAfter2048StatusReads) {
  ASSERT_EQ(ai_config(0, 0), 0);
  // The slowest conversion that still succeeds, which pins the limit from below. The next setting
  // never completes and pins it from above.
  kal().adc().set_latency(2048);
  INT16U r = 0;
  EXPECT_EQ(binary_in(&r), 0);
  kal().adc().set_latency(UINT_MAX);
  lumsim::clear_logs();
  EXPECT_EQ(binary_in(&r), 70);
  // The last permitted read is the 2049th, one after a latency of 2048.
  EXPECT_EQ(reads(7), 2049u);
}

// no trigger: the scan is programmed again with each channel's own code
TEST_F(KalvorAi, ExternalTriggerTimeOutReprogramsTheScansOwnCodes) {
  ASSERT_EQ(mai_config(2, {0, 16, 1}), 0);
  kal().adc().set_external_reads(UINT_MAX);
  lumsim::clear_logs();
  INT16U r = 0;
  EXPECT_EQ(binary_in(&r, 1), 70);
  // The wait for an external trigger has its own limit, 1000 status reads, and does not share the
  // one of the software conversion.
  EXPECT_EQ(reads(7), 1000u);
  // Each channel is selected alone to receive its range byte: 0x00 for channel 2, 0x10 for 3, 0x01
  // for 4. Then the window is set to 2 through 4 and registers 8 and 9 are written last.
  EXPECT_EQ(writes({4, 5, 2, 8, 9}), (std::vector<Write>{{4, 2}, {5, 2}, {2, 0x00}, {4, 3}, {5, 3}, {2, 0x10},
                                                        {4, 4}, {5, 4}, {2, 0x01}, {4, 2}, {5, 4}, {8, 0}, {9, 0}}));
  // a trigger that comes in time
  kal().adc().set_external_reads(10);
  // Works without another configuration call, so the time-out left the scan usable.
  EXPECT_EQ(binary_in(&r, 1), 0);
}

TEST_F(KalvorAi, TCMuxReadAnswersByBoard) {
  auto tc = plug->sym<INT32S (*)(PTR_T, PT_TCMuxRead*)>("DLL_TCMuxRead");
  ASSERT_NE(tc, nullptr);
  // The record is all zero, its pointer included, and this board still answers 0.
  PT_TCMuxRead r{};
  EXPECT_EQ(tc(handle, &r), 0);
  EXPECT_EQ(tc(handle, nullptr), 10);
}

}  // namespace
}  // namespace kalvor

// Outputs of drv_kalvor: ranges, volts to codes, the control word and the synchronous update.
#include <cmath>
#include <limits>

#include "kalvor.h"
#include "kalvor_ao.h"

namespace kalvor {
namespace {

using lum::taviro::KalAoCode;

TEST(KalvorAoCode, TruncatesAndClampsToTheRange) {
  struct Case {
    float value, max, min;
    INT16U code;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The code is the share of the span times 65535, cut to a whole number: 5 V of 10 V gives
  // 32767.5 and so 32767. At 10.5 V the product is 68811, which would wrap to 3275 in 16 bits, so
  // clamping has to come first. An empty span and a NaN both give 0. In the reversed range (5 -
  // 10) / (0 - 10) is again one half.
  const Case cases[] = {
      {5.0f, 10.0f, 0.0f, 32767}, {10.0f, 10.0f, 0.0f, 65535}, {0.0f, 10.0f, 0.0f, 0},
      {0.0f, 5.0f, -5.0f, 32767}, {-5.0f, 5.0f, -5.0f, 0},    {10.5f, 10.0f, 0.0f, 65535},  // clamped, not 3275
      {-0.5f, 10.0f, 0.0f, 0},    {3.0f, 0.0f, 0.0f, 0},      {nan, 10.0f, 0.0f, 0},
      {1e30f, 10.0f, 0.0f, 65535}, {5.0f, 0.0f, 10.0f, 32767},  // a range given the other way round
  };
  for (const Case& c : cases) EXPECT_EQ(KalAoCode(c.value, c.max, c.min), c.code) << c.value << " on " << c.min << ".." << c.max;
}

class KalvorAo : public KalvorTest {
 protected:
  void SetUp() override {
    KalvorTest::SetUp();
    open();
  }
  // Goes through the property because its record has an output type field, which the ao_config
  // helper does not offer.
  INT32S set_range(INT16U chan, INT16U type, INT16U src, float max, float min) {
    AORANGESET r{4, src, type, chan, max, min};
    return set_prop(PROP_AO_CHAN_RANGE, &r, sizeof r);
  }
  uint16_t ctrl() const { return kal().ao_control(); }
};

TEST_F(KalvorAo, ControlWordBitsPerChannel) {
  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);
  ASSERT_EQ(ao_volts(0, 5.0f), 0);
  // Bit 0 selects the 10 V reference and bit 1 a unipolar range, so 0-10 V sets both. Channel 1
  // uses the same layout eight bits higher, which is why its 0-9.99 V range below adds 0x0200 and
  // not 0x0300. An external reference sets bit 2 in place of bit 0: 0x0204 at the end.
  EXPECT_EQ(ctrl(), 0x0003);
  EXPECT_EQ(kal().ao_code(0), 32767);
  ASSERT_EQ(ao_config(1, 0, 5.0f, -5.0f), 0);
  ASSERT_EQ(ao_volts(1, 0.0f), 0);
  EXPECT_EQ(ctrl(), 0x0003);  // channel 1: bits 8 and 9 clear; channel 0 kept
  EXPECT_EQ(kal().ao_code(1), 32767);
  ASSERT_EQ(ao_config(1, 0, 9.99f, 0.0f), 0);  // not exactly 10 V: the 5 V reference
  ASSERT_EQ(ao_binary(1, 100), 0);
  EXPECT_EQ(ctrl(), 0x0203);
  ASSERT_EQ(ao_config(0, 1, 10.0f, -10.0f), 0);  // external reference
  ASSERT_EQ(ao_binary(0, 1), 0);
  EXPECT_EQ(ctrl(), 0x0204);
  // The channel's data register is written last, after the control word, so the code goes out
  // under the new range.
  EXPECT_EQ(writes({0x0E, 0x0A, 0x0C}).back(), (Write{0x0A, 1}));
}

TEST_F(KalvorAo, SynchronousUpdateSetsAndClearsItsBits) {
  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);
  // FID 90 takes the flag itself as its argument, 1 for on and 0 for off. Other values such as 2
  // are refused.
  ASSERT_EQ(call(90, static_cast<PTR_T>(1)), 0);
  ASSERT_EQ(ao_binary(0, 1234), 0);
  // Bits 3 and 11, one for each channel. Both are set although only channel 0 is written.
  EXPECT_EQ(ctrl() & 0x0808, 0x0808);
  EXPECT_EQ(kal().ao_code(0), 0);  // held until the strobe
  ASSERT_EQ(call_null(91), 0);
  EXPECT_EQ(kal().ao_code(0), 1234);
  EXPECT_EQ(kal().strobes(), 1u);
  ASSERT_EQ(call(90, static_cast<PTR_T>(0)), 0);
  ASSERT_EQ(ao_binary(0, 99), 0);
  EXPECT_EQ(ctrl() & 0x0808, 0);
  EXPECT_EQ(kal().ao_code(0), 99);  // at once again
  EXPECT_EQ(call(90, static_cast<PTR_T>(2)), 10);
}

TEST_F(KalvorAo, RangeChecksKeepThePreviousRange) {
  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);
  EXPECT_EQ(ao_config(0, 0, 12.0f, 0.0f), 32);
  EXPECT_EQ(ao_config(0, 0, 5.0f, -10.5f), 32);
  // A NaN fails each ordered comparison, so a test for "too large" or "too small" alone would let
  // it through.
  EXPECT_EQ(ao_config(0, 0, std::nanf(""), 0.0f), 32);
  EXPECT_EQ(ao_config(0, 2, 5.0f, 0.0f), 10);
  EXPECT_EQ(ao_config(2, 0, 5.0f, 0.0f), 7);
  INT16U code = 0;
  ASSERT_EQ(ao_scale(0, 10.0f, &code), 0);
  EXPECT_EQ(code, 65535);  // still 0-10 V
  EXPECT_EQ(set_range(0, 2, 0, 5.0f, 0.0f), 10);
}

TEST_F(KalvorAo, ValuesOutsideTheRangeAndUnconfiguredChannels) {
  // Starts at a non-zero value so that the 0 below must have been stored by the call.
  INT16U code = 7;
  EXPECT_EQ(ao_scale(1, 3.0f, &code), 0);
  EXPECT_EQ(code, 0);  // no range yet
  // An unconfigured channel behaves as a range from 0 to 0: exactly 0 V is accepted and 0.1 V is
  // out of range.
  EXPECT_EQ(ao_volts(1, 0.0f), 0);
  EXPECT_EQ(ao_volts(1, 0.1f), 32);
  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);
  EXPECT_EQ(ao_volts(0, 10.5f), 32);
  EXPECT_EQ(ao_volts(0, std::nanf("")), 32);
  // The same 10.5 V that the output call refuses is clamped here to the top code. Scaling reports
  // no range error, so a caller who scales first and then writes the code gets the limit of the
  // range.
  EXPECT_EQ(ao_scale(0, 10.5f, &code), 0);
  EXPECT_EQ(code, 65535);
  EXPECT_EQ(ao_scale(0, 1.0f, nullptr), 59);
  EXPECT_EQ(call_null(17), 10);
}

// output type 1 can be stored through property 17, but the board drives voltages only
TEST_F(KalvorAo, OutputTypeOneHasNoCodeAndWritesNothing) {
  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);
  ASSERT_EQ(set_range(0, 1, 0, 10.0f, 0.0f), 0);
  lumsim::clear_logs();
  INT16U code = 4242;
  // The refusal comes before the result is stored, so the caller's 4242 survives. The output call
  // below likewise stops before the control word and the data registers.
  EXPECT_EQ(ao_scale(0, 5.0f, &code), 10);
  EXPECT_EQ(code, 4242);
  EXPECT_EQ(ao_volts(0, 5.0f), 10);
  EXPECT_TRUE(writes({0x0A, 0x0C, 0x0E}).empty());
  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);  // a configuration makes it a voltage output again
  EXPECT_EQ(ao_volts(0, 5.0f), 0);
}

TEST_F(KalvorAo, OtherTypesAreRefused) {
  // SetUp has already opened the board as its own type, so it is closed and the simulator reset
  // before it is opened again under another type.
  close_board();
  lumsim::reset();
  open(0xC341);
  EXPECT_EQ(ao_config(0, 0, 10.0f, 0.0f), 24);
  EXPECT_EQ(ao_binary(0, 1), 24);
  EXPECT_EQ(ao_volts(0, 0.0f), 24);
  INT16U code = 0;
  // Scaling touches no output, yet it is refused by type like the calls that write.
  EXPECT_EQ(ao_scale(0, 0.0f, &code), 24);
  EXPECT_EQ(call(90, static_cast<PTR_T>(1)), 24);
  EXPECT_EQ(call_null(91), 24);
}

}  // namespace
}  // namespace kalvor

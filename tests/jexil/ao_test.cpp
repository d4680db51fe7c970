// drv_jexil analog output: one 16-bit channel with four internal ranges or an external
// reference, the range code in the reference control byte, refusal instead of clamping.
#include <limits>
#include <vector>

#include "jexil.h"

namespace {

using jexil::JexilTest;
using jexil::Write;

// Comparisons with NaN are false, so a range check written only as "too low or too high" would let
// it through; the NaN rows below expect a refusal.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kRef = 14, kData = 10;

using JexilAo = JexilTest;

// ------------------------------------------------------------------ ranges and the reference byte

struct RangeCase {
  const char* name;
  INT16U chan;
  INT16U ref;
  float max, min;
  INT32S rc;
  uint32_t ref_byte;  // written before the next output (when accepted)
};

// External limits are compared in whole volts, so 5.7 and -5.2 both count as 5 and pass, while 5
// and -3 do not. The 10 V bound applies to the unrounded value: 10.5 is refused although its whole
// part is 10. Rows with a nonzero rc leave ref_byte unused.
const RangeCase kRanges[] = {
    {"internal_0_5", 0, 0, 5.0f, 0.0f, 0, 0x02},
    {"internal_0_10", 0, 0, 10.0f, 0.0f, 0, 0x03},
    {"internal_pm5", 0, 0, 5.0f, -5.0f, 0, 0x00},
    {"internal_pm10", 0, 0, 10.0f, -10.0f, 0, 0x01},
    {"internal_10_minus5", 0, 0, 10.0f, -5.0f, 0, 0x00},  // accepted; no range code of its own
    {"internal_5_minus10", 0, 0, 5.0f, -10.0f, 0, 0x00},
    {"internal_0_7", 0, 0, 7.0f, 0.0f, 32, 0},
    {"internal_1_10", 0, 0, 10.0f, 1.0f, 32, 0},
    {"internal_nan", 0, 0, kNaN, 0.0f, 32, 0},
    {"external_0_minus10", 0, 1, 0.0f, -10.0f, 0, 0x04},
    {"external_0_10", 0, 1, 10.0f, 0.0f, 0, 0x07},
    {"external_equal_whole_volts", 0, 1, 5.7f, -5.2f, 0, 0x04},
    {"external_symmetric", 0, 1, 5.0f, -5.0f, 0, 0x04},
    {"external_unequal", 0, 1, 5.0f, -3.0f, 32, 0},
    {"external_reversed", 0, 1, -5.0f, 5.0f, 32, 0},
    {"external_above_10", 0, 1, 10.5f, -10.5f, 32, 0},
    {"external_nan", 0, 1, 5.0f, kNaN, 32, 0},
    {"reference_2", 0, 2, 10.0f, 0.0f, 10, 0},
    {"channel_1", 1, 0, 10.0f, 0.0f, 7, 0},
};

class AoRange : public JexilAo, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(AoRange, AcceptedRangeShowsInTheNextOutput) {
  const RangeCase& c = GetParam();
  open();
  ASSERT_EQ(ao_config(c.chan, c.ref, c.max, c.min), c.rc);
  EXPECT_FALSE(any_write());  // a range setting alone writes nothing
  if (c.rc != 0) return;
  ASSERT_EQ(ao_binary(0, 0x1234), 0);
  // The order matters as well as the values: the reference byte goes out before the data, so the
  // new code is never output under the previous range.
  EXPECT_EQ(writes({kRef, kData}), (std::vector<Write>{{kRef, c.ref_byte}, {kData, 0x1234}}));
}

INSTANTIATE_TEST_SUITE_P(Jexil, AoRange, ::testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JexilAo, ConfigOnAnotherTypeReturns24) {
  // The arguments of the first call are valid for a Jexil, so only the board type can cause its
  // refusal.
  open(BOARD_TAVIRO);
  EXPECT_EQ(ao_config(0, 0, 10.0f, 0.0f), ERR_BOARD_NOT_SUPPORTED);
  EXPECT_EQ(ao_config(0, 2, 10.0f, 0.0f), ERR_INVALID_PARAM);  // the reference is checked first
}

// ------------------------------------------------------------------ volts to codes

struct VoltCase {
  const char* name;
  float max, min;
  float value;
  INT32S rc;
  INT16U code;
};

// The code is (value - min) / (max - min) * 65536, truncated. 0.0003 V on 0 to 10 V gives 1.97 and
// so 1, and the full 10 V gives 65536, which is capped at 0xFFFF. The cap serves only the top of
// the range; values outside it return 32.
const VoltCase kVolts[] = {
    {"mid_0_10", 10.0f, 0.0f, 5.0f, 0, 0x8000},
    {"top_0_10_capped", 10.0f, 0.0f, 10.0f, 0, 0xFFFF},
    {"bottom_0_10", 10.0f, 0.0f, 0.0f, 0, 0},
    {"truncated", 10.0f, 0.0f, 0.0003f, 0, 1},
    {"zero_pm10", 10.0f, -10.0f, 0.0f, 0, 0x8000},
    {"bottom_pm5", 5.0f, -5.0f, -5.0f, 0, 0},
    {"quarter_0_5", 5.0f, 0.0f, 1.25f, 0, 0x4000},
    {"above_range", 10.0f, 0.0f, 10.5f, 32, 0},
    {"below_range", 10.0f, 0.0f, -0.1f, 32, 0},
    {"nan", 10.0f, 0.0f, kNaN, 32, 0},
};

class AoVolts : public JexilAo, public ::testing::WithParamInterface<VoltCase> {};

TEST_P(AoVolts, VoltageOutWritesTheCodeOrRefusesWithoutClamping) {
  const VoltCase& c = GetParam();
  open();
  ASSERT_EQ(ao_config(0, 0, c.max, c.min), 0);
  EXPECT_EQ(ao_volts(0, c.value), c.rc);
  if (c.rc != 0) {
    // A refusal must leave the output as it was, so not even the reference byte may be written.
    EXPECT_FALSE(any_write());
    return;
  }
  EXPECT_EQ(model().ao_code(0), c.code);
  EXPECT_EQ(writes({kData}), (std::vector<Write>{{kData, c.code}}));
}

TEST_P(AoVolts, ScaleGivesTheSameCodeWithoutOutput) {
  const VoltCase& c = GetParam();
  open();
  ASSERT_EQ(ao_config(0, 0, c.max, c.min), 0);
  // A recognisable filler that matches no expected code, so the check below can tell whether a
  // refused conversion left the caller's variable untouched.
  INT16U code = 0xBEEF;
  EXPECT_EQ(ao_scale(0, c.value, &code), c.rc);
  EXPECT_EQ(code, c.rc == 0 ? c.code : 0xBEEF);
  EXPECT_FALSE(any_write());
}

INSTANTIATE_TEST_SUITE_P(Jexil, AoVolts, ::testing::ValuesIn(kVolts),
                         [](const auto& info) { return std::string(info.param.name); });

// The scaling uses the configured limits, a 15 V span: (2.5 + 5) / 15 * 65536 = 32768, or 0x8000.
// The reference byte is the 0x00 that the +-5 V range also uses.
TEST_F(JexilAo, ConfigTenMinusFiveThenOutputWritesReferenceByteZero) {
  open();
  ASSERT_EQ(ao_config(0, 0, 10.0f, -5.0f), 0);
  ASSERT_EQ(ao_volts(0, 2.5f), 0);
  EXPECT_EQ(writes({kRef, kData}), (std::vector<Write>{{kRef, 0x00}, {kData, 0x8000}}));
}

TEST_F(JexilAo, EveryBinaryCodeIsWrittenWhole) {
  open();
  // A 12-bit mask would turn 0xFFFF into 0x0FFF and 0x1000 into 0, so these codes show that all 16
  // bits get through.
  for (INT16U code : {INT16U(0xFFFF), INT16U(0x1000), INT16U(0)}) {
    lumsim::clear_logs();
    ASSERT_EQ(ao_binary(0, code), 0);
    EXPECT_EQ(model().ao_code(0), code);
  }
}

TEST_F(JexilAo, ChannelOneIsRefusedBeforeAnyWrite) {
  open();
  // With a valid range set on channel 0, the refusals below can come only from the channel number.
  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);
  INT16U code = 0;
  EXPECT_EQ(ao_binary(1, 0x100), ERR_INVALID_CHANNEL);
  EXPECT_EQ(ao_volts(1, 1.0f), ERR_INVALID_CHANNEL);
  EXPECT_EQ(ao_scale(1, 1.0f, &code), ERR_INVALID_CHANNEL);
  EXPECT_FALSE(any_write());
}

TEST_F(JexilAo, OutputFollowsTheConfiguredRange) {
  open();
  ASSERT_EQ(ao_config(0, 0, 10.0f, -10.0f), 0);
  ASSERT_EQ(ao_volts(0, -7.5f), 0);
  // Allows one code of the 20 V span, about 0.0003 V. The code here is 2.5 / 20 * 65536 = 8192,
  // read back by the model through the range that was written.
  EXPECT_NEAR(model().ao_volts(0), -7.5, 20.0 / 65536);
}

}  // namespace

// Analog output of drv_taviro (FIDs 14 to 17) on the simulated boards: range settings, volts
// to codes, the reference-control byte written before every data word, and the variants
// without outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "lum_test.h"
#include "taviro_model.h"

namespace {

// Drives the analog outputs through range setting, scaling, voltage and binary output, and checks
// return codes, converter codes and the register writes in order. A range set by ao_config is kept
// per channel and reaches the board only with a later output, which writes one reference byte for
// both channels and then the channel's data word. Table tests cover ranges, scaling and variants;
// the single tests follow sequences where an earlier range or the other channel matters.
constexpr uint32_t kUnknownType = 0x1234;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kRef = 14, kData0 = 10, kData1 = 12;

// Width is part of the comparison because the reference goes out as one byte and the data as a
// 16-bit word; a wrong width must fail.
struct Access {
  uint32_t off;
  uint32_t width;
  uint32_t val;
  bool operator==(const Access& o) const { return off == o.off && width == o.width && val == o.val; }
};
std::ostream& operator<<(std::ostream& os, const Access& a) {
  char b[40];
  std::snprintf(b, sizeof b, "[%u]w%u=0x%X", a.off, a.width, a.val);
  return os << b;
}

class TavAo : public lumtest::BoardTest {
 protected:
  void open(uint32_t type = BOARD_TAVIRO) { open_typed("drv_taviro", "taviro", type); }
  lumsim::TaviroModel& model() const { return model_as<lumsim::TaviroModel>(); }
  // every register write, in order
  std::vector<Access> writes() const {
    std::vector<Access> out;
    for (const auto& a : lumsim::reg_log(node))
      if (a.write) out.push_back({a.offset, a.width, a.value});
    return out;
  }

};

// ------------------------------------------------------------------ range settings

struct RangeCase {
  const char* name;
  INT16U chan;
  INT16U ref;
  float max, min;
  INT32S rc;
};

// With reference 0 the accepted rows are 0 to 5 V and 0 to 10 V. With reference 1 one end is 0 and
// the other at most 10 V away, so 0 to 2.5 and -10 to 0 pass, while -5 to 5, 0 to 0 and a maximum
// below the minimum fail.
const RangeCase kRanges[] = {
    {"internal_0_10", 0, 0, 10.0f, 0.0f, 0},
    {"internal_0_5_ch1", 1, 0, 5.0f, 0.0f, 0},
    {"internal_bipolar", 0, 0, 10.0f, -10.0f, 32},
    {"internal_0_7", 0, 0, 7.0f, 0.0f, 32},
    {"internal_1_10", 0, 0, 10.0f, 1.0f, 32},
    {"internal_nan", 0, 0, kNaN, 0.0f, 32},
    {"external_0_minus10", 0, 1, 0.0f, -10.0f, 0},
    {"external_0_10", 1, 1, 10.0f, 0.0f, 0},
    {"external_0_2_5", 0, 1, 2.5f, 0.0f, 0},
    {"external_symmetric", 0, 1, 5.0f, -5.0f, 32},
    {"external_empty", 0, 1, 0.0f, 0.0f, 32},
    {"external_reversed", 0, 1, 0.0f, 5.0f, 32},
    {"external_above_10", 0, 1, 10.5f, 0.0f, 32},
    {"external_below_minus10", 0, 1, 0.0f, -10.5f, 32},
    {"external_nan", 0, 1, 0.0f, kNaN, 32},
    {"reference_2", 0, 2, 10.0f, 0.0f, 10},
    {"channel_2", 2, 0, 10.0f, 0.0f, 7},
};

class AoRange : public TavAo, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(AoRange, AcceptedOrRefusedWithoutTouchingTheBoard) {
  const RangeCase& c = GetParam();
  open();
  EXPECT_EQ(ao_config(c.chan, c.ref, c.max, c.min), c.rc);
  EXPECT_TRUE(writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Taviro, AoRange, ::testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TavAo, RefusedRangeKeepsThePreviousOne) {
  open();
  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);
  ASSERT_EQ(ao_config(0, 0, 10.0f, -10.0f), 32);
  ASSERT_EQ(ao_config(0, 1, 5.0f, -5.0f), 32);
  INT16U code = 0;
  // 5 V on the kept 0 to 10 V range is 2048; on -10 to 10 V it would be 3072, so a refused range
  // that was stored would show.
  ASSERT_EQ(ao_scale(0, 5.0f, &code), 0);
  EXPECT_EQ(code, 2048);
}

// ------------------------------------------------------------------ volts to codes (no output)

struct ScaleCase {
  const char* name;
  INT16U ref;
  float max, min;
  float value;
  INT32S rc;
  // Refused rows expect 0xBEEF, the value the test presets, so nothing may be stored then.
  INT16U code;
};

// The code is the position in the range times 4096: 2.5 V of 5 V gives 2048, and 0.0049 V of 10 V
// gives 2.007, hence 2. The top end would give 4096 and is capped at 4095 to fit 12 bits.
const ScaleCase kScales[] = {
    {"mid_0_10", 0, 10.0f, 0.0f, 5.0f, 0, 2048},
    {"top_0_10_capped", 0, 10.0f, 0.0f, 10.0f, 0, 4095},
    {"bottom_0_10", 0, 10.0f, 0.0f, 0.0f, 0, 0},
    {"truncated", 0, 10.0f, 0.0f, 0.0049f, 0, 2},
    {"mid_0_5", 0, 5.0f, 0.0f, 2.5f, 0, 2048},
    {"external_negative", 1, 0.0f, -10.0f, -5.0f, 0, 2048},
    {"above_range", 0, 10.0f, 0.0f, 12.0f, 32, 0xBEEF},
    {"below_range", 0, 10.0f, 0.0f, -0.1f, 32, 0xBEEF},
    {"nan", 0, 10.0f, 0.0f, kNaN, 32, 0xBEEF},
    {"infinity", 0, 10.0f, 0.0f, std::numeric_limits<float>::infinity(), 32, 0xBEEF},
};

class AoScale : public TavAo, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(AoScale, CodeOrRefusal) {
  const ScaleCase& c = GetParam();
  open();
  ASSERT_EQ(ao_config(0, c.ref, c.max, c.min), 0);
  INT16U code = 0xBEEF;
  EXPECT_EQ(ao_scale(0, c.value, &code), c.rc);
  EXPECT_EQ(code, c.code);
  EXPECT_TRUE(writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Taviro, AoScale, ::testing::ValuesIn(kScales),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ output

TEST_F(TavAo, VoltageOutWritesReferenceByteThenDataWord) {
  open();
  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);
  ASSERT_EQ(ao_config(1, 0, 5.0f, 0.0f), 0);
  ASSERT_EQ(ao_volts(0, 5.0f), 0);
  ASSERT_EQ(ao_volts(1, 2.5f), 0);
  // Bit 0 of the reference byte marks channel 0 at 10 V; channel 1 at 5 V adds nothing. The byte
  // is repeated before the second data word though its value has not changed.
  EXPECT_EQ(writes(), (std::vector<Access>{{kRef, 1, 0x01}, {kData0, 2, 2048}, {kRef, 1, 0x01}, {kData1, 2, 2048}}));
  EXPECT_EQ(model().ao_reference(), 0x01);
  EXPECT_EQ(model().ao_code(0), 2048);
  EXPECT_EQ(model().ao_code(1), 2048);
  EXPECT_NEAR(model().ao_volts(0), 5.0, 10.0 / 4096);
  EXPECT_NEAR(model().ao_volts(1), 2.5, 5.0 / 4096);
}

TEST_F(TavAo, VoltageOutClampsToTheRange) {
  open();
  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);
  // Output pulls 12 V down to the top of the range and -1 V up to the bottom, where ao_scale
  // refuses such values with 32.
  ASSERT_EQ(ao_volts(0, 12.0f), 0);
  EXPECT_EQ(model().ao_code(0), 4095);
  ASSERT_EQ(ao_volts(0, -1.0f), 0);
  EXPECT_EQ(model().ao_code(0), 0);
  ASSERT_EQ(ao_volts(0, 10.0f), 0);
  EXPECT_EQ(model().ao_code(0), 4095);
}

TEST_F(TavAo, VoltageOutRefusesNaNAndWritesNothing) {
  open();
  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);
  // NaN compares false with both limits, so clamping alone cannot catch it; it has to be refused
  // before a register is written.
  EXPECT_EQ(ao_volts(0, kNaN), 32);
  EXPECT_TRUE(writes().empty());
}

TEST_F(TavAo, ExternalReferenceSetsItsBitAndScalesOverNegativeRange) {
  open();
  ASSERT_EQ(ao_config(0, 1, 0.0f, -10.0f), 0);
  model().set_external_reference(-10.0);
  ASSERT_EQ(ao_volts(0, -5.0f), 0);
  EXPECT_EQ(writes(), (std::vector<Access>{{kRef, 1, 0x02}, {kData0, 2, 2048}}));
  EXPECT_EQ(model().ao_code(0), 2048);

  // channel 1 external 0 to 10 V adds bits 2 and 3
  ASSERT_EQ(ao_config(1, 1, 10.0f, 0.0f), 0);
  lumsim::clear_logs();
  ASSERT_EQ(ao_volts(1, 1.0f), 0);
  // The 0x02 of channel 0 stays in the byte although this output is for channel 1: 0x02 + 0x04 +
  // 0x08 = 0x0E.
  EXPECT_EQ(writes().front(), (Access{kRef, 1, 0x0E}));
}

TEST_F(TavAo, RangeChangeTakesEffectWithTheNextOutputOfEitherChannel) {
  open();
  ASSERT_EQ(ao_config(0, 0, 5.0f, 0.0f), 0);
  ASSERT_EQ(ao_config(1, 0, 5.0f, 0.0f), 0);
  ASSERT_EQ(ao_volts(0, 1.0f), 0);
  EXPECT_EQ(model().ao_reference(), 0x00);
  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);
  ASSERT_EQ(ao_config(1, 0, 10.0f, 0.0f), 0);
  EXPECT_EQ(model().ao_reference(), 0x00);  // configuring writes nothing
  lumsim::clear_logs();
  ASSERT_EQ(ao_binary(1, 100), 0);
  // 0x05 carries bit 0 for channel 0 and bit 2 for channel 1: an output on one channel sends the
  // settings of both.
  EXPECT_EQ(writes(), (std::vector<Access>{{kRef, 1, 0x05}, {kData1, 2, 100}}));
}

TEST_F(TavAo, BinaryOutLimitsAndChannel) {
  open();
  EXPECT_EQ(ao_binary(0, 4096), 10);
  EXPECT_EQ(ao_binary(2, 1), 7);
  EXPECT_TRUE(writes().empty());
  ASSERT_EQ(ao_binary(0, 4095), 0);
  EXPECT_EQ(writes(), (std::vector<Access>{{kRef, 1, 0x00}, {kData0, 2, 4095}}));
  EXPECT_EQ(model().ao_code(0), 4095);
}

TEST_F(TavAo, FreshHandleOutputsCodeZeroAndScalesOnlyZero) {
  open();
  // No range has been set yet, so it acts as 0 to 0 V: 5 V clamps to code 0, scaling 0 V answers
  // 0, and scaling 1 V is out of range.
  ASSERT_EQ(ao_volts(0, 5.0f), 0);
  EXPECT_EQ(writes(), (std::vector<Access>{{kRef, 1, 0x00}, {kData0, 2, 0}}));
  INT16U code = 0xBEEF;
  EXPECT_EQ(ao_scale(1, 0.0f, &code), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ao_scale(1, 1.0f, &code), 32);
}

TEST_F(TavAo, CheckOrderOnBoardsWithOutputs) {
  open();
  INT16U code = 0;
  EXPECT_EQ(call_null(14), 10);
  EXPECT_EQ(call_null(15), 10);
  EXPECT_EQ(call_null(16), 10);
  EXPECT_EQ(call_null(17), 10);
  EXPECT_EQ(ao_scale(0, 0.0f, nullptr), 59);
  EXPECT_EQ(ao_scale(2, 0.0f, &code), 7);
  EXPECT_EQ(ao_volts(2, 0.0f), 7);
  EXPECT_TRUE(writes().empty());
}

// ------------------------------------------------------------------ variants

struct VariantCase {
  const char* name;
  uint32_t type;
  INT32S rc;  // answer of every output operation with a valid record
};

// 27 is the answer of a known board without outputs, 24 that of a type outside the known variants.
const VariantCase kVariants[] = {
    {"TaviroHG", BOARD_TAVIRO_HG, 0}, {"Belvane", BOARD_BELVANE, 0},
    {"TaviroL", BOARD_TAVIRO_L, 27},  {"TaviroHGL", BOARD_TAVIRO_HGL, 27},
    {"BelvaneL", BOARD_BELVANE_L, 27}, {"Corvix", BOARD_CORVIX, 27},
    {"CorvixB", BOARD_CORVIX_B, 27},  {"Unknown", kUnknownType, 24},
};

class AoVariant : public TavAo, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(AoVariant, OutputsOnlyWhereTheBoardHasThem) {
  const VariantCase& c = GetParam();
  open(c.type);
  INT16U code = 0;
  EXPECT_EQ(ao_config(0, 0, 10.0f, 0.0f), c.rc);
  EXPECT_EQ(ao_binary(0, 1), c.rc);
  EXPECT_EQ(ao_volts(0, 0.0f), c.rc);
  EXPECT_EQ(ao_scale(0, 0.0f, &code), c.rc);
  // DLL_AOScale answers for the board before it looks at the record; the others after
  EXPECT_EQ(call_null(17), c.rc == 0 ? 10 : c.rc);
  EXPECT_EQ(call_null(14), 10);
  EXPECT_EQ(call_null(15), 10);
  EXPECT_EQ(call_null(16), 10);
  // On boards with outputs ao_binary and ao_volts have written by now, so an empty log is expected
  // only after refusals.
  if (c.rc != 0) {
    EXPECT_TRUE(writes().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Taviro, AoVariant, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// DLL_AIScale (FID 6): raw code to volts with the 12-bit converter's full scale.
#include <cmath>

#include "tavai.h"

namespace tavai {
namespace {

// Scales raw converter codes to volts and checks both the results and the refusals. The table test
// opens a board for each row, presets the output to 123 and expects it unchanged when the call
// fails; it also requires an empty register log, as scaling is arithmetic only. Two further tests
// cover a null record, a null output pointer and a type outside the variant list.
struct ScaleCase {
  const char* name;
  INT16U reading;
  FP32 max_volt;
  INT16U max_count;
  INT16U offset;
  INT32S rc;
  double volts;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

// Volts are the low 12 bits less the offset, divided by 4096 less the offset, times max_volt: 2047
// / 2048 * 5 = 4.99756. An offset of 4096 would make the divisor zero and is refused.
const ScaleCase kScales[] = {
    {"mid_scale_is_zero", 0x0800, 5.0f, 4096, 2048, 0, 0.0},
    {"top_code", 0x0FFF, 5.0f, 4096, 2048, 0, 4.99756},
    {"bottom_code", 0x0000, 5.0f, 4096, 2048, 0, -5.0},
    {"bits_above_the_sample_ignored", 0xF800, 5.0f, 4096, 2048, 0, 0.0},
    {"unipolar_top", 4095, 10.0f, 4096, 0, 0, 9.99756},
    {"max_count_ignored_1", 4095, 10.0f, 1, 0, 0, 9.99756},
    {"max_count_ignored_ffff", 4095, 10.0f, 0xFFFF, 0, 0, 9.99756},
    {"offset_at_full_scale", 100, 10.0f, 4096, 4096, ERR_INVALID_SCALE, 0.0},
};

class AIScaleTable : public TavAi, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(AIScaleTable, Scales) {
  const ScaleCase& c = GetParam();
  open(BOARD_TAVIRO);
  FP32 v = 123.0f;
  PT_AIScale r{c.reading, c.max_volt, c.max_count, c.offset, &v};
  ASSERT_EQ(call(6, &r), c.rc);
  if (c.rc == 0)
    EXPECT_NEAR(v, c.volts, 5e-6);
  else
    EXPECT_EQ(v, 123.0f);  // nothing stored on refusal
  EXPECT_TRUE(lumsim::reg_log(node).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, AIScaleTable, ::testing::ValuesIn(kScales),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TavAi, AIScaleRecordChecks) {
  open(BOARD_TAVIRO);
  PT_AIScale r{0, 5.0f, 4096, 2048, nullptr};
  EXPECT_EQ(call_null(6), ERR_INVALID_PARAM);
  EXPECT_EQ(call(6, &r), ERR_NULL_POINTER);
}

TEST_F(TavAi, AIScaleOfAnUnknownType) {
  open(kUnknownType);
  FP32 v;
  PT_AIScale r{0, 5.0f, 4096, 2048, &v};
  EXPECT_EQ(call(6, &r), ERR_BOARD_NOT_SUPPORTED);
}

}  // namespace
}  // namespace tavai

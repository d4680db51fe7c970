// Single-value output of drv_gorvath: range settings, volts and milliamperes to codes, the
// control word each output writes, the synchronous update and the board check.
#include <cmath>
#include <limits>

#include "gorvath.h"

namespace gorvtest {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();


// ------------------------------------------------------------------ ranges

struct RangeCase {
  const char* name;
  // Kind 0 is volts and 1 is milliamperes; reference 0 is internal and 1 external.
  INT16U chan, kind, ref;
  float max, min;
  INT32S rc;
};
// Volts must stay within -10 to 10 and current within 0 to 20, with the maximum above the minimum.
// Answer 32 is a bad range, 7 a bad channel and 10 a bad kind or reference.
const RangeCase kRanges[] = {
    {"volts_bipolar_10", 0, 0, 0, 10, -10, 0},   {"volts_0_5_ch3", 3, 0, 1, 5, 0, 0},
    {"volts_above_10", 0, 0, 0, 10.5f, 0, 32},  {"volts_below_minus10", 1, 0, 0, 0, -10.5f, 32},
    {"volts_empty", 0, 0, 0, 5, 5, 32},         {"volts_nan", 0, 0, 0, kNaN, 0, 32},
    {"current_4_20", 2, 1, 0, 20, 4, 0},        {"current_0_25", 2, 1, 0, 25, 0, 32},
    {"current_negative", 2, 1, 0, 20, -1, 32},  {"kind_2", 0, 2, 0, 10, 0, 10},
    {"channel_4", 4, 0, 0, 10, 0, 7},           {"reference_2", 0, 0, 2, 10, 0, 10},
};

class Range : public Gorvath, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(Range, AcceptedOrRefusedWithoutTouchingTheBoard) {
  const RangeCase& c = GetParam();
  open();
  EXPECT_EQ(set_range(c.chan, c.kind, c.ref, c.max, c.min), c.rc);
  EXPECT_TRUE(writes().empty());
  // PT_AOConfig has no kind field, so just the voltage rows can be repeated through it.
  if (c.kind == 0 && c.chan < 4) {  // the record form through FID 14 answers the same
    PT_AOConfig cfg{c.chan, c.ref, c.max, c.min};
    EXPECT_EQ(call(14, &cfg), c.rc);
  }
}
INSTANTIATE_TEST_SUITE_P(Table, Range, ::testing::ValuesIn(kRanges),
                         [](const auto& i) { return std::string(i.param.name); });

// ------------------------------------------------------------------ scaling

struct ScaleCase {
  const char* name;
  INT16U kind;
  float max, min, value;
  INT32S rc;
  INT16U code;
};
// The bottom of a range is code 0, the top 4095 and the middle 2048. For 4 to 20 mA, 12 lies (12 -
// 4) / 16 = half way up, hence 2048. Values outside the range are refused, not clipped.
const ScaleCase kScales[] = {
    {"top_of_0_5", 0, 5, 0, 5.0f, 0, 4095},      {"above_0_5", 0, 5, 0, 5.1f, 32, 0},
    {"middle_of_0_5", 0, 5, 0, 2.5f, 0, 2048},   {"bottom_of_bipolar", 0, 10, -10, -10, 0, 0},
    {"zero_of_bipolar", 0, 10, -10, 0, 0, 2048}, {"below_bipolar", 0, 10, -10, -10.01f, 32, 0},
    {"mid_of_4_20", 1, 20, 4, 12, 0, 2048},      {"below_4_20", 1, 20, 4, 3.9f, 32, 0},
    {"not_a_number", 0, 10, 0, kNaN, 32, 0},
};

class Scale : public Gorvath, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(Scale, CodeFromTheChannelsStoredKind) {
  const ScaleCase& c = GetParam();
  open();
  ASSERT_EQ(set_range(1, c.kind, 0, c.max, c.min), 0);
  // A marker value: a refused scaling must leave the caller's variable as it was.
  INT16U code = 0x5555;
  EXPECT_EQ(ao_scale(1, c.value, &code), c.rc);
  EXPECT_EQ(code, c.rc ? 0x5555 : c.code);
  // the value form uses the same kind: a current channel takes milliamperes even through FID 16
  lumsim::clear_logs();
  PT_AOVoltageOut v{1, c.value};
  // Current rows go through FID 92 and voltage rows through FID 16, both with the same record.
  EXPECT_EQ(call(c.kind ? 92 : 16, &v), c.rc);
  if (c.rc == 0) EXPECT_EQ(model().code(1), c.code);
  else EXPECT_TRUE(writes().empty());
}
INSTANTIATE_TEST_SUITE_P(Table, Scale, ::testing::ValuesIn(kScales),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Gorvath, UnconfiguredChannelScalesToCodeZeroAndBadChannelsAreRefusedFirst) {
  open();
  // Starts non-zero so that the 0 checked below proves a store.
  INT16U code = 77;
  EXPECT_EQ(ao_scale(0, 0.0f, &code), 0);
  EXPECT_EQ(code, 0);
  // Before any range is set 0.0 is accepted, but 0.1 already lies outside.
  EXPECT_EQ(ao_scale(0, 0.1f, &code), 32);
  EXPECT_EQ(ao_scale(4, 0.0f, &code), 7);
  EXPECT_EQ(ao_volts(0xFFFF, 0.0f), 7);
  PT_AOCurrentOut cur{9, 0.0f};
  EXPECT_EQ(call(92, &cur), 7);
  EXPECT_EQ(ao_scale(0, 0.0f, nullptr), 10);
  EXPECT_EQ(call_null(17), 10);
  EXPECT_TRUE(writes().empty());
}

// ------------------------------------------------------------------ control word

struct CtlCase {
  const char* name;
  INT16U chan, ref;
  float max, min;
  // Contents of the control register before and after one output.
  uint16_t before, after;
};
// Channel n has its full-scale bit at 2n, its bipolar bit at 2n + 1 and its external reference bit
// at 12 + n. In the last row channel 1 sets bit 2 and clears bits 9 and 13, which turns 0xFFF3
// into 0xDDF7.
const CtlCase kCtl[] = {
    // internal reference: 10 V full scale only for a range reaching 10 V, bipolar below 0
    {"int_0_10_ch0", 0, 0, 10, 0, 0x0000, 0x0001},
    {"int_bipolar10_ch1", 1, 0, 10, -10, 0x0000, 0x000C},
    {"int_0_5_ch2_clears", 2, 0, 5, 0, 0x1030, 0x1000},
    {"int_bipolar5_ch3", 3, 0, 5, -5, 0x80C0, 0x0080},
    // external reference: ext bit set, full-scale bit cleared
    {"ext_0_10_ch0", 0, 1, 10, 0, 0x0001, 0x1000},
    {"ext_bipolar_ch2", 2, 1, 5, -5, 0x0000, 0x4020},
    // the channel leaves the stream, other channels keep every bit
    {"others_kept_ch1", 1, 0, 10, 0, 0xFFF3, 0xDDF7},
};

class ControlWord : public Gorvath, public ::testing::WithParamInterface<CtlCase> {};

TEST_P(ControlWord, OneReadModifyWriteThenTheMaskedCode) {
  const CtlCase& c = GetParam();
  open();
  PT_AOConfig cfg{c.chan, c.ref, c.max, c.min};
  ASSERT_EQ(call(14, &cfg), 0);
  // Seeded after the configuration and before the logs are cleared, so that writes() holds the
  // output operation alone.
  model().write(kControl, 2, c.before);
  lumsim::clear_logs();
  EXPECT_EQ(ao_binary(c.chan, 0xF123), 0);
  // The control word comes first, so the range is in place when the code arrives. Code registers
  // are two bytes apart, channel 3 being at offset 6, and 0xF123 is cut to its low 12 bits.
  std::vector<Access> want = {{kControl, 2, c.after}, {2u * c.chan, 2, 0x123}};
  EXPECT_EQ(writes(), want);
  EXPECT_EQ(model().code(c.chan), 0x123);
}
INSTANTIATE_TEST_SUITE_P(Table, ControlWord, ::testing::ValuesIn(kCtl),
                         [](const auto& i) { return std::string(i.param.name); });

// Had the refused 0 to 12 V record replaced the stored range, 12.0 would be the top of it and give
// 4095 instead of 2048.
TEST_F(Gorvath, RefusedConfigurationKeepsTheChannelsKind) {
  open();
  ASSERT_EQ(set_range(1, 1, 0, 20, 4), 0);  // a 4-20 mA channel
  PT_AOConfig bad{1, 0, 12.0f, 0.0f};
  EXPECT_EQ(call(14, &bad), 32);
  PT_AOCurrentOut cur{1, 12.0f};
  ASSERT_EQ(call(92, &cur), 0);
  EXPECT_EQ(model().code(1), 2048) << "still scaled as milliamperes";
}

// The control register holds bits of all four channels. Writing back a value from a failed read
// would change the other channels, so the output stops with 101 before any write.
TEST_F(Gorvath, RefusedControlReadIsNotWrittenBack) {
  open();
  lumsim::Fault f;
  f.code = LUM_IOC_PORT_READ;
  f.port = kControl;
  lumsim::inject(f);
  EXPECT_EQ(ao_binary(0, 100), 101);
  EXPECT_TRUE(writes().empty());
}

// FID 90 takes the mode by value in place of a record, and 2 is refused without a write. With mode
// 1 set, the code for channel 2 reads as 0 in the model until FID 91 strobes offset 0x24.
TEST_F(Gorvath, SynchronousOutputHoldsCodesUntilTheStrobe) {
  open();
  EXPECT_EQ(call(90, PTR_T(2)), 10);
  EXPECT_EQ(call(90, PTR_T(1)), 0);
  EXPECT_EQ(writes_to(0x22), (std::vector<Access>{{0x22, 2, 1}}));
  ASSERT_EQ(ao_binary(2, 1000), 0);
  EXPECT_EQ(model().code(2), 0);
  EXPECT_EQ(call_null(91), 0);
  EXPECT_EQ(writes_to(0x24), (std::vector<Access>{{0x24, 2, 1}}));
  EXPECT_EQ(model().code(2), 1000);
}

// The type differs from kGorvath in its last digit alone. The records are otherwise valid, so 24
// can only come from the board check, which has to precede register writes and the stream start.
TEST_F(Gorvath, AnotherBoardTypeIsRefusedByEveryOutputOperation) {
  open(0xC320u);
  PT_AOBinaryOut b{0, 1};
  PT_AOVoltageOut v{0, 0.0f};
  PT_AOConfig cfg{0, 0, 10, 0};
  INT16U code = 0;
  PT_AOScale s{0, 0.0f, &code};
  INT16U buf[4] = {};
  PT_FAODmaExStart st = start_record(0, 2, buf, 4);
  PT_CounterEventStart ce{0, 0};
  EXPECT_EQ(call(15, &b), 24);
  EXPECT_EQ(call(16, &v), 24);
  EXPECT_EQ(call(92, &v), 24);
  EXPECT_EQ(call(14, &cfg), 24);
  EXPECT_EQ(call(17, &s), 24);
  EXPECT_EQ(call(90, PTR_T(1)), 24);
  EXPECT_EQ(call_null(91), 24);
  EXPECT_EQ(call(128, &st), 24);
  EXPECT_EQ(call_null(130), 24);
  EXPECT_EQ(call(30, &ce), 24);
  EXPECT_EQ(call(35, PTR_T(0)), 24);
  EXPECT_TRUE(writes().empty());
  EXPECT_TRUE(lumsim::requests(LUM_IOC_FAO_START).empty());
}

// The record argument is 0 throughout, so the answer does not depend on a record being passed.
TEST_F(Gorvath, FunctionsTheBoardLacksAnswer27) {
  open();
  for (INT32U fid : {3u, 5u, 32u, 33u, 57u, 63u, 64u, 65u, 101u, 129u, 147u})
    EXPECT_EQ(plug->entry(fid, handle, 0), 27) << fid;
}

}  // namespace
}  // namespace gorvtest

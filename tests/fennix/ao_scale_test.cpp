// Scaling per board and kind: clamps at the range ends, truncation toward zero, the stored
// output kind of the channel; an unusable range or a value that is no number is refused.
#include <limits>

#include "fennix.h"

namespace {

using fennix::Board;
using fennix::FennixTest;

struct ScaleCase {
  const char* name;
  Board board;
  INT16U kind;
  float max, min, value;
  INT32S rc;
  INT16U code;
};

// The code is the value's share of the span times full scale, truncated: 2.5 V of 0-5 V is 2047.5,
// so 2047. Hestrel and Ivaro currents start at half scale: 10 mA of 0-20 mA on Hestrel is 32768 +
// 16383.5, so 49151. Sarnel puts 0-10 V and -5..5 V on the -10..10 V scale, where 5 V is 15 / 20 *
// 16383, so 12287, while 1-3 V spans its own full scale.
const ScaleCase kScales[] = {
    {"fennix_0_5_mid", fennix::kFennix, 0, 5, 0, 2.5f, 0, 2047},
    {"fennix_0_5_above", fennix::kFennix, 0, 5, 0, 6.0f, 0, 4095},
    {"fennix_0_5_below", fennix::kFennix, 0, 5, 0, -1.0f, 0, 0},
    {"fennix_pm10_zero", fennix::kFennix, 0, 10, -10, 0.0f, 0, 2047},
    {"fennix_4_20mA_mid", fennix::kFennix, 1, 20, 4, 12.0f, 0, 2047},
    {"hestrel_pm10_min", fennix::kHestrel, 0, 10, -10, -10.0f, 0, 0},
    {"hestrel_pm10_max", fennix::kHestrel, 0, 10, -10, 10.0f, 0, 65535},
    {"hestrel_pm10_zero", fennix::kHestrel, 0, 10, -10, 0.0f, 0, 32767},
    {"hestrel_0_20mA_min", fennix::kHestrel, 1, 20, 0, 0.0f, 0, 0x8000},
    {"hestrel_0_20mA_max", fennix::kHestrel, 1, 20, 0, 20.0f, 0, 0xFFFF},
    {"hestrel_0_20mA_mid", fennix::kHestrel, 1, 20, 0, 10.0f, 0, 49151},
    {"ivaro_pm10_max", fennix::kIvaro, 0, 10, -10, 10.0f, 0, 16383},
    {"ivaro_4_20mA_min", fennix::kIvaro, 1, 20, 4, 4.0f, 0, 8192},
    {"ivaro_4_20mA_max", fennix::kIvaro, 1, 20, 4, 20.0f, 0, 16383},
    {"ivaro_4_20mA_above", fennix::kIvaro, 1, 20, 4, 25.0f, 0, 16383},
    {"sarnel_0_10_on_pm10_scale", fennix::kSarnel, 0, 10, 0, 5.0f, 0, 12287},
    {"sarnel_pm10", fennix::kSarnel, 0, 10, -10, 5.0f, 0, 12287},
    {"sarnel_pm5_on_pm10_scale", fennix::kSarnel, 0, 5, -5, 5.0f, 0, 12287},
    {"sarnel_1_3", fennix::kSarnel, 0, 3, 1, 2.0f, 0, 8191},
    {"sarnel_0_20mA", fennix::kSarnel, 1, 20, 0, 10.0f, 0, 8191},
    {"nan", fennix::kHestrel, 0, 10, -10, std::numeric_limits<float>::quiet_NaN(), 10, 0},
};

class AoScale : public FennixTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(AoScale, CodeOfTheChannelsKindWithNothingWritten) {
  const ScaleCase& c = GetParam();
  open(c.board);
  // ao_scale receives no kind, so it has to use the one stored here for channel 1.
  ASSERT_EQ(range_set(c.kind, 1, 0, c.max, c.min), 0);
  // On Ivaro setting the range may write calibration words, which must not count against the
  // scaling.
  lumsim::clear_logs();
  // A marker value: after a refusal it must still be there. The code column of a refused row is
  // not compared.
  INT16U code = 0xABCD;
  EXPECT_EQ(ao_scale(1, c.value, &code), c.rc);
  EXPECT_EQ(code, c.rc == 0 ? c.code : 0xABCD);
  EXPECT_TRUE(writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, AoScale, ::testing::ValuesIn(kScales),
                         [](const ::testing::TestParamInfo<ScaleCase>& p) { return p.param.name; });

using AoScaleChecks = FennixTest;

TEST_F(AoScaleChecks, UnconfiguredChannelHasNoScaleAndNothingIsWritten) {
  for (const Board& b : fennix::all_boards()) {
    SCOPED_TRACE(b.model);
    open(b);
    INT16U code = 7;
    // With no range set both limits are 0, so there is no span to divide by and the call is
    // refused without touching the result.
    EXPECT_EQ(ao_scale(0, 1.0f, &code), 32);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(ao_volts(0, 1.0f), 32);
    EXPECT_EQ(ao_current(0, 10.0f), 32);
    EXPECT_TRUE(writes().empty()) << fennix::show(writes());
    close_board();
    lumsim::reset();
  }
}

TEST_F(AoScaleChecks, RecordPointerAndChannelChecksInOrder) {
  open(fennix::kSarnel);
  PT_AOScale* none = nullptr;
  EXPECT_EQ(call(17, none), 10);
  // Channel 12 is one past Sarnel's last, and the result pointer is null too. With both wrong the
  // answer shows which check runs first; once the pointer is valid, the channel error appears.
  PT_AOScale r{12, 1.0f, nullptr};
  EXPECT_EQ(call(17, &r), 59);  // the pointer before the channel
  INT16U code = 0;
  r.BinData = &code;
  EXPECT_EQ(call(17, &r), 7);
}

}  // namespace

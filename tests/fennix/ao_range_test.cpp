// Range acceptance per board and kind (exact pairs), what an accepted range stores, and the
// checks of the exported AORangeSet.
#include <limits>

#include "fennix.h"

namespace {

using fennix::Board;
using fennix::FennixTest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One request and its expected answer: 0 accepted, 32 a range the board does not have, 10 an
// unknown kind. The maximum comes before the minimum, as in range_set.
struct RangeCase {
  const char* name;
  Board board;
  INT16U kind;  // 0 voltage, 1 current
  float max, min;
  INT32S rc;
};

// Fennix, Hestrel and Ivaro match voltage pairs exactly, so 0-10 V fails on the latter two
// although it lies inside -10..10 V. Sarnel takes an arbitrary ordered voltage pair such as
// -1.25..3.5 V, but its current ranges are still fixed pairs.
const RangeCase kRanges[] = {
    {"fennix_0_5", fennix::kFennix, 0, 5, 0, 0},
    {"fennix_0_10", fennix::kFennix, 0, 10, 0, 0},
    {"fennix_pm5", fennix::kFennix, 0, 5, -5, 0},
    {"fennix_pm10", fennix::kFennix, 0, 10, -10, 0},
    {"fennix_minus5_10", fennix::kFennix, 0, 10, -5, 32},
    {"fennix_0_20mA", fennix::kFennix, 1, 20, 0, 0},
    {"fennix_4_20mA", fennix::kFennix, 1, 20, 4, 0},
    {"fennix_4_10mA", fennix::kFennix, 1, 10, 4, 32},
    {"hestrel_pm10", fennix::kHestrel, 0, 10, -10, 0},
    {"hestrel_0_10", fennix::kHestrel, 0, 10, 0, 32},
    {"hestrel_pm5", fennix::kHestrel, 0, 5, -5, 32},
    {"hestrel_0_20mA", fennix::kHestrel, 1, 20, 0, 0},
    {"hestrel_4_20mA", fennix::kHestrel, 1, 20, 4, 0},
    {"hestrel_4_10mA", fennix::kHestrel, 1, 10, 4, 32},
    {"ivaro_pm10", fennix::kIvaro, 0, 10, -10, 0},
    {"ivaro_0_10", fennix::kIvaro, 0, 10, 0, 32},
    {"ivaro_4_20mA", fennix::kIvaro, 1, 20, 4, 0},
    {"sarnel_0_10", fennix::kSarnel, 0, 10, 0, 0},
    {"sarnel_any_pair", fennix::kSarnel, 0, 3.5f, -1.25f, 0},
    {"sarnel_reversed", fennix::kSarnel, 0, -1, 1, 32},  // an empty or reversed range has no scale
    {"sarnel_nan", fennix::kSarnel, 0, kNaN, 0, 32},
    {"sarnel_0_20mA", fennix::kSarnel, 1, 20, 0, 0},
    {"sarnel_4_10mA", fennix::kSarnel, 1, 10, 4, 32},
    {"kind_2", fennix::kFennix, 2, 10, 0, 10},
};

class AoRange : public FennixTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(AoRange, AcceptsExactlyTheBoardsPairs) {
  const RangeCase& c = GetParam();
  open(c.board);
  EXPECT_EQ(range_set(c.kind, 1, 0, c.max, c.min), c.rc);
  // through property 17 the same answer
  AORANGESET r{0, 1, c.kind, 2, c.max, c.min};
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &r, sizeof r), c.rc == 0 ? 0 : c.rc);
  // Clearing everything but the 2 in the fourth field means the values checked below can come only
  // from the driver.
  r = AORANGESET{0, 0, 0, 2, 0, 0};
  INT32U len = sizeof r;
  ASSERT_EQ(get_prop(PROP_AO_CHAN_RANGE, &r, &len), 0);
  if (c.rc == 0) {
    EXPECT_EQ(r.usAOType, c.kind);
    EXPECT_EQ(r.usAOSource, 1);
    EXPECT_EQ(r.fAOMax, c.max);
    EXPECT_EQ(r.fAOMin, c.min);
  } else {
    EXPECT_EQ(r.fAOMax, 0.0f);  // nothing stored
  }
  // Storing a range is bookkeeping and reaches no register, except on Ivaro, where a changed range
  // loads its calibration into the converter.
  EXPECT_TRUE(writes().empty() || c.board.type == BOARD_IVARO) << fennix::show(writes());
}

INSTANTIATE_TEST_SUITE_P(Matrix, AoRange, ::testing::ValuesIn(kRanges),
                         [](const ::testing::TestParamInfo<RangeCase>& p) { return p.param.name; });

using AoRangeStore = FennixTest;

TEST_F(AoRangeStore, CurrentRangeSetsTheVoltageLimitsOfTheBoard) {
  for (const Board& b : fennix::all_boards()) {
    SCOPED_TRACE(b.model);
    open(b);
    ASSERT_EQ(range_set(1, 0, 0, 20, 4), 0);
    // the voltage limits now: 0 to 5 V on Fennix (range code 0), 0 to 0 elsewhere: no voltage range
    EXPECT_EQ(ao_volts(0, 1.0f), b.type == BOARD_FENNIX ? 0 : 32);
    // Each pass configures the simulator again, so the board is closed and the simulator reset
    // before the next one opens.
    close_board();
    lumsim::reset();
  }
}

TEST_F(AoRangeStore, AoConfigMarksTheChannelVoltageEvenWhenTheRangeIsRefused) {
  open(fennix::kFennix);
  ASSERT_EQ(range_set(1, 2, 1, 20, 4), 0);
  // 0-7 V is no Fennix pair, so the limits stay, but the channel has already been switched from
  // current to voltage when the refusal comes back.
  EXPECT_EQ(ao_config(2, 0, 7, 0), 32);
  AORANGESET r{0, 0, 0, 2, 0, 0};
  INT32U len = sizeof r;
  ASSERT_EQ(get_prop(PROP_AO_CHAN_RANGE, &r, &len), 0);
  EXPECT_EQ(r.usAOType, 0);
  EXPECT_EQ(r.fAOMax, 5.0f);  // the earlier limits (the voltage side of the current range)
  // The count equals the Fennix pairs accepted in the table above: four voltage and two current.
  EXPECT_EQ(r.usGainCount, 6);
}

TEST_F(AoRangeStore, ExportedAoRangeSetChecksHandleBoardChannelAndReference) {
  open(fennix::kHestrel);
  using Fn = INT32S (*)(PTR_T, INT16U, INT16U, INT16U, FP32, FP32);
  auto f = sym<Fn>("AORangeSet");
  // A zero handle is answered before the other arguments matter.
  EXPECT_EQ(f(0, 0, 0, 0, 10, -10), 3);
  EXPECT_EQ(f(handle, 0, 8, 0, 10, -10), 7);  // Hestrel has channels 0-7
  // The third argument is the channel and the fourth the reference. Channel 7 is the last valid
  // one, so the refusal here comes from reference 2; the next call passes with reference 1.
  EXPECT_EQ(f(handle, 0, 7, 2, 10, -10), 10);
  EXPECT_EQ(f(handle, 0, 7, 1, 10, -10), 0);
  EXPECT_EQ(ao_config(8, 0, 10, -10), 7);
  PT_AOConfig* none = nullptr;
  // A null record is refused with 10, the same answer as a bad argument value.
  EXPECT_EQ(call(14, none), 10);
}

}  // namespace

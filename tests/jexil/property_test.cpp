// drv_jexil properties (FIDs 108 and 109): the board's values, the rules of its settable
// properties, and a get without a buffer refused with 59.
#include <cstring>
#include <vector>

#include "jexil.h"

namespace {

using jexil::JexilTest;
using jexil::Write;

using JexilProp = JexilTest;

// ------------------------------------------------------------------ get

struct GetCase {
  const char* name;
  INT16U id;
  INT32S rc;
  // What the caller's variable holds after the call. Refused rows expect the 0xDEAD put there
  // beforehand, which shows that nothing was stored.
  INT32U value;
};

// A served property gives 0 and its value, an id outside the set gives 62. The same rows drive
// both PropGet tests, so a new row must be right with a buffer and without one.
const GetCase kGets[] = {
    {"board_id", PROP_BOARD_ID, 0, 3},
    {"io_base", PROP_IO_BASE, 0, 0xE800},
    {"irq", PROP_IRQ, 0, 11},
    {"fifo", PROP_AI_FIFO_SIZE, 0, 1024},
    {"di_channels", PROP_DI_CHAN_COUNT, 0, 16},
    {"do_channels", PROP_DO_CHAN_COUNT, 0, 16},
    {"di_ports", PROP_DI_PORT_COUNT, 0, 2},
    {"do_ports", PROP_DO_PORT_COUNT, 0, 2},
    {"features", PROP_FEATURE_FLAGS, 0, 35},
    {"max_rate", PROP_MAX_AI_RATE, 0, 100000},
    {"chan_config_after_open", PROP_AI_CHAN_CONFIG, 0, 0},
    {"not_served_0", 0, 62, 0xDEAD},
    {"not_served_200", 200, 62, 0xDEAD},
};

class PropGet : public JexilProp, public ::testing::WithParamInterface<GetCase> {};

TEST_P(PropGet, AnswersTheBoardsValue) {
  const GetCase& c = GetParam();
  // The switch setting is what makes the board id 3 in the first row. The plain open() in other
  // tests yields 0.
  open_board("drv_jexil", "jexil,switch=3");
  INT32U v = 0xDEAD, len = 4;
  EXPECT_EQ(get_prop(c.id, &v, &len), c.rc);
  EXPECT_EQ(v, c.value);
}

TEST_P(PropGet, WithoutABufferIsRefusedWith59) {
  const GetCase& c = GetParam();
  open();
  INT32U len = 0;
  // The id is judged before the buffer: an id that is not served gives 62 even with a null buffer,
  // and only a served one gets as far as 59.
  EXPECT_EQ(get_prop(c.id, nullptr, &len), c.rc == 0 ? ERR_NULL_POINTER : c.rc);
  EXPECT_EQ(len, 0u);  // no size is reported
}

INSTANTIATE_TEST_SUITE_P(Jexil, PropGet, ::testing::ValuesIn(kGets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JexilProp, RangeListHasFourRecords) {
  open();
  // One record more than the list has. The length goes in as 80 and comes back as 64, four records
  // of 16 bytes, so the driver reports the size it used and not the size it was offered.
  AORANGESET r[5] = {};
  INT32U len = sizeof r;
  ASSERT_EQ(get_prop(PROP_AO_RANGE_LIST, r, &len), 0);
  EXPECT_EQ(len, 64u);
  const float ends[4][2] = {{5.0f, 0.0f}, {10.0f, 0.0f}, {5.0f, -5.0f}, {10.0f, -10.0f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i].usGainCount, 4) << i;
    EXPECT_EQ(r[i].usAOSource, 0) << i;
    EXPECT_EQ(r[i].fAOMax, ends[i][0]) << i;
    EXPECT_EQ(r[i].fAOMin, ends[i][1]) << i;
  }
  // Room for three records is refused as a whole. There is no partial list, and the length keeps
  // the caller's value.
  len = 48;
  EXPECT_EQ(get_prop(PROP_AO_RANGE_LIST, r, &len), ERR_INVALID_PARAM);
  EXPECT_EQ(len, 48u);
}

TEST_F(JexilProp, ChannelRangeRoundTripsOnChannelZeroOnly) {
  open();
  // The whole-volt parts of both ends are compared: 5.7 and -5.2 both give 5, so the range counts
  // as symmetric. The fractions are stored and come back unchanged.
  AORANGESET set{0, 1, 0, 0, 5.7f, -5.2f};  // external, equal whole volts
  ASSERT_EQ(set_prop(PROP_AO_CHAN_RANGE, &set, sizeof set), 0);
  AORANGESET got{0, 0, 0, 0, 0.0f, 0.0f};
  INT32U len = sizeof got;
  ASSERT_EQ(get_prop(PROP_AO_CHAN_RANGE, &got, &len), 0);
  // The record was set with a gain count of 0, so the 4 is supplied by the driver and does not
  // come from the caller.
  EXPECT_EQ(got.usGainCount, 4);
  EXPECT_EQ(got.usAOSource, 1);
  EXPECT_EQ(got.fAOMax, 5.7f);
  EXPECT_EQ(got.fAOMin, -5.2f);

  AORANGESET one{0, 0, 0, 1, 10.0f, 0.0f};
  len = sizeof one;
  EXPECT_EQ(get_prop(PROP_AO_CHAN_RANGE, &one, &len), ERR_INVALID_CHANNEL);
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &one, sizeof one), ERR_INVALID_CHANNEL);

  // Here the whole volts are 5 and 3, which is neither symmetric nor a range from 0. Reading -5.2
  // back afterwards shows that the record is checked before it is stored.
  AORANGESET bad{0, 1, 0, 0, 5.0f, -3.0f};  // refused by the range rule; the old record stays
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &bad, sizeof bad), ERR_VALUE_OUT_OF_RANGE);
  len = sizeof got;
  ASSERT_EQ(get_prop(PROP_AO_CHAN_RANGE, &got, &len), 0);
  EXPECT_EQ(got.fAOMin, -5.2f);
  // One byte short of the 16-byte record, so the length is checked even when the contents are
  // good.
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &set, 15), ERR_INVALID_PARAM);
}

// ------------------------------------------------------------------ set

struct SetCase {
  const char* name;
  INT16U id;
  INT32U value;
  INT32S rc;
  INT32U stored;  // read back afterwards (settable properties; 0 after open)
};

// The channel configuration is all or nothing: 0x0000 and 0xFFFF pass, while a single pair such as
// 0x0003 is refused. 0x1FFFF would look like 0xFFFF if it were cut to 16 bits, so its refusal
// shows that the full 32-bit value is compared. Read-only rows expect the board's own value
// afterwards.
const SetCase kSets[] = {
    {"chan_config_all_single", PROP_AI_CHAN_CONFIG, 0x0000, 0, 0},
    {"chan_config_all_pairs", PROP_AI_CHAN_CONFIG, 0xFFFF, 0, 0xFFFF},
    {"chan_config_one_pair", PROP_AI_CHAN_CONFIG, 0x0003, 10, 0},
    {"chan_config_one_channel", PROP_AI_CHAN_CONFIG, 0x0001, 10, 0},
    {"chan_config_high_bits", PROP_AI_CHAN_CONFIG, 0x1FFFF, 10, 0},
    {"pacer_at_limit", PROP_PACER_RATE, 200000, 0, 200000},
    {"pacer_above_limit", PROP_PACER_RATE, 200001, 10, 0},
    {"fifo_read_only", PROP_AI_FIFO_SIZE, 1024, 62, 1024},
    {"features_read_only", PROP_FEATURE_FLAGS, 35, 62, 35},
    {"board_id_read_only", PROP_BOARD_ID, 1, 62, 0},
    {"range_list_read_only", PROP_AO_RANGE_LIST, 0, 62, 0},
};

class PropSet : public JexilProp, public ::testing::WithParamInterface<SetCase> {};

TEST_P(PropSet, StoresOnlyWhatTheBoardAccepts) {
  const SetCase& c = GetParam();
  open();
  EXPECT_EQ(set_prop32(c.id, c.value), c.rc);
  // The list needs a buffer of 64 bytes, so the four-byte read below would fail for a reason
  // unrelated to the set.
  if (c.id == PROP_AO_RANGE_LIST) return;
  INT32U v = 0xDEAD;
  ASSERT_EQ(get_prop32(c.id, &v), 0);
  EXPECT_EQ(v, c.stored);
}

INSTANTIATE_TEST_SUITE_P(Jexil, PropSet, ::testing::ValuesIn(kSets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JexilProp, PacerRateLoadsTheDivisorPairAtOnce) {
  open();
  ASSERT_EQ(set_prop32(PROP_PACER_RATE, 200000), 0);  // 10 MHz / 200000 = 2 x 25
  // Each divisor follows its own control write, low byte first, so the order of the six writes
  // matters as well as their values.
  EXPECT_EQ(writes({30, 26, 28}),
            (std::vector<Write>{{30, 0x74}, {26, 2}, {26, 0}, {30, 0xB4}, {28, 25}, {28, 0}}));
  // Clearing the log separates the refused rate from the accepted one. One above the limit must
  // leave the running divisors alone.
  lumsim::clear_logs();
  EXPECT_EQ(set_prop32(PROP_PACER_RATE, 200001), ERR_INVALID_PARAM);
  EXPECT_FALSE(any_write());
}

TEST_F(JexilProp, AllPairsHalveTheLogicalChannels) {
  open();
  ASSERT_EQ(set_prop32(PROP_AI_CHAN_CONFIG, 0xFFFF), 0);
  // Nine zero gains serve both records. With the inputs paired, sixteen channels become eight, so
  // a count of 9 is one too many and a count of 8 just fits.
  std::vector<INT16U> gains(9, 0);
  PT_MAIConfig nine{9, 0, gains.data()};
  EXPECT_EQ(call(9, &nine), ERR_INVALID_CHANNEL);
  PT_MAIConfig eight{8, 0, gains.data()};
  ASSERT_EQ(call(9, &eight), 0);
  EXPECT_EQ(model().range_byte(0), 0x20);
}

TEST_F(JexilProp, SetChecksRecordAndData) {
  open();
  EXPECT_EQ(call_null(108), ERR_INVALID_PARAM);
  EXPECT_EQ(set_prop(PROP_PACER_RATE, nullptr, 4), ERR_NULL_POINTER);
  INT32U rate = 1000;
  EXPECT_EQ(set_prop(PROP_PACER_RATE, &rate, 3), ERR_INVALID_PARAM);
  EXPECT_EQ(call_null(109), ERR_INVALID_PARAM);
  PT_DeviceGetParam no_length{PROP_AI_FIFO_SIZE, nullptr, &rate};
  EXPECT_EQ(call(109, &no_length), ERR_INVALID_PARAM);
}

TEST_F(JexilProp, NullHandleAnswers3) {
  // A board is open even though handle 0 is passed, so the final write check looks at a live
  // register log.
  open();
  INT32U value = 1000, len = 4;
  AORANGESET range{0, 0, 0, 0, 10.0f, 0.0f};
  // Id 200 gives 62 on a good handle. That it gives 3 here shows the handle is checked before the
  // id.
  const INT16U ids[] = {PROP_BOARD_ID, PROP_PACER_RATE, PROP_AO_CHAN_RANGE, 200};
  for (INT16U id : ids) {
    SCOPED_TRACE(id);
    void* data = id == PROP_AO_CHAN_RANGE ? static_cast<void*>(&range) : static_cast<void*>(&value);
    INT32U size = id == PROP_AO_CHAN_RANGE ? sizeof range : 4;
    // Set again on each pass because the get receives a pointer to it and may change it.
    len = size;
    PT_DeviceGetParam get{id, &len, data};
    EXPECT_EQ(plug->entry(109, 0, reinterpret_cast<PTR_T>(&get)), ERR_INVALID_HANDLE);
    PT_DeviceSetParam set{};
    set.nID = id;
    set.Length = size;
    set.pData = data;
    EXPECT_EQ(plug->entry(108, 0, reinterpret_cast<PTR_T>(&set)), ERR_INVALID_HANDLE);
  }
  EXPECT_FALSE(any_write());
}

}  // namespace

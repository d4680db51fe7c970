// Device properties of drv_kalvor.
#include <unistd.h>

#include <cstring>

#include "kalvor.h"

namespace kalvor {
namespace {

// Reads and writes device properties by identifier, with a buffer and its length, on a board that
// SetUp has opened. A get takes the length as the room available and returns the size it filled
// in. Writable properties are set and then read back, some in a changed form, and further checks
// confirm that a setting reaches the registers or the analog output.
class KalvorProp : public KalvorTest {
 protected:
  void SetUp() override {
    KalvorTest::SetUp();
    open();
  }
};

TEST_F(KalvorProp, GetChecksInOrderAndRefusesMoreThanAPage) {
  INT32U v = 0, len = 4;
  EXPECT_EQ(call_null(109), 10);
  EXPECT_EQ(get_prop(PROP_PACER_RATE, nullptr, &len), 59);
  EXPECT_EQ(get_prop(PROP_PACER_RATE, &v, nullptr), 10);
  len = static_cast<INT32U>(2 * sysconf(_SC_PAGESIZE));
  testing::internal::CaptureStdout();
  EXPECT_EQ(get_prop(200, &v, &len), 10);  // before the identifier is looked at
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "buffer length should less than one page size.\n");
}

TEST_F(KalvorProp, ConstantsAndShortBuffers) {
  struct Case {
    INT16U id;
    INT32U value;
  };
  const Case cases[] = {{PROP_AI_FIFO_SIZE, 1024}, {PROP_DI_CHAN_COUNT, 16},  {PROP_DO_CHAN_COUNT, 16},
                        {PROP_DI_PORT_COUNT, 2},   {PROP_DO_PORT_COUNT, 2},   {PROP_FEATURE_FLAGS, 35},
                        {PROP_MAX_AI_RATE, 1000000}};
  for (const Case& c : cases) {
    INT32U v = 0;
    EXPECT_EQ(get_prop32(c.id, &v), 0) << c.id;
    EXPECT_EQ(v, c.value) << c.id;
  }
  // Three bytes are one too few for a 32-bit value, and the refusal must leave both the buffer and
  // the length as they were.
  INT32U v = 0, len = 3;
  EXPECT_EQ(get_prop(PROP_AI_FIFO_SIZE, &v, &len), 10);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(v, 0u);
  const INT16U unknown[] = {3, 12, 55, 200};
  for (INT16U id : unknown) EXPECT_EQ(get_prop32(id, &v), 62) << id;
  AORANGESET table[4];
  len = sizeof table;
  ASSERT_EQ(get_prop(PROP_AO_RANGE_LIST, table, &len), 0);
  // Four entries of 16 bytes each.
  EXPECT_EQ(len, 64u);
  EXPECT_EQ(table[3].fAOMin, -10.0f);
  EXPECT_EQ(table[0].usGainCount, 4);
}

TEST_F(KalvorProp, ChannelConfigurationPairsFollowTheEvenChannel) {
  struct Case {
    INT16U set;
    INT32U stored;
  };
  // Each even bit is copied to the odd bit above it, and an odd bit on its own is lost: 0x0005
  // becomes 0x000F, 0x8000 becomes 0, 0x4000 becomes 0xC000.
  const Case cases[] = {{0x0001, 0x0003}, {0x0002, 0x0000}, {0x0005, 0x000F}, {0x8000, 0x0000}, {0x4000, 0xC000}};
  for (const Case& c : cases) {
    ASSERT_EQ(set_prop(PROP_AI_CHAN_CONFIG, &c.set, 2), 0);
    INT32U v = 0xDEAD;
    ASSERT_EQ(get_prop32(PROP_AI_CHAN_CONFIG, &v), 0);
    EXPECT_EQ(v, c.stored) << c.set;
  }
  INT16U one = 1;
  EXPECT_EQ(set_prop(PROP_AI_CHAN_CONFIG, &one, 1), 10);
  EXPECT_EQ(set_prop(PROP_AI_CHAN_CONFIG, nullptr, 2), 59);
  EXPECT_EQ(call_null(108), 10);
}

TEST_F(KalvorProp, PacerRateHasNoLimitAndLoadsThePacer) {
  // Five times the maximum input rate the board reports, yet it is stored unchanged.
  ASSERT_EQ(set_prop32(PROP_PACER_RATE, 5000000), 0);
  INT32U v = 0;
  ASSERT_EQ(get_prop32(PROP_PACER_RATE, &v), 0);
  EXPECT_EQ(v, 5000000u);
  lumsim::clear_logs();
  ASSERT_EQ(set_prop32(PROP_PACER_RATE, 1000), 0);
  EXPECT_FALSE(writes({0x1A, 0x1C}).empty());
  EXPECT_EQ(set_prop32(PROP_PACER_RATE, 0), 0);  // no divisor pair: nothing undefined
  EXPECT_EQ(set_prop(PROP_PACER_RATE, &v, 3), 10);
}

TEST_F(KalvorProp, OutputRangeIsStoredAndReturnedWithTheRangeCount) {
  AORANGESET r{0, 0, 0, 1, 5.0f, -5.0f};
  ASSERT_EQ(set_prop(PROP_AO_CHAN_RANGE, &r, sizeof r), 0);
  // The get reads the channel from the caller's struct, so q must name channel 1 beforehand.
  AORANGESET q{0, 0, 0, 1, 0, 0};
  INT32U len = sizeof q;
  ASSERT_EQ(get_prop(PROP_AO_CHAN_RANGE, &q, &len), 0);
  EXPECT_EQ(q.usGainCount, 4);
  EXPECT_EQ(q.fAOMax, 5.0f);
  EXPECT_EQ(q.fAOMin, -5.0f);
  ASSERT_EQ(ao_volts(1, -5.0f), 0);  // the range is in effect
  // -5 V is the bottom of the range just stored, hence code 0.
  EXPECT_EQ(kal().ao_code(1), 0);
  r.usChan = 2;
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &r, sizeof r), 7);
  q.usChan = 2;
  EXPECT_EQ(get_prop(PROP_AO_CHAN_RANGE, &q, &len), 7);
  // Back to a valid channel, since channel 2 would answer 7 before the 11 V limit could show.
  r.usChan = 0;
  r.fAOMax = 11.0f;
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &r, sizeof r), 32);
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &r, 15), 10);
  len = 15;
  // q still names channel 2, so 10 instead of 7 shows that the length is checked before the
  // channel.
  EXPECT_EQ(get_prop(PROP_AO_CHAN_RANGE, &q, &len), 10);
}

TEST_F(KalvorProp, DevinfoValuesAndReadOnlySets) {
  INT32U v = 0;
  EXPECT_EQ(get_prop32(PROP_IO_BASE, &v), 0);
  // A known but read-only property gives the same code as an unknown identifier.
  EXPECT_EQ(set_prop32(PROP_AI_FIFO_SIZE, 1), 62);
}

}  // namespace
}  // namespace kalvor

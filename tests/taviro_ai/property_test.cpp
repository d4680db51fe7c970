// Device properties of drv_taviro (FIDs 108 and 109) on every variant.
#include <cstring>

#include "tavai.h"

namespace tavai {
namespace {

// Reads and writes device properties through the plug-in and compares return codes, lengths and
// values with fixed expectations. PropertyGet repeats its tests for each device type, with
// family() choosing the table column, while the other tests open a board of a given type
// themselves. Set and get work on one open board, so a test can store a value, try a bad one and
// read back the first. Where register traffic is judged, the log is cleared after the setup, whose
// own accesses would otherwise count.
constexpr INT32S kValue = -1000;  // the row answers its value (0)

// one property's answer by family; kValue means "0 and this value"
struct GetRow {
  INT16U id;
  INT32U value;
  INT32S taviro, belvane, corvix, unknown;
};

// PROP_BOARD_ID expects 3, the number SetUp passes as switch=3. Ids 0 and 200 answer 62 in the
// unknown column too, where other refused rows answer 24, so the id is judged before the board
// type.
const GetRow kGets[] = {
    {PROP_BOARD_ID, 3, kValue, kValue, kValue, kValue},
    {PROP_IO_BASE, 0xE800, kValue, kValue, kValue, kValue},
    {PROP_IRQ, 11, kValue, kValue, kValue, kValue},
    {PROP_PCI_BUS, 1, kValue, kValue, kValue, kValue},
    {PROP_PCI_SLOT, 5, kValue, kValue, kValue, kValue},
    {PROP_AI_CHAN_CONFIG, 0, kValue, 62, kValue, 24},
    {PROP_PACER_RATE, 0, kValue, kValue, kValue, kValue},
    {PROP_DI_CHAN_COUNT, 16, kValue, kValue, 62, 24},
    {PROP_DO_CHAN_COUNT, 16, kValue, kValue, 62, 24},
    {PROP_DI_PORT_COUNT, 2, kValue, kValue, 62, 24},
    {PROP_DO_PORT_COUNT, 2, kValue, kValue, 62, 24},
    {PROP_FEATURE_FLAGS, 35, kValue, kValue, 27, 24},
    {PROP_MAX_AI_RATE, 1000000, kValue, kValue, 62, 24},
    {0, 0, 62, 62, 62, 62},
    {200, 0, 62, 62, 62, 62},
};

class PropertyGet : public TavAi, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    TavAi::SetUp();
    char cfg[64];
    std::snprintf(cfg, sizeof cfg, "taviro,type=0x%X,switch=3", GetParam());
    open_board("drv_taviro", cfg);
  }
  // Falls through to the Taviro column, which the HG and L variants share. A new family in
  // variants() would be held to that column until it gets its own branch here.
  INT32S family(const GetRow& r) const {
    const uint32_t t = GetParam();
    if (t == kUnknownType) return r.unknown;
    if (is_corvix(t)) return r.corvix;
    if (is_belvane(t)) return r.belvane;
    return r.taviro;
  }
};

TEST_P(PropertyGet, AnswersTheTable) {
  for (const GetRow& r : kGets) {
    // The length starts at 8, more than the 4 bytes needed, so both outcomes show: success shrinks
    // it to 4 and a refusal leaves 8. The odd preset of v reveals a success that stored nothing.
    INT32U v = 0xDEADBEEF, len = 8;
    const INT32S expect = family(r);
    const INT32S rc = get_prop(r.id, &v, &len);
    if (expect == kValue) {
      EXPECT_EQ(rc, 0) << "id " << r.id;
      EXPECT_EQ(v, r.value) << "id " << r.id;
      EXPECT_EQ(len, 4u) << "id " << r.id;
    } else {
      EXPECT_EQ(rc, expect) << "id " << r.id;
      EXPECT_EQ(len, 8u) << "id " << r.id;
    }
  }
}

// Kept out of kGets because a GetRow has one value for all families, and this size differs: 1024
// on Belvane, 4096 on the other known types.
TEST_P(PropertyGet, FifoSize) {
  INT32U v = 0;
  const uint32_t t = GetParam();
  if (t == kUnknownType) {
    EXPECT_EQ(get_prop32(PROP_AI_FIFO_SIZE, &v), ERR_BOARD_NOT_SUPPORTED);
    return;
  }
  ASSERT_EQ(get_prop32(PROP_AI_FIFO_SIZE, &v), 0);
  EXPECT_EQ(v, is_belvane(t) ? 1024u : 4096u);
}

TEST_P(PropertyGet, OutputRangeList) {
  const uint32_t t = GetParam();
  AORANGESET r[2];
  // Filling with 0xAA makes a field that is never written fail the zero checks, which a cleared
  // buffer would hide.
  std::memset(r, 0xAA, sizeof r);
  INT32U len = sizeof r;
  const INT32S rc = get_prop(PROP_AO_RANGE_LIST, r, &len);
  if (t == kUnknownType) {
    EXPECT_EQ(rc, ERR_BOARD_NOT_SUPPORTED);
  } else if (!has_ao(t)) {
    EXPECT_EQ(rc, ERR_PROPERTY_NOT_SUPPORTED);
  } else {
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(len, 32u);
    for (int i = 0; i < 2; i++) {
      EXPECT_EQ(r[i].usGainCount, 2);
      EXPECT_EQ(r[i].usAOSource, 0);
      EXPECT_EQ(r[i].usAOType, 0);
      EXPECT_EQ(r[i].usChan, 0);
      EXPECT_EQ(r[i].fAOMin, 0.0f);
    }
    EXPECT_EQ(r[0].fAOMax, 5.0f);
    EXPECT_EQ(r[1].fAOMax, 10.0f);
  }
}

TEST_P(PropertyGet, ChannelRangeOfAnUnservedVariant) {
  const uint32_t t = GetParam();
  if (has_ao(t)) GTEST_SKIP() << "served";
  AORANGESET r{};
  INT32U len = 16;
  EXPECT_EQ(get_prop(PROP_AO_CHAN_RANGE, &r, &len), t == kUnknownType ? ERR_BOARD_NOT_SUPPORTED : 62);
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &r, 16), t == kUnknownType ? ERR_BOARD_NOT_SUPPORTED : 62);
}

std::vector<uint32_t> all_types() {
  std::vector<uint32_t> t;
  for (const auto& v : variants()) t.push_back(v.type);
  t.push_back(kUnknownType);
  return t;
}

// GoogleTest needs a unique name per instance. Only the type appended by all_types() is missing
// from the list, so one fallback name is enough; a second unlisted type would clash.
INSTANTIATE_TEST_SUITE_P(Variants, PropertyGet, ::testing::ValuesIn(all_types()), [](const auto& info) {
  for (const auto& v : variants())
    if (v.type == info.param) return std::string(v.name);
  return std::string("Unknown");
});

// ---------------------------------------------------------------- buffer protocol
TEST_F(TavAi, GetBufferProtocol) {
  open(BOARD_TAVIRO);
  INT32U len = 0;
  EXPECT_EQ(get_prop(PROP_PACER_RATE, nullptr, &len), 0);  // size query
  EXPECT_EQ(len, 4u);
  AORANGESET r[2];
  // One 16-byte record would fit, but the list needs 32 bytes, so the call is refused as a whole
  // and the length stays 16.
  len = 16;
  EXPECT_EQ(get_prop(PROP_AO_RANGE_LIST, r, &len), ERR_INVALID_PARAM);
  EXPECT_EQ(len, 16u);
  EXPECT_EQ(call_null(109), ERR_INVALID_PARAM);
  PT_DeviceGetParam no_len{PROP_PACER_RATE, nullptr, r};
  EXPECT_EQ(call(109, &no_len), ERR_INVALID_PARAM);
}

TEST_F(TavAi, ChannelRangeGetIsASizeQueryWithoutBuffer) {
  open(BOARD_TAVIRO);
  INT32U len = 64;
  EXPECT_EQ(get_prop(PROP_AO_CHAN_RANGE, nullptr, &len), 0);
  EXPECT_EQ(len, 16u);
  AORANGESET r{};
  len = 15;
  EXPECT_EQ(get_prop(PROP_AO_CHAN_RANGE, &r, &len), ERR_INVALID_PARAM);
  // The buffer is input as well as output: usChan selects the channel before the call, and 2 is
  // already one too many.
  r.usChan = 2;
  len = 16;
  EXPECT_EQ(get_prop(PROP_AO_CHAN_RANGE, &r, &len), ERR_INVALID_CHANNEL);
  r.usChan = 1;
  ASSERT_EQ(get_prop(PROP_AO_CHAN_RANGE, &r, &len), 0);
  EXPECT_EQ(r.usGainCount, 2);  // the zero record of a fresh handle, with its count
}

TEST_F(TavAi, ChannelRangeSetStoresTheRecordOnSuccess) {
  open(BOARD_TAVIRO);
  AORANGESET in{0, 0, 0, 1, 10.0f, 0.0f};
  ASSERT_EQ(set_prop(PROP_AO_CHAN_RANGE, &in, 16), 0);
  AORANGESET out{};
  out.usChan = 1;
  INT32U len = 16;
  ASSERT_EQ(get_prop(PROP_AO_CHAN_RANGE, &out, &len), 0);
  EXPECT_EQ(out.usGainCount, 2);
  EXPECT_EQ(out.usChan, 1);
  EXPECT_EQ(out.fAOMax, 10.0f);
  EXPECT_EQ(out.fAOMin, 0.0f);

  AORANGESET bad{0, 0, 0, 1, 7.0f, 0.0f};  // refused by the range check
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &bad, 16), ERR_VALUE_OUT_OF_RANGE);
  // out still holds channel 1 from the read above, so this asks for the same record and shows that
  // the refused 7 V did not replace the 10 V.
  ASSERT_EQ(get_prop(PROP_AO_CHAN_RANGE, &out, &len), 0);
  EXPECT_EQ(out.fAOMax, 10.0f);

  AORANGESET chan2{0, 0, 0, 2, 10.0f, 0.0f};
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &chan2, 16), ERR_INVALID_CHANNEL);
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &in, 15), ERR_INVALID_PARAM);
}

TEST_F(TavAi, SetChecks) {
  open(BOARD_TAVIRO);
  EXPECT_EQ(call_null(108), ERR_INVALID_PARAM);
  EXPECT_EQ(set_prop(PROP_PACER_RATE, nullptr, 4), ERR_NULL_POINTER);
  // A null buffer is reported before the id is judged: 200 without data gives ERR_NULL_POINTER,
  // with data ERR_PROPERTY_NOT_SUPPORTED.
  EXPECT_EQ(set_prop(200, nullptr, 4), ERR_NULL_POINTER);
  EXPECT_EQ(set_prop32(200, 1), ERR_PROPERTY_NOT_SUPPORTED);
  EXPECT_EQ(set_prop32(PROP_BOARD_ID, 1), ERR_PROPERTY_NOT_SUPPORTED);
  lumsim::fail_allocations(1);
  EXPECT_EQ(set_prop32(PROP_PACER_RATE, 1000), ERR_MEMORY_ALLOC);
  // The preset of 1 differs from the expected 0, so the read shows that the set which ran out of
  // memory left the rate unset.
  INT32U rate = 1;
  ASSERT_EQ(get_prop32(PROP_PACER_RATE, &rate), 0);
  EXPECT_EQ(rate, 0u);
}

// ---------------------------------------------------------------- channel configuration
struct MaskCase {
  const char* name;
  uint32_t type;
  INT32U value;
  INT32U len;
  INT32S rc;
  INT32U stored;
};
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

// Setting either bit of an even/odd pair stores both. Bit 15 of 0x8000 brings in bit 14, giving
// 0xC000; on Corvix, bits 31 and 16 of 0x80010000 bring in 30 and 17, giving 0xC0030000. With 16
// channels bit 16 is cut off, so 0x10001 stores 0x0003.
const MaskCase kMasks[] = {
    {"channel0_completes_pair", BOARD_TAVIRO, 0x0001, 4, 0, 0x0003},
    {"channel1_completes_pair", BOARD_TAVIRO, 0x0002, 4, 0, 0x0003},
    {"channel15_completes_pair", BOARD_TAVIRO_HG, 0x8000, 4, 0, 0xC000},
    {"upper_half_dropped", BOARD_TAVIRO_L, 0x10001, 4, 0, 0x0003},
    {"corvix_all_32_bits", BOARD_CORVIX, 0x80010000u, 4, 0, 0xC0030000u},
    {"corvix_b_low_pair", BOARD_CORVIX_B, 0x10001, 4, 0, 0x30003},
    {"belvane_single_ended_only", BOARD_BELVANE, 0x0001, 4, 62, 0},
    {"belvane_l_single_ended_only", BOARD_BELVANE_L, 0x0001, 4, 62, 0},
    {"three_bytes", BOARD_TAVIRO, 0x0001, 3, ERR_INVALID_PARAM, 0},
    {"unknown_type", kUnknownType, 0x0001, 4, ERR_BOARD_NOT_SUPPORTED, 0},
};

class ChanConfig : public TavAi, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(ChanConfig, StoresWholePairs) {
  const MaskCase& c = GetParam();
  open(c.type);
  EXPECT_EQ(set_prop(PROP_AI_CHAN_CONFIG, &c.value, c.len), c.rc);
  // These types refuse to read the mask as well, as kGets expects, so there is no stored value to
  // compare.
  if (is_belvane(c.type) || c.type == kUnknownType) return;
  INT32U v = 0xFFFFFFFF;
  ASSERT_EQ(get_prop32(PROP_AI_CHAN_CONFIG, &v), 0);
  EXPECT_EQ(v, c.stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChanConfig, ::testing::ValuesIn(kMasks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- pacer rate
TEST_F(TavAi, PacerRateIsProgrammedAtOnce) {
  open(BOARD_TAVIRO);
  // Presets bits 0 and 6 of the control register, so that the first write below, 0x40, shows the
  // pacer clearing bit 0 and keeping bit 6.
  PT_WritePortWord w{6, 0x0041};
  ASSERT_EQ(call(27, &w), 0);
  lumsim::clear_logs();
  ASSERT_EQ(set_prop32(PROP_PACER_RATE, 100000), 0);
  // Each counter gets its control byte at offset 30 and then its count, low byte first: 2 goes out
  // as 2, 0 and 50 as 50, 0.
  EXPECT_EQ(writes({6, 26, 28, 30}),
            (std::vector<Write>{{6, 0x40}, {30, 0x74}, {26, 2}, {26, 0}, {30, 0xB4}, {28, 50}, {28, 0}}));
  EXPECT_EQ(model().timer().loaded(1), 2u);
  EXPECT_EQ(model().timer().loaded(2), 50u);
  INT32U rate = 0;
  ASSERT_EQ(get_prop32(PROP_PACER_RATE, &rate), 0);
  EXPECT_EQ(rate, 100000u);

  lumsim::clear_logs();
  EXPECT_EQ(set_prop32(PROP_PACER_RATE, 100001), ERR_INVALID_PARAM);
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(set_prop(PROP_PACER_RATE, &rate, 3), ERR_INVALID_PARAM);
  ASSERT_EQ(get_prop32(PROP_PACER_RATE, &rate), 0);
  EXPECT_EQ(rate, 100000u);
}

// the pacer limit belongs to the variant: a type the plug-in does not know gets no pacer
TEST_F(TavAi, PacerRateOfAnUnknownType) {
  open(kUnknownType);
  lumsim::clear_logs();
  EXPECT_EQ(set_prop32(PROP_PACER_RATE, 1000), ERR_BOARD_NOT_SUPPORTED);
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(set_prop(PROP_PACER_RATE, nullptr, 4), ERR_NULL_POINTER);
  INT32U rate = 1;
  ASSERT_EQ(get_prop32(PROP_PACER_RATE, &rate), 0);
  EXPECT_EQ(rate, 0u);
}

struct RateCase {
  const char* name;
  std::vector<std::pair<INT16U, INT16U>> codes;  // channel, code programmed
  INT32U limit;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

// The tightest limit among the codes programmed so far holds. In the last row channel 6 gets code
// 0 after channel 5 got code 3, and the limit stays 770 though channel 5 has left the scan.
const RateCase kRates[] = {
    {"fresh_board", {}, 100000},
    {"code3_on_channel5", {{5, 3}}, 770},
    {"code17", {{0, 17}}, 35000},
    {"slowest_class_wins", {{1, 18}, {2, 5}}, 7000},
    {"earlier_scan_still_counts", {{5, 3}, {6, 0}}, 770},
};

class HighGainRate : public TavAi, public ::testing::WithParamInterface<RateCase> {};

TEST_P(HighGainRate, LimitFollowsTheGainClasses) {
  open(BOARD_TAVIRO_HG);
  for (const auto& [chan, code] : GetParam().codes) { ASSERT_EQ(ai_config(chan, code), 0); }
  const INT32U limit = GetParam().limit;
  // Trying one above and then the limit itself pins the boundary: after code 3, 771 is refused and
  // 770 accepted.
  EXPECT_EQ(set_prop32(PROP_PACER_RATE, limit + 1), ERR_INVALID_PARAM);
  EXPECT_EQ(set_prop32(PROP_PACER_RATE, limit), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HighGainRate, ::testing::ValuesIn(kRates),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavai

// The device-type table that picks a plug-in, and the property table that names and decodes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lumhost.h"

namespace {

struct TypeCase {
  INT32U device_type;
  const char* plugin;  // nullptr: no plug-in
};

// Each case is one lookup by device type; a null plugin means that the lookup must find no entry
// at all.
class PluginForType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(PluginForType, PicksThePluginOfTheFamily) {
  const lum_board_type* b = lum_board_lookup(GetParam().device_type);
  if (!GetParam().plugin) {
    EXPECT_EQ(b, nullptr);
    return;
  }
  // The assertion ends the test here on a null entry, because the lines below dereference it.
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->plugin, GetParam().plugin);
  // Eight of the types share drv_taviro, so the plug-in name alone would not reveal that the entry
  // of a sibling type came back.
  EXPECT_EQ(b->device_type, GetParam().device_type);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceTypes, PluginForType,
    ::testing::Values(TypeCase{BOARD_TAVIRO, "drv_taviro"}, TypeCase{BOARD_TAVIRO_L, "drv_taviro"},
                      TypeCase{BOARD_TAVIRO_HG, "drv_taviro"}, TypeCase{BOARD_TAVIRO_HGL, "drv_taviro"},
                      TypeCase{BOARD_BELVANE_L, "drv_taviro"}, TypeCase{BOARD_BELVANE, "drv_taviro"},
                      TypeCase{BOARD_CORVIX, "drv_taviro"}, TypeCase{BOARD_CORVIX_B, "drv_taviro"},
                      TypeCase{BOARD_JEXIL, "drv_jexil"}, TypeCase{BOARD_MIRSK_A, "drv_mirsk"},
                      TypeCase{BOARD_MIRSK, "drv_mirsk"}, TypeCase{BOARD_NEVREL, "drv_nevrel"},
                      TypeCase{BOARD_OSTRAV, "drv_ostrav"},
                      // Near misses: a Taviro-like code with other high bits, the plain model's 0.
                      TypeCase{0xC302u, nullptr}, TypeCase{0x4C301u, nullptr}, TypeCase{0u, nullptr},
                      TypeCase{0xFFFFFFFFu, nullptr}));

TEST(BoardTable, EveryTypeAppearsOnceAndNamesABarePlugin) {
  size_t count = 0;
  const lum_board_type* table = lum_board_table(&count);
  std::set<INT32U> seen;
  for (size_t i = 0; i < count; ++i) {
    // insert reports false in second when the type is already in the set, so a duplicate row fails
    // here and is named by its macro.
    EXPECT_TRUE(seen.insert(table[i].device_type).second) << table[i].macro;
    // The name is handed to lum_plugin_load separately from the directory, so it must not carry a
    // path of its own.
    EXPECT_EQ(std::string(table[i].plugin).find('/'), std::string::npos);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(std::string(table[i].plugin).rfind("drv_", 0), 0u) << table[i].plugin;
  }
}

struct PropertyName {
  const char* text;
  int id;  // -1: not found
};

// Each case gives a text and the property id it must resolve to, with any negative id standing for
// a null result.
class PropertyByName : public ::testing::TestWithParam<PropertyName> {};

TEST_P(PropertyByName, Resolves) {
  const lum_property_info* p = lum_property_find(GetParam().text);
  if (GetParam().id < 0) {
    EXPECT_EQ(p, nullptr);
  } else {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, GetParam().id);
  }
}

// The "PROP_" prefix is optional and letter case is ignored, and a number is taken as an id in
// decimal or hex, so "0x11" gives 17. A partial name such as "PACER", the prefix alone, an id
// without a property and empty text must all give null rather than a nearest match.
INSTANTIATE_TEST_SUITE_P(Names, PropertyByName,
                         ::testing::Values(PropertyName{"PROP_PACER_RATE", 10}, PropertyName{"pacer_rate", 10},
                                           PropertyName{"Prop_Ai_Fifo_Size", 11}, PropertyName{"10", 10},
                                           PropertyName{"0x11", 17}, PropertyName{"PACER", -1},
                                           PropertyName{"PROP_", -1}, PropertyName{"999", -1},
                                           PropertyName{"", -1}));

// One property is checked by its kind and the other by its record size, which has to equal the
// structure that callers pass as the buffer.
TEST(PropertyTable, RangePropertiesDecodeAsRangeRecords) {
  EXPECT_EQ(lum_property_lookup(PROP_AO_RANGE_LIST)->kind, LUM_PROP_AORANGE);
  EXPECT_EQ(lum_property_lookup(PROP_AO_CHAN_RANGE)->size, sizeof(AORANGESET));
}

// Both stop identifiers must map to the same name, while an unassigned number gives a null
// pointer, not an empty string.
TEST(FidNames, StopHasTwoIdentifiersAndGapsHaveNoName) {
  EXPECT_STREQ(lum_fid_name(65), "FAITerminate");
  EXPECT_STREQ(lum_fid_name(129), "FAITerminate");
  EXPECT_STREQ(lum_fid_name(7), "AIVoltageIn");
  EXPECT_EQ(lum_fid_name(2), nullptr);
  EXPECT_EQ(lum_fid_name(147), nullptr);
}

}  // namespace

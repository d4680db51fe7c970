// The output arithmetic of drv_gorvath on its own: channel masks, tags and their phase, codes.
#include <gtest/gtest.h>

#include <vector>

#include "wave_math.h"

namespace {

using namespace lum::gorvath;

TEST(GorvathMath, MasksWrapAroundTheFourChannels) {
  EXPECT_EQ(ChannelMask(0, 4), 0xF);
  EXPECT_EQ(ChannelMask(3, 2), 0x9);
  EXPECT_EQ(ChannelMask(2, 3), 0xD);
  EXPECT_EQ(ChannelMask(1, 1), 0x2);
}

TEST(GorvathMath, TagsFollowTheSampleIndexNotTheCallsStart) {
  std::vector<INT16U> src = {0xF001, 0xF002, 0xF003, 0xF004, 0xF005};
  std::vector<INT16U> dst(5);
  TagSamples(src.data(), dst.data(), 5, 0xD, 4);  // index 4 is the second sample of its group
  EXPECT_EQ(dst, (std::vector<INT16U>{0x2001, 0x3002, 0x0003, 0x2004, 0x3005}));
  TagSamples(src.data(), dst.data(), 2, 0x0, 0);
  EXPECT_EQ(dst[0], 0x0001);
}

TEST(GorvathMath, CodesTruncateAndTopOut) {
  INT16U code = 1;
  EXPECT_EQ(ScaleCode(5.0f, 0.0f, 5.0f, 4096, &code), 0);
  EXPECT_EQ(code, 4095);
  EXPECT_EQ(ScaleCode(1.0f, 0.0f, 5.0f, 4096, &code), 0);
  EXPECT_EQ(code, 819);  // 819.2 truncated
  EXPECT_EQ(ScaleCode(0.0f, 0.0f, 0.0f, 4096, &code), 0);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ScaleCode(-0.0001f, 0.0f, 5.0f, 4096, &code), 32);
}

}  // namespace

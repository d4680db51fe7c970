// drv_taviro loads its pacer as the frame's profile says: setting the pacer rate property
// programs the counters at once.
#include <gtest/gtest.h>

#include "lum_test.h"

namespace {

class TaviroPacer : public lumtest::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    open_board("drv_taviro", "taviro");
  }
};

TEST_F(TaviroPacer, RateSetLoadsBothCountersAfterStoppingThePacing) {
  INT32U rate = 1000;  // divisors (2, 5000)
  PT_DeviceSetParam set{};
  set.nID = PROP_PACER_RATE;
  set.Length = 4;
  set.pData = &rate;
  ASSERT_EQ(call(108, &set), 0);
  auto regs = lumsim::reg_log(node);
  ASSERT_EQ(regs.size(), 8u);
  EXPECT_FALSE(regs[0].write);
  EXPECT_EQ(regs[0].offset, 6u);
  EXPECT_EQ(regs[0].width, 2);
  struct W {
    uint32_t offset, value;
  };
  const W expected[] = {{6, regs[0].value & 0x40u}, {30, 0x74}, {26, 0x02}, {26, 0x00},
                        {30, 0xB4},                 {28, 0x88}, {28, 0x13}};
  for (size_t i = 0; i < 7; ++i) {
    const auto& r = regs[i + 1];
    EXPECT_TRUE(r.write) << i;
    EXPECT_EQ(r.width, 2) << i;  // byte values in 16-bit port writes
    EXPECT_EQ(r.offset, expected[i].offset) << i;
    EXPECT_EQ(r.value, expected[i].value) << i;
  }
}

}  // namespace

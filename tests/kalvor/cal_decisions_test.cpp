// The decisions of the Kalvor calibration on their own: step codes, windows, trim moves.
#include <gtest/gtest.h>

#include "kalvor_cal.h"

namespace {

using namespace lum::taviro;

// Calls the calibration's arithmetic directly, with no board or fixture, so each limit can be
// probed with chosen readings. A step code holds the trial number modulo 16 in its top four bits
// and the step in the low ones, so trial 999 cannot disturb step 5. The window functions judge a
// reading, and the trim functions choose the next value.
TEST(KalvorCalDecisions, StepCodesCarryTheCycle) {
  EXPECT_EQ(AdStepCode(1, 2), 0x1002);
  EXPECT_EQ(CycleOf(AdStepCode(3, 2)), 3);
  EXPECT_EQ(CycleOf(AdStepCode(19, 4)), 3);  // trial 19: cycle 3 again
  EXPECT_EQ(CycleOf(AdStepCode(16, 1)), 0);
  EXPECT_EQ(StepOf(AdStepCode(999, 5)), 5);
  EXPECT_EQ(DaStepCode(2, 9), 0x2009);
}

TEST(KalvorCalDecisions, AdWindows) {
  EXPECT_TRUE(AdPgaPasses(AdPgaReading(32768, 32766)));
  // Two counts of difference pass and three fail, whichever reading is larger.
  EXPECT_FALSE(AdPgaPasses(AdPgaReading(32768, 32765)));
  EXPECT_FALSE(AdPgaPasses(AdPgaReading(32765, 32768)));
  struct Case {
    int step;
    float reading;
    bool in;
  };
  // Step 2 excludes both 32767.0 and 32768.0, while step 4 accepts 65535.0, the highest mean
  // 16-bit samples can give.
  const Case cases[] = {{2, 32767.2f, true},  {2, 32767.0f, false}, {2, 32768.0f, false}, {3, 32767.9f, true},
                        {4, 65534.2f, true},  {4, 65535.0f, true},  {4, 65534.0f, false}, {4, 65534.1f, false}};
  for (const Case& c : cases) EXPECT_EQ(AdInTolerance(c.step, c.reading), c.in) << c.step << " " << c.reading;
}

TEST(KalvorCalDecisions, TrimsRunThroughEveryValueSkippingZeroAfterTheFirstRound) {
  EXPECT_EQ(AdNextTrim(0), 1);
  EXPECT_EQ(AdNextTrim(254), 255);
  EXPECT_EQ(AdNextTrim(255), 1);
}

TEST(KalvorCalDecisions, Step5Update) {
  struct Case {
    INT16U trim;
    float reading;
    INT16U next;
    bool write, pass;
  };
  // Reading and trim are added before truncation: 10 - 2.1 = 7.9 gives 7. A sum of -3 wraps to
  // 65533 and is returned without a write, as is 60.
  const Case cases[] = {
      {10, -1.8f, 10, false, true}, {10, -2.1f, 7, true, false},  {0, 0.5f, 0, false, false},
      {0, 12.3f, 12, true, false},  {0, -3.0f, 65533, false, false}, {12, 0.4f, 12, false, true},
      {40, 20.0f, 60, false, false},
  };
  for (const Case& c : cases) {
    const Step5Result r = Step5Update(c.trim, c.reading);
    EXPECT_EQ(r.trim, c.next) << c.trim << " " << c.reading;
    EXPECT_EQ(r.write, c.write) << c.trim << " " << c.reading;
    EXPECT_EQ(r.pass, c.pass) << c.trim << " " << c.reading;
  }
}

TEST(KalvorCalDecisions, DaPassWindow) {
  // Differences of 0.9 pass and 1.1 fail, on either side.
  EXPECT_TRUE(DaPasses(65534.5f, 65533.6f));
  EXPECT_FALSE(DaPasses(65534.5f, 65533.4f));
  EXPECT_TRUE(DaPasses(65534.5f, 65535.0f));
  EXPECT_TRUE(DaPasses(0.4f, 1.3f));
  EXPECT_FALSE(DaPasses(0.4f, 1.5f));
}

}  // namespace

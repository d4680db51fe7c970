// The Hestrel trim searches as functions of readings: where a pass starts, its direction, the
// three readings in a row that end it, the widening per 50 misses and its cap, the restart at
// 128, the stability test and the offset correction after a gain search.
#include <gtest/gtest.h>

#include "hestrel_search.h"

namespace {

using namespace lum::fennix;

TEST(HestrelSearch, PassStartsBelowTheStoredTrimOrInTheMiddle) {
  EXPECT_EQ(PassStart(0), 128);
  EXPECT_EQ(PassStart(15), 128);
  EXPECT_EQ(PassStart(16), 11);
  EXPECT_EQ(PassStart(140), 135);
}

TEST(HestrelSearch, WalksTowardTheTargetAndEndsAfterThreeInTolerance) {
  // a reading that falls by 2 counts per trial step, target 1000
  TrimPass p{128, 1000, 0, false};
  auto reading = [](INT32S trial) { return static_cast<INT32U>(1000 + 2 * (133 - trial)); };
  PassStep step = PassStep::Continue;
  int trials = 0;
  while ((step = PassUpdate(p, reading(p.trial))) == PassStep::Continue) ++trials;
  EXPECT_EQ(step, PassStep::Done);
  EXPECT_EQ(p.trial, 133);
  EXPECT_EQ(trials, 5 + 2);  // five steps up, then three readings in tolerance
  // reversed: a reading above the target lowers the trial
  TrimPass r{128, 1000, 0, true};
  EXPECT_EQ(PassUpdate(r, 1001), PassStep::Continue);
  EXPECT_EQ(r.trial, 127);
  EXPECT_EQ(PassUpdate(r, 999), PassStep::Continue);
  EXPECT_EQ(r.trial, 128);
}

TEST(HestrelSearch, MissesWidenTheToleranceUpToTheCapThenTheSearchFails) {
  TrimPass p{128, 1000, 0, false};
  int widened = 0, updates = 0;
  PassStep step = PassStep::Continue;
  while ((step = PassUpdate(p, 4000)) != PassStep::Failed) {  // never reachable
    ++updates;
    ASSERT_GE(p.trial, 0);
    ASSERT_LE(p.trial, 255);  // leaving 0..255 restarts at 128
    if (step == PassStep::Widened) {
      ++widened;
      EXPECT_EQ(p.misses, 0u);
      EXPECT_EQ(updates % 50, 0);
    }
    ASSERT_LT(updates, 10000);
  }
  EXPECT_EQ(widened, static_cast<int>(kToleranceCap));
  EXPECT_EQ(p.tolerance, kToleranceCap);
}

TEST(HestrelSearch, TrialOutsideTheTrimRangeRestartsAtTheMiddle) {
  TrimPass p{255, 1000, 0, false};
  EXPECT_EQ(PassUpdate(p, 2000), PassStep::Continue);
  EXPECT_EQ(p.trial, 128);
  TrimPass q{0, 1000, 0, false};
  EXPECT_EQ(PassUpdate(q, 10), PassStep::Continue);
  EXPECT_EQ(q.trial, 128);
}

TEST(HestrelSearch, ReadingsAgreeOnlyWhenAllEightAreEqual) {
  const INT32U same[8] = {2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048};
  const INT32U one_off[8] = {2048, 2048, 2048, 2049, 2048, 2048, 2048, 2048};
  const INT32U above_16_bits[8] = {0x10800, 0x10800, 0x10800, 0x10800, 0x10800, 0x10800, 0x10800, 0x10800};
  EXPECT_TRUE(ReadingsAgree(same));
  EXPECT_FALSE(ReadingsAgree(one_off));
  EXPECT_TRUE(ReadingsAgree(above_16_bits));
}

TEST(HestrelSearch, OffsetCorrectionAfterTheGainSearch) {
  EXPECT_EQ(OffsetAfterSpan(100, 140, 120), 104u);
  EXPECT_EQ(OffsetAfterSpan(100, 120, 127), 99u);  // -7 / 5 truncates toward zero
  EXPECT_EQ(OffsetAfterSpan(254, 200, 100), 255u); // kept within the trim range
  EXPECT_EQ(OffsetAfterSpan(3, 100, 200), 0u);
}

}  // namespace

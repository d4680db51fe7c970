// The decisions of the Dravel calibration on their own: the step windows, the sweep over the
// trim values, the status texts and the arithmetic of the manual screens.
#include <gtest/gtest.h>

#include <string>

#include "cal_search.h"

namespace {

using namespace lum::dravel;

// Feeds made-up readings to the calibration decisions, so no board or plug-in is opened here.
// Tolerance checks judge one reading, and the sweep calls a sampling function and a pass function
// for each trim value until one passes, a sample is missing or the sweeps run out. The manual
// screen functions are plain arithmetic on a range index, a voltage and a code.
struct Window {
  INT16U step;
  FP32 reading;
  bool pass;
};

// Both ends of the bipolar window are excluded: 32767.0 and 32768.0 fail while 32767.2 passes. The
// gain window does include full scale, 65535.
TEST(DravelCalWindow, AdStepsPassInsideTheirWindowsOnly) {
  const Window cases[] = {
      {AD_STEP_PGA, 2.0f, true},          {AD_STEP_PGA, 3.0f, false},
      {AD_STEP_BIPOLAR, 32767.2f, true},  {AD_STEP_BIPOLAR, 32767.0f, false}, {AD_STEP_BIPOLAR, 32768.0f, false},
      {AD_STEP_UNIPOLAR, 32767.8f, true}, {AD_STEP_UNIPOLAR, 32768.2f, false},
      {AD_STEP_GAIN, 65534.8f, true},     {AD_STEP_GAIN, 65535.0f, true},     {AD_STEP_GAIN, 65534.4f, false},
  };
  for (const Window& c : cases) EXPECT_EQ(AdInTolerance(c.step, c.reading), c.pass) << c.step << " " << c.reading;
}

TEST(DravelCalWindow, DaStepsPassWhenTheTruncatedDifferenceIsZero) {
  EXPECT_TRUE(DaInTolerance(65535.0f, 65534.2f));
  EXPECT_FALSE(DaInTolerance(65535.0f, 65533.9f));
  EXPECT_TRUE(DaInTolerance(0.4f, 1.3f));
  EXPECT_FALSE(DaInTolerance(0.4f, 1.5f));
  EXPECT_TRUE(DaInTolerance(0.4f, 0.0f)) << "a clipped reading of 0 passes";
  EXPECT_TRUE(DaInTolerance(32767.5f, 32768.4f));
  EXPECT_FALSE(DaInTolerance(32767.5f, 32768.6f));
}

// Trim values start at 0, so reaching 77 takes 78 samples, and nothing is sampled after the pass.
TEST(DravelCalSweep, TheFirstPassingValueWins) {
  unsigned calls = 0;
  const SweepResult r = TrimSweep(
      kAdSweeps, [&](INT16U t, FP32* reading) { ++calls; *reading = FP32(t); return true; },
      [](FP32 reading) { return reading >= 77.0f; });
  EXPECT_EQ(r.end, SweepEnd::Pass);
  EXPECT_EQ(r.trim, 77);
  EXPECT_EQ(calls, 78u);
}

// The first argument is the number of full passes over 0 to 255: 20 passes take 5120 samples, one
// takes 256.
TEST(DravelCalSweep, ExhaustionEndsAtTheLastValueAfterEverySweep) {
  unsigned calls = 0;
  const SweepResult ad = TrimSweep(
      kAdSweeps, [&](INT16U, FP32* reading) { ++calls; *reading = 1.0f; return true; }, [](FP32) { return false; });
  EXPECT_EQ(ad.end, SweepEnd::Exhausted);
  EXPECT_EQ(ad.trim, 255);
  EXPECT_EQ(calls, 20u * 256u);
  calls = 0;
  const SweepResult da = TrimSweep(
      1, [&](INT16U, FP32* reading) { ++calls; *reading = 1.0f; return true; }, [](FP32) { return false; });
  EXPECT_EQ(da.trim, 255);
  EXPECT_EQ(calls, 256u);
}

// Sampling fails at trim 5, and that value is reported. The outcome differs from exhaustion, and
// the remaining sweeps are not tried.
TEST(DravelCalSweep, AMissingSampleEndsTheSweepAtOnce) {
  const SweepResult r = TrimSweep(
      kAdSweeps, [](INT16U t, FP32* reading) { *reading = 0; return t < 5; }, [](FP32) { return false; });
  EXPECT_EQ(r.end, SweepEnd::NoConversion);
  EXPECT_EQ(r.trim, 5);
}

// The cycle number appears only for a pass in an earlier cycle of a repeated step; the gain step
// in cycle 3 and the PGA step in cycle 1 give the plain text. Failures do not name the cycle.
TEST(DravelCalStatus, TextsByCycleAndOutcome) {
  char cell[20];
  const struct {
    SweepEnd end;
    INT16U step, cycle;
    const char* text;
  } cases[] = {
      {SweepEnd::Pass, AD_STEP_BIPOLAR, 1, "Cycle1 Pass!"}, {SweepEnd::Pass, DA_STEP_GAIN5, 2, "Cycle2 Pass!"},
      {SweepEnd::Pass, AD_STEP_GAIN, 3, "Pass!"},           {SweepEnd::Pass, AD_STEP_PGA, 1, "Pass!"},
      {SweepEnd::Exhausted, AD_STEP_GAIN, 3, "Fail!"},      {SweepEnd::NoConversion, DA_STEP_GAIN10, 1, "Fail!"},
  };
  for (const auto& c : cases) {
    StatusText(cell, sizeof cell, c.end, c.step, c.cycle);
    EXPECT_STREQ(cell, c.text);
  }
}

// The upper stop lies just below full scale: 9.999 / 10 * 65536 is 65529.4, cut to 65529. For the
// external ranges 2 and 5 there is no known span, so the old value is handed back.
TEST(DravelCalManual, VoltagesStopAtTheRangeEndsAndCodesFollow) {
  EXPECT_FLOAT_EQ(DaVoltStep(1, 9.5f, true), 9.999f);
  EXPECT_EQ(VolToCode(1, 9.999f, 0), 65529u);
  EXPECT_FLOAT_EQ(DaVoltStep(3, -4.5f, false), -5.0f);
  EXPECT_EQ(VolToCode(3, -5.0f, 7), 0u);
  EXPECT_FLOAT_EQ(DaVoltStep(0, 0.2f, false), 0.0f);
  EXPECT_FLOAT_EQ(DaVoltStep(0, 4.8f, true), 4.999f);
  EXPECT_FLOAT_EQ(DaVoltStep(4, -9.8f, false), -10.0f);
  EXPECT_FLOAT_EQ(DaVoltStep(2, 1.0f, true), 1.0f) << "external ranges keep the voltage";
  EXPECT_EQ(VolToCode(5, 1.0f, 1234), 1234u);
  EXPECT_EQ(StepValue(65535, true, 65535), 65535u);
  EXPECT_EQ(StepValue(0, false, 65535), 0u);
}

// Range 4 spans 20 V from -10 V, so 49152 * 20 / 65536 - 10 = 5. Range 2 is external and returns
// the voltage passed in.
TEST(DravelCalManual, CodeToVoltsPerRange) {
  EXPECT_FLOAT_EQ(CodeToVol(0, 32768, 0), 2.5f);
  EXPECT_FLOAT_EQ(CodeToVol(1, 32768, 0), 5.0f);
  EXPECT_FLOAT_EQ(CodeToVol(3, 0, 0), -5.0f);
  EXPECT_FLOAT_EQ(CodeToVol(4, 49152, 0), 5.0f);
  EXPECT_FLOAT_EQ(CodeToVol(2, 49152, 1.5f), 1.5f);
}

// Starting from all ones and from all zeros shows both that old bits are cleared and that the rest
// is kept. Bit 3 of the nibble is cleared too, since no range sets it.
TEST(DravelCalManual, RangeBitsReplaceOnlyTheChannelsNibble) {
  const INT16U bits[6] = {2, 3, 6, 0, 1, 4};
  for (unsigned i = 0; i < 6; ++i) {
    EXPECT_EQ(DaControlWord(0xFFFF, 0, i), 0xFFF0 | bits[i]) << i;
    EXPECT_EQ(DaControlWord(0x0000, 1, i), bits[i] << 8) << i;
  }
}

// The first five ranges are bipolar and read 0 V at 32768; the later ones start at 0 V and read
// half their span there. On +/-10V, 16384 is halfway between the lower end and zero, so -5 V.
TEST(DravelCalManual, AdReadingsToVolts) {
  for (unsigned i = 0; i < kAdManualRanges; ++i) {
    const AdManualRange& r = kAdManualRange[i];
    const FP32 mid = AdManualVolts(i, 32768.0f, r.span);
    EXPECT_FLOAT_EQ(mid, i < 5 ? 0.0f : r.span / 2) << r.label;
  }
  EXPECT_FLOAT_EQ(AdManualVolts(7, 65536.0f * 0.5f, kAdManualRange[7].span), 1.25f);  // 0~2.5V
  EXPECT_FLOAT_EQ(AdManualVolts(0, 49152.0f, kAdManualRange[0].span), 2.5f);          // +/-5V
  EXPECT_FLOAT_EQ(AdManualVolts(4, 16384.0f, kAdManualRange[4].span), -5.0f);         // +/-10V
}

}  // namespace

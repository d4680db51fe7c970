// The Kalvor board model: the trim interface's busy bit, the calibration source and the errors
// its trims take out, and the high-rate mode's offset.
#include <gtest/gtest.h>

#include <climits>

#include "kalvor_model.h"

namespace {

using lumsim::KalvorModel;

// the average of 1000 software conversions of the programmed entry (control in software mode)
double Average(KalvorModel& m) {
  double sum = 0;
  for (int i = 0; i < 1000; i++) {
    m.write(0x00, 2, 0);
    sum += m.read(0x00, 2);
  }
  return sum / 1000;
}

// every trim at the model's centre
void Centre(KalvorModel& m) {
  for (unsigned n = 0; n < 13; n++) m.write(0x12, 2, (n << 8) | unsigned(m.front_end().centre[n]));
}

TEST(KalvorModel, TrimInterfaceIsBusyForTheSetReads) {
  KalvorModel m(0xC342);
  EXPECT_EQ(m.read(0x12, 2), 0u);
  m.set_trim_busy_reads(2);
  m.write(0x12, 2, 0x0305);
  EXPECT_EQ(m.trim(3), 5);
  EXPECT_EQ(m.read(0x12, 2) & 0x80, 0x80u);
  EXPECT_EQ(m.read(0x12, 2) & 0x80, 0x80u);
  EXPECT_EQ(m.read(0x12, 2) & 0x80, 0u);
  m.set_trim_busy_reads(UINT_MAX);
  m.write(0x12, 2, 0x0C00);
  for (int i = 0; i < 100; i++) ASSERT_EQ(m.read(0x12, 2) & 0x80, 0x80u);
}

TEST(KalvorModel, CalibrationSourceAtCentredTrimsSitsHalfACountLow) {
  KalvorModel m(0xC342);
  Centre(m);
  m.write(0x06, 2, 0x8001);
  m.write(0x04, 2, 0x0000);  // channel 0: ground
  m.write(0x02, 1, 0x00);    // +-5 V
  EXPECT_NEAR(Average(m), 32767.5, 0.01);
  m.write(0x04, 2, 0x0202);  // channel 2: the 5 V reference
  m.write(0x02, 1, 0x10);    // 0-10 V
  EXPECT_NEAR(Average(m), 32767.5, 0.01);
  // a bipolar offset trim two steps high: half a count up
  m.write(0x04, 2, 0x0000);
  m.write(0x02, 1, 0x00);
  m.write(0x12, 2, unsigned(m.front_end().centre[0] + 2));
  EXPECT_NEAR(Average(m), 32768.0, 0.01);
}

TEST(KalvorModel, WarpModeAddsItsOffsetLessTrimTwelve) {
  KalvorModel m(0xC342);
  Centre(m);
  m.write(0x04, 2, 0x0000);
  m.write(0x02, 1, 0x00);
  m.write(0x06, 2, 0x8001);
  const double normal = Average(m);
  m.write(0x06, 2, 0x9001);
  EXPECT_TRUE(m.warp());
  EXPECT_NEAR(Average(m) - normal, m.front_end().warp_offset, 0.01);
  m.write(0x12, 2, 0x0C00 | 12);
  EXPECT_NEAR(Average(m) - normal, m.front_end().warp_offset - 12, 0.01);
}

TEST(KalvorModel, ConnectorInputsAreIdealOutsideCalibration) {
  KalvorModel m(0xC342);  // trims at power-up, far from their centres
  m.adc().set_voltage(0, 2.5);
  m.write(0x06, 2, 0x0001);
  m.write(0x04, 2, 0x0000);
  m.write(0x02, 1, 0x00);
  m.write(0x00, 2, 0);
  EXPECT_EQ(m.read(0x00, 2), 32768u + 16384u);
}

TEST(KalvorModel, OutputsLoopBackThroughTheirTrims) {
  KalvorModel m(0xC342);
  Centre(m);
  m.write(0x0E, 2, 0x0303);  // both outputs 0-10 V
  m.write(0x0A, 2, 0x8000);
  EXPECT_NEAR(m.ao_trimmed_volts(0), 5.0, 1e-9);
  m.write(0x12, 2, (4u << 8) | unsigned(m.front_end().centre[4] + 10));  // 10 V gain trim high
  EXPECT_NEAR(m.ao_trimmed_volts(0), 5.0 * (1 + 10 * m.front_end().k_ag), 1e-9);
  m.write(0x06, 2, 0x8001);
  m.write(0x04, 2, 0x0404);  // channel 4 sees output 0
  m.write(0x02, 1, 0x10);
  EXPECT_NEAR(Average(m), m.ao_trimmed_volts(0) / 10 * 65536 - 0.5, 0.02);
}

}  // namespace

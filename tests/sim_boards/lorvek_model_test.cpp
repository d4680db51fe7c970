// The Lorvek rows of the queue board model: six-bit channel registers, the trimmed front end
// (nominal trims read true, each pair moves its reading as the calibration expects) and the
// references of calibration mode with means that come out exact.
#include <gtest/gtest.h>

#include "lorvek_model.h"

namespace {

using lumsim::DravelModel;

DravelModel Board() { return DravelModel(*lumsim::lorvek_variant(0xC347u), 0xC347u); }

// the mean of 1000 software conversions of the selected channel
double Mean(DravelModel& m) {
  double sum = 0;
  for (int k = 0; k < 1000; ++k) {
    m.write(0x00, 2, 0);
    sum += m.read(0x00, 2);
  }
  return sum / 1000;
}

void Select(DravelModel& m, unsigned channel, uint8_t gain_byte) {
  m.write(0x04, 2, channel * 0x0101u);
  m.write(0x02, 2, gain_byte);
}

TEST(LorvekModel, SixBitChannelsAndSixtyFourInputs) {
  DravelModel m = Board();
  m.write(0x04, 1, 62);
  m.write(0x05, 1, 1);
  EXPECT_EQ(m.adc().scan_start(), 62u);
  EXPECT_EQ(m.adc().scan_stop(), 1u);
  EXPECT_EQ(m.adc().next_channel(63), 0u);
  EXPECT_EQ(m.adc().layout().channels, 64u);
  EXPECT_EQ(lumsim::lorvek_variant(0xE347u)->device_type, 0xE347u);
}

TEST(LorvekModel, CalibrationModeReferencesWithExactMeans) {
  DravelModel m = Board();
  m.adc().set_voltage(1, 3.0);  // ignored while the references are selected
  m.write(0x06, 2, 0x8001);
  Select(m, 1, 0);
  EXPECT_NEAR(Mean(m), 32768.0, 1e-3);  // ground at +/-5 V, nominal trims
  Select(m, 2, 16);
  EXPECT_NEAR(Mean(m), 32768.0, 1e-3);  // the 5 V reference at 0-10 V
  m.write(0x06, 2, 0x0001);
  Select(m, 1, 0);
  EXPECT_NEAR(Mean(m), 32768.0 + 3.0 / 5.0 * 32768.0, 0.5);  // the input again
}

TEST(LorvekModel, TrimPairsMoveTheirReadings) {
  DravelModel m = Board();
  m.write(0x06, 2, 0x8001);
  const lumsim::LorvekFrontEnd& fe = m.front_end();
  // bipolar offset: fine trim +10 values
  Select(m, 1, 0);
  m.write(0x12, 2, 0x0300 + unsigned(fe.bipolar.fine_zero) + 10);
  EXPECT_NEAR(Mean(m), 32768.0 + 10 * fe.bipolar.fine_step, 1e-3);
  m.write(0x12, 2, 0x0300 + unsigned(fe.bipolar.fine_zero));
  // the PGA offset is amplified by the gain: eight times at +/-0.625 V
  m.write(0x12, 2, 0x0000 + unsigned(fe.pga.coarse_zero) + 2);
  Select(m, 1, 0);
  const double g0 = Mean(m) - 32768.0;
  Select(m, 1, 3);
  const double g3 = Mean(m) - 32768.0;
  EXPECT_NEAR(g0, 2 * fe.pga.coarse_step, 1e-3);
  EXPECT_NEAR(g3, 8 * g0, 1e-2);
  // the gain trim works at full scale: the reference at +/-5 V reads just below the top
  m.write(0x12, 2, 0x0000 + unsigned(fe.pga.coarse_zero));
  Select(m, 2, 0);
  m.write(0x12, 2, 0x0600 + unsigned(fe.gain.coarse_zero) - 3);
  EXPECT_NEAR(Mean(m), 65536.0 - 3 * fe.gain.coarse_step, 1e-3);
}

}  // namespace

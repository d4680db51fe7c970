// The Gorvath board model as a plain object: the serial measuring converter's bit protocol and
// what it measures, the settling status, held outputs, stream routing, the byte and word
// registers that share offsets, and the digital ports.
#include <gtest/gtest.h>

#include "gorvath_model.h"

namespace {

using lumsim::GorvathModel;

constexpr uint32_t kLines = 0x20, kCmd = 0x26, kStat = 0x28;

// one conversion read as the calibration reads it: clock low, select, ten times clock high,
// read, clock low, then deselect
unsigned Convert(GorvathModel& m) {
  auto set = [&](uint16_t bit, bool on) {
    uint32_t v = m.read(kLines, 2);
    m.write(kLines, 2, on ? (v | bit) : (v & ~uint32_t(bit)));
  };
  set(0x02, false);
  set(0x04, false);
  unsigned value = 0;
  for (int i = 0; i < 10; ++i) {
    set(0x02, true);
    value = (value << 1) | (m.read(kLines, 2) & 1u);
    set(0x02, false);
  }
  set(0x04, true);
  return value;
}

TEST(GorvathModel, ConverterShiftsTenBitsMostSignificantFirst) {
  GorvathModel m;
  auto& p = m.cal().point(1, 3);
  p.ref_offset = 0x2A5;
  m.write(kLines, 2, 0x0C);                   // system offset on, chip select high
  m.write(kCmd, 2, 3 * 4096 + 1 * 512 + 256);  // channel 1, +/-10 V, offset point
  EXPECT_EQ(Convert(m), 0x2A5u);
  EXPECT_EQ(m.cal().conversions(), 1u);
}

TEST(GorvathModel, MeasuresTheOutputAgainstItsTrims) {
  GorvathModel m;
  auto& p = m.cal().point(0, 2);
  p.ref_offset = 500;
  p.ref_gain = 800;
  p.offset_error = 4;
  p.gain_error = -3;
  m.write(kLines, 2, 0x04);                        // system offset off
  m.write(kCmd, 2, 2 * 4096 + 256 + 130);          // offset point, trim 130
  EXPECT_EQ(Convert(m), 500u + 4 - 2);
  m.write(0x00, 2, 2047);                          // the second zero code reads one count lower
  EXPECT_EQ(Convert(m), 500u + 4 - 2 - 1);
  m.write(kCmd, 2, 2 * 4096 + 0 + 131);            // gain point, trim 131
  EXPECT_EQ(Convert(m), 800u - 3 + 3);
  m.write(0x16, 2, 2 * 4096 + 0 + 131);
  EXPECT_EQ(m.cal().trim(0, 2, 0), 131);
  ASSERT_EQ(m.cal().trim_log().size(), 1u);
}

TEST(GorvathModel, StatusIsBusyThenSettlingThenReady) {
  GorvathModel m;
  m.cal().busy_polls = 2;
  m.cal().settle_polls = 1;
  m.write(0x12, 2, 0);
  EXPECT_EQ(m.read(kStat, 2), 0x04u);
  EXPECT_EQ(m.read(kStat, 2), 0x04u);
  EXPECT_EQ(m.read(kStat, 2), 0x00u);
  EXPECT_EQ(m.read(kStat, 2), 0x01u);
  m.cal().never_ready = true;
  EXPECT_EQ(m.read(kStat, 2), 0x00u);
}

TEST(GorvathModel, HeldOutputsStreamRoutingAndSharedOffsets) {
  GorvathModel m;
  m.write(0x22, 2, 1);
  m.write(0x02, 2, 0x1FFF);
  EXPECT_EQ(m.code(1), 0);
  m.write(0x24, 2, 1);
  EXPECT_EQ(m.code(1), 0xFFF);
  m.write(0x22, 2, 0);

  m.write(0x12, 2, 0x0500 | 0x0003);  // channels 0 and 2 streamed; channel 0 bipolar 10 V
  m.output_sample(0x0123);
  m.output_sample(0x1456);  // channel 1 is not streamed: dropped
  m.output_sample(0x2789);
  EXPECT_EQ(m.history(0), (std::vector<uint16_t>{0x123}));
  EXPECT_EQ(m.history(2), (std::vector<uint16_t>{0x789}));
  EXPECT_EQ(m.dropped_samples(), 1u);
  EXPECT_NEAR(m.ao_volts(0), (0x123 - 2048) / 2048.0 * 10.0, 1e-9);

  m.write(0x06, 1, 0x40);  // the counter-select byte is not channel 3's data
  m.write(0x06, 2, 0x0321);
  EXPECT_EQ(m.read(0x06, 1), 0x40u);
  EXPECT_EQ(m.code(3), 0x321);
  m.write(0x2A, 2, 0x0160);
  m.write(0x2A, 1, 0x0B);  // a byte write replaces the low byte only
  EXPECT_EQ(m.clock_reg(), 0x010B);
}

TEST(GorvathModel, DigitalPortsReadInputsWhereTheDirectionSaysSo) {
  GorvathModel m;
  m.write(0x3E, 2, 0x3412);
  m.set_input(0, 0xA5);
  EXPECT_EQ(m.read(0x3E, 2), 0x3412u);
  m.write(0x2A, 1, 0x08);  // port 0 input
  EXPECT_EQ(m.read(0x3E, 2), 0x34A5u);
  m.do_set(1, 0x77);
  EXPECT_EQ(m.output_latch(1), 0x77);
}

TEST(GorvathModel, StreamRateFollowsTheClockSelection) {
  GorvathModel m;
  lumsim::AcqStart a;
  a.divisor1 = 2;
  a.divisor2 = 5000;
  m.acquisition_started(a);
  EXPECT_DOUBLE_EQ(m.pacer_rate_hz(), 1000.0);
  m.write(0x2A, 2, 0x20);
  EXPECT_DOUBLE_EQ(m.pacer_rate_hz(), 5e6);
  m.write(0x2A, 2, 0x40);
  EXPECT_DOUBLE_EQ(m.pacer_rate_hz(), 10e6);
}

}  // namespace

// The Jexil board model: 16-bit conversion, the one output and its ranges, trims.
#include <gtest/gtest.h>

#include <ostream>

#include "jexil_model.h"
#include "lumdevice.h"

namespace {

using lumsim::JexilModel;

struct Jexil {
  void w8(uint32_t off, uint32_t v) { m.write(off, 1, v); }
  void w16(uint32_t off, uint32_t v) { m.write(off, 2, v); }
  uint32_t r8(uint32_t off) { return m.read(off, 1); }
  uint32_t r16(uint32_t off) { return m.read(off, 2); }
  // Runs one conversion from start to finish: the same channel goes to offsets 4 and 5, the input
  // voltage is in place before the write to offset 0 starts the conversion, and the result is read
  // from offset 0.
  uint16_t convert(unsigned ch, uint8_t range, double volts) {
    w8(4, ch);
    w8(5, ch);
    w8(2, range);
    w8(8, 0);
    m.set_voltage(ch, volts);
    w16(6, 0x8001);
    w16(0, 0);
    // Bit 0x100 means no sample is waiting yet. The loop has no poll limit, so the test ends only
    // if the model clears the bit.
    while (r16(6) & 0x100) {
    }
    return uint16_t(r16(0));
  }
  JexilModel m;
};

struct CodeCase {
  const char* name;
  uint8_t range;
  double volts;
  uint16_t code;
};
// GoogleTest finds this overload by argument type and prints the case name instead of raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class JexilConversion : public ::testing::TestWithParam<CodeCase> {};

TEST_P(JexilConversion, SixteenBitCodes) {
  const CodeCase& c = GetParam();
  Jexil j;
  j.m.set_sample_tag(true);  // no room for a tag: the whole word is the sample
  EXPECT_EQ(j.convert(1, c.range, c.volts), c.code);
}

// Bipolar codes are 32768 + volts / full scale * 32768, so -5 V on 10 V gives 16384. Unipolar
// codes are volts / full scale * 65536, so a quarter of 1.25 V also gives 16384. Results outside 0
// to 65535 are clamped.
const CodeCase kCodes[] = {
    {"BipolarZero", 0x00, 0.0, 32768},
    {"BipolarTop", 0x00, 5.0 * 32767 / 32768, 65535},
    {"BipolarClips", 0x00, 6.0, 65535},
    {"BipolarBottom", 0x00, -5.0, 0},
    {"Bipolar10V", 0x04, -5.0, 16384},
    {"UnipolarHalf", 0x10, 5.0, 32768},
    {"Unipolar125", 0x13, 1.25 / 4, 16384},
    {"UnipolarNegativeClips", 0x10, -0.1, 0},
};

INSTANTIATE_TEST_SUITE_P(Jexil, JexilConversion, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param.name); });

struct AoCase {
  const char* name;
  uint32_t ref;
  uint16_t code;
  double volts;
};
void PrintTo(const AoCase& c, std::ostream* os) { *os << c.name; }

class JexilOutput : public ::testing::TestWithParam<AoCase> {};

TEST_P(JexilOutput, RangeFromTheReferenceByte) {
  const AoCase& c = GetParam();
  Jexil j;
  // Set for every case, though only the External row depends on it.
  j.m.set_external_reference(10.0);
  j.w16(14, c.ref);
  j.w16(10, c.code);
  EXPECT_EQ(j.m.ao_code(0), c.code);
  EXPECT_NEAR(j.m.ao_volts(0), c.volts, 1e-9);
}

// Bipolar 10 V at 0xC000 is (49152 - 32768) / 32768 * 10 = 5 V. The external range inverts: -10 *
// 32768 / 65536 = -5 V.
const AoCase kAo[] = {
    {"Unipolar5", 2, 0x8000, 2.5},
    {"Unipolar10", 3, 0xFFFF, 10.0 * 65535 / 65536},
    {"Bipolar5Mid", 0, 0x8000, 0.0},
    {"Bipolar5Bottom", 0, 0, -5.0},
    {"Bipolar10", 1, 0xC000, 5.0},
    {"BothBytesAsCalibrationWrites", 0x0303, 0x4000, 2.5},
    {"External", 4, 0x8000, -5.0},
};

INSTANTIATE_TEST_SUITE_P(Jexil, JexilOutput, ::testing::ValuesIn(kAo),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JexilModel, BoardFigures) {
  JexilModel m;
  EXPECT_EQ(m.device_type(), BOARD_JEXIL);
  EXPECT_EQ(m.half_fifo(), 512u);
  EXPECT_EQ(m.variant().channels, 16u);
  EXPECT_EQ(m.do_ports(), 2u);
  EXPECT_EQ(m.ao_volts(1), 0.0) << "one output only";
}

TEST(JexilModel, CounterZeroRunsAt100kHz) {
  Jexil j;
  // Low byte then high byte load 0x03E8 = 1000, and 100 kHz / 1000 = 100 Hz.
  j.w16(30, 0x36);
  j.w16(24, 0xE8);
  j.w16(24, 0x03);
  EXPECT_DOUBLE_EQ(j.m.counter0_output_hz(), 100.0);
  // A loaded count of zero stands for 65536; 10 ms at 100 kHz then takes off 1000.
  j.w16(30, 0x30);
  j.w16(24, 0);
  j.w16(24, 0);
  j.m.time_advanced(10000, 10000);
  EXPECT_EQ(j.m.timer().count(0), 65536 - 1000);
}

TEST(JexilModel, TrimCommandsAreRecorded) {
  Jexil j;
  j.w16(18, 0x0380);
  j.w16(18, 0x0B05);
  // The high byte picks the trim and the low byte its value. Number 12 is counted as bad, yet
  // still logged.
  j.w16(18, 0x0C01);
  EXPECT_EQ(j.m.trim(3), 0x80);
  EXPECT_EQ(j.m.trim(11), 0x05);
  EXPECT_EQ(j.m.trim_log().size(), 3u);
  EXPECT_EQ(j.m.bad_trim_writes(), 1u);
  EXPECT_EQ(j.r8(18) & 0x80, 0u);
}

}  // namespace

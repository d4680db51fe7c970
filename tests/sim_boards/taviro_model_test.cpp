// The Taviro family board model, driven through its registers as a plug-in would.
#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <map>
#include <vector>

#include "board_model.h"
#include "lumdevice.h"
#include "taviro_model.h"

namespace {

using lumsim::Signal;
using lumsim::TaviroModel;

// A board with byte and word register helpers.
struct Board {
  explicit Board(uint32_t type = BOARD_TAVIRO) : m(type) {}
  void w8(uint32_t off, uint32_t v) { m.write(off, 1, v); }
  void w16(uint32_t off, uint32_t v) { m.write(off, 2, v); }
  uint32_t r8(uint32_t off) { return m.read(off, 1); }
  uint32_t r16(uint32_t off) { return m.read(off, 2); }

  // One channel's range as the plug-in programs it, then the scan start and stop.
  void scan(unsigned start, unsigned stop, const std::map<unsigned, uint8_t>& ranges = {}) {
    // The range write at offset 2 reaches the channels from the programmed start to the programmed
    // stop, so start and stop are both set to the one channel before its range goes out.
    for (const auto& [c, r] : ranges) {
      w8(4, c);
      w8(5, c);
      w8(2, r);
    }
    // The real limits go in after the ranges, because the loop above leaves start and stop on the
    // last channel it programmed.
    w8(4, start);
    w8(5, stop);
    // A write to offset 8 empties the FIFO and puts the scan pointer back on the start channel, so
    // it has to follow the write of the new start.
    w8(8, 0);
    w8(9, 0);
  }
  // One software-triggered conversion, read once the status shows it.
  uint16_t convert() {
    // Bit 0 selects software triggering, without which the write to offset 0 is ignored. Bit 6 is
    // carried over so that a test's choice of counter 0 input survives a conversion; the other
    // source bits are cleared.
    w16(6, (m.control() & 0x40) | 1);
    w8(0, 1);
    // Status bit 0 reads 1 while the FIFO is empty. The polls here advance status_reads(), and the
    // loop has no limit, so the board must be set to deliver a sample.
    while (r8(7) & 1) {
    }
    return uint16_t(r16(0));
  }
  // Notes the pointer before each conversion, since convert_next() moves it on to the next
  // channel. The samples themselves are dropped.
  std::vector<unsigned> walk(unsigned n) {
    std::vector<unsigned> out;
    for (unsigned i = 0; i < n; ++i) {
      out.push_back(m.scan_pointer());
      m.convert_next();
    }
    return out;
  }
  TaviroModel m;
};

// ------------------------------------------------------------------ scan stepping

struct ScanCase {
  const char* name;
  uint32_t type;
  // Range bytes by channel. Bit 5 (0x20) joins a channel with the one above it as a differential
  // pair.
  std::map<unsigned, uint8_t> ranges;
  unsigned start, stop;
  std::vector<unsigned> channels;
};
// gtest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of ScanCase.
// Failures then show the case name instead of the raw bytes of the struct.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class ScanStepping : public ::testing::TestWithParam<ScanCase> {};

// The length of the expected list sets how many conversions are walked, so a row shows wrapping
// only if its list runs past the stop channel.
TEST_P(ScanStepping, FollowsTheProgrammedScan) {
  const ScanCase& c = GetParam();
  Board b(c.type);
  b.scan(c.start, c.stop, c.ranges);
  EXPECT_EQ(b.m.scan_start(), c.start);
  EXPECT_EQ(b.m.scan_stop(), c.stop);
  EXPECT_EQ(b.walk(unsigned(c.channels.size())), c.channels);
}

// A pair uses up two channels: with 0x20 on channels 0 and 2, a scan from 0 to 3 visits 0, 2, 0,
// 2. A start above the stop wraps at the board's last channel, 15 or 31, so 14 to 1 gives 14, 15,
// 0, 1. The Belvane row shows the pair bit having no effect there.
const ScanCase kScans[] = {
    {"Plain", BOARD_TAVIRO, {}, 0, 3, {0, 1, 2, 3, 0, 1}},
    {"OneChannel", BOARD_TAVIRO, {}, 5, 5, {5, 5, 5}},
    {"DifferentialPairs", BOARD_TAVIRO, {{0, 0x20}, {2, 0x20}}, 0, 3, {0, 2, 0, 2}},
    {"MixedPairAndSingle", BOARD_TAVIRO, {{0, 0x20}}, 0, 2, {0, 2, 0, 2}},
    {"WrapsThroughTheLastChannel", BOARD_TAVIRO, {}, 14, 1, {14, 15, 0, 1, 14}},
    {"WrapsWithPairs", BOARD_TAVIRO, {{14, 0x20}, {0, 0x20}}, 14, 1, {14, 0, 14, 0}},
    {"Corvix32Channels", BOARD_CORVIX, {}, 30, 1, {30, 31, 0, 1, 30}},
    {"BelvaneHasNoPairs", BOARD_BELVANE, {{0, 0x20}}, 0, 1, {0, 1, 0}},
};

// The lambda turns the row name into the test name suffix, so names must be unique within the
// table and hold letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Taviro, ScanStepping, ::testing::ValuesIn(kScans),
                         [](const auto& info) { return std::string(info.param.name); });

// Start 14 and stop 1 cover 14, 15, 0 and 1. Channels 2 and 13, just outside the span, must keep
// their zero range byte.
TEST(TaviroScan, RangeByteGoesToEveryChannelFromStartToStop) {
  Board b;
  b.w8(4, 14);
  b.w8(5, 1);
  b.w8(2, 0x13);
  for (unsigned c : {14u, 15u, 0u, 1u}) EXPECT_EQ(b.m.range_byte(c), 0x13) << c;
  EXPECT_EQ(b.m.range_byte(2), 0);
  EXPECT_EQ(b.m.range_byte(13), 0);
  b.w16(4, 0x0302);  // a word write sets start and stop
  EXPECT_EQ(b.m.scan_start(), 2u);
  EXPECT_EQ(b.m.scan_stop(), 3u);
}

// The two convert_next() calls move the pointer from 0 to 2 without filling the FIFO; the software
// trigger then stores one sample and moves it to 3. That leaves both a count and a pointer for the
// offset 8 write to clear.
TEST(TaviroScan, OffsetEightClearsTheFifoAndRestartsTheScan) {
  Board b;
  b.scan(0, 3);
  b.m.convert_next();
  b.m.convert_next();
  b.w16(6, 1);
  b.w8(0, 1);
  EXPECT_EQ(b.m.fifo_count(), 1u);
  EXPECT_EQ(b.m.scan_pointer(), 3u);
  b.w8(8, 0);
  EXPECT_EQ(b.m.fifo_count(), 0u);
  EXPECT_EQ(b.m.scan_pointer(), 0u);
  EXPECT_EQ(b.r8(7) & 1, 1u);
}

// ------------------------------------------------------------------ conversion

struct CodeCase {
  const char* name;
  uint32_t type;
  uint8_t range;
  double volts;
  uint16_t code;
};
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class Conversion : public ::testing::TestWithParam<CodeCase> {};

// Start and stop are both channel 3, so the conversion is sure to use the range and voltage set
// for it.
TEST_P(Conversion, VoltsBecomeTheRangesCode) {
  const CodeCase& c = GetParam();
  Board b(c.type);
  b.scan(3, 3, {{3, c.range}});
  b.m.set_voltage(3, c.volts);
  EXPECT_EQ(b.convert(), c.code);
}

// Bipolar codes are 2048 + 2048 * volts / full scale, unipolar ones 4096 * volts / full scale,
// clipped to 0..4095. With range 0x00 on the Taviro (+-5 V), 2.5 V gives 2048 + 1024 = 3072, and
// 5.0 V would give 4096 and clips to 4095. The same range byte means other volts on another board:
// 0x00 is +-10 V on the Belvane, where 5 V gives 3072.
const CodeCase kCodes[] = {
    {"BipolarZero", BOARD_TAVIRO, 0x00, 0.0, 2048},
    {"BipolarHalf", BOARD_TAVIRO, 0x00, 2.5, 3072},
    {"BipolarBottom", BOARD_TAVIRO, 0x00, -5.0, 0},
    {"BipolarTopClips", BOARD_TAVIRO, 0x00, 5.0, 4095},
    {"BipolarOverClips", BOARD_TAVIRO, 0x00, 7.0, 4095},
    {"BipolarUnderClips", BOARD_TAVIRO, 0x00, -7.0, 0},
    {"Bipolar10V", BOARD_TAVIRO, 0x04, 5.0, 3072},
    {"Bipolar0625", BOARD_TAVIRO, 0x03, -0.3125, 1024},
    {"UnipolarHalf", BOARD_TAVIRO, 0x10, 5.0, 2048},
    {"UnipolarNegativeClips", BOARD_TAVIRO, 0x10, -1.0, 0},
    {"Unipolar125", BOARD_TAVIRO, 0x13, 0.3125, 1024},
    {"HighGainHalfVolt", BOARD_TAVIRO_HG, 0x01, 0.25, 3072},
    {"HighGainUnipolar10mV", BOARD_TAVIRO_HG, 0x13, 0.005, 2048},
    {"Belvane10V", BOARD_BELVANE, 0x00, 5.0, 3072},
    {"Belvane0625", BOARD_BELVANE, 0x04, 0.3125, 3072},
    {"Corvix", BOARD_CORVIX, 0x01, -1.25, 1024},
};

INSTANTIATE_TEST_SUITE_P(Taviro, Conversion, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param.name); });

// 3.0 V - 0.5 V = 2.5 V, half of the +-5 V range, hence 1024 above the middle. The pair fills the
// whole scan 2 to 3, so the pointer comes straight back to 2.
TEST(TaviroConversion, DifferentialReadsTheDifferenceOfThePair) {
  Board b;
  b.scan(2, 3, {{2, 0x20}});
  b.m.set_voltage(2, 3.0);
  b.m.set_voltage(3, 0.5);
  EXPECT_EQ(b.convert(), 2048 + 1024);
  EXPECT_EQ(b.m.scan_pointer(), 2u);
}

// The tag sits in the top four bits above the 12-bit code: channel 5 at 0 V is 5 << 12 | 0x800 =
// 0x5800.
TEST(TaviroConversion, SampleTagCarriesTheChannel) {
  Board b;
  b.scan(5, 6);
  b.m.set_voltage(5, 0.0);
  b.m.set_voltage(6, 0.0);
  b.m.set_sample_tag(true);
  EXPECT_EQ(b.convert(), 0x5800);
  EXPECT_EQ(b.convert(), 0x6800);
}

// time_advanced() takes the new time and the step, both in microseconds. The 1 Hz sine of 4 V
// peaks at 250000 us, and 4 / 5 * 2048 = 1638.4 gives 1638 above the middle. The ramp runs from -4
// V to 4 V, so it crosses 0 V at 500000 us.
TEST(TaviroConversion, SignalsFollowTheClock) {
  Board b;
  b.scan(0, 0);
  b.m.set_signal(0, Signal{Signal::Sine, 0.0, 4.0, 1.0, 0.0});
  b.m.time_advanced(250000, 250000);  // a quarter period: the peak
  EXPECT_EQ(b.convert(), 2048 + 1638);
  b.m.set_signal(0, Signal{Signal::Ramp, 0.0, 4.0, 1.0, 0.0});
  b.m.time_advanced(500000, 250000);  // the ramp's middle
  EXPECT_EQ(b.convert(), 2048);
}

// Nothing sets a voltage here. The FIFO and external trigger tests below rely on the same channel
// 2 default when they expect 2048 + 512.
TEST(TaviroConversion, DefaultInputs) {
  Board b;
  b.scan(2, 2);
  EXPECT_EQ(b.convert(), 2048 + 512) << "channel 2: 1.25 V";
  EXPECT_DOUBLE_EQ(b.m.input_volts(5), 0.5);
  EXPECT_EQ(b.m.signal(0).kind, Signal::Sine);
  EXPECT_EQ(b.m.signal(1).kind, Signal::Ramp);
}

// Both boards get the same calls in the same order, so their noise must match sample by sample.
// One code is 10 V / 4096, about 2.44 mV, so 0.01 V of noise is about 4.1 codes and fits the
// tolerance of 5. The varied flag guards against a pass with no noise at all.
TEST(TaviroConversion, NoiseIsDeterministicAndBounded) {
  Board a, b;
  for (Board* x : {&a, &b}) {
    x->scan(4, 4);
    x->m.set_signal(4, Signal{Signal::Constant, 0.0, 0.0, 0.0, 0.01});
  }
  bool varied = false;
  uint16_t first = a.convert();
  EXPECT_EQ(b.convert(), first);
  for (int i = 0; i < 50; ++i) {
    uint16_t x = a.convert();
    EXPECT_EQ(b.convert(), x);
    EXPECT_NEAR(x, 2048, 5);
    varied |= x != first;
  }
  EXPECT_TRUE(varied);
}

// The input lies a quarter of a code above 2048, so without dither the conversions could not
// average to 2048.25. A tolerance of 0.001 over 1000 samples lets the sum be off by one code at
// most.
TEST(TaviroConversion, DitherAveragesToTheIdealCode) {
  Board b;
  b.scan(4, 4);
  b.m.set_voltage(4, 5.0 * 0.25 / 2048);  // ideal code 2048.25
  b.m.set_dither(true);
  double sum = 0;
  for (int i = 0; i < 1000; ++i) sum += b.m.convert_next();
  EXPECT_NEAR(sum / 1000, 2048.25, 0.001);
}

// Output code 2048 on the 10 V reference is 5 V, which the +-10 V input reads as 2048 + 1024 =
// 3072. Passing -1, -1 breaks the link, and the channel's own voltage counts again.
TEST(TaviroConversion, LoopbackFeedsAnOutputToAnInput) {
  Board b;
  b.scan(3, 3, {{3, 0x04}});  // +-10 V
  b.w8(14, 0x01);             // channel 0: 0 to 10 V
  b.w16(10, 2048);            // 5 V
  b.m.set_loopback(0, 3);
  EXPECT_EQ(b.convert(), 3072);
  b.m.set_loopback(-1, -1);
  b.m.set_voltage(3, 0.0);
  EXPECT_EQ(b.convert(), 2048);
}

// ------------------------------------------------------------------ FIFO and trigger timing

TEST(TaviroTrigger, SoftwareTriggerConvertsOnlyInSoftwareMode) {
  Board b;
  b.scan(0, 1);
  // None of these control values has bit 0 set, so the four triggers must add to
  // ignored_triggers() and store nothing.
  for (uint16_t ctl : {0x00, 0x02, 0x0C, 0x40}) {
    b.w16(6, ctl);
    b.w8(0, 1);
  }
  EXPECT_EQ(b.m.conversions(), 0u);
  EXPECT_EQ(b.m.ignored_triggers(), 4u);
  EXPECT_EQ(b.r8(7) & 1, 1u);
  b.w16(6, 0x41);
  b.w8(0, 1);
  EXPECT_EQ(b.m.conversions(), 1u);
  EXPECT_EQ(b.r8(7) & 1, 0u);
}

// Shared by the two suites below: one delays a sample already triggered, the other makes the
// polling itself bring the sample.
struct EmptyCase {
  const char* name;
  unsigned k;
  unsigned polls;    // status reads made
  bool available;    // the last of them shows a sample
};
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class FifoEmptyReads : public ::testing::TestWithParam<EmptyCase> {};

// The trigger is written by hand rather than through convert(), whose own polling would use up the
// delay and upset the status_reads() count.
TEST_P(FifoEmptyReads, StatusStaysEmptyForKReads) {
  const EmptyCase& c = GetParam();
  Board b;
  b.scan(2, 2);
  b.m.set_fifo_empty_reads(c.k);
  b.w16(6, 1);
  b.w8(0, 1);
  uint32_t s = 1;
  for (unsigned i = 0; i < c.polls; ++i) s = b.r8(7);
  EXPECT_EQ((s & 1) == 0, c.available);
  EXPECT_EQ(b.m.status_reads(), c.polls);
  if (c.available) {
    EXPECT_EQ(b.r16(0), 2048u + 512u);
  }
}

// A delay of n shows the sample on status read n + 1: with 3, the third read is still empty and
// the fourth shows it. The 2048 and 2049 rows put the same 2049 reads on either side of that edge.
const EmptyCase kEmpty[] = {
    {"ZeroFirstReadSeesIt", 0, 1, true},
    {"ThreeStillEmpty", 3, 3, false},
    {"ThreeThenAvailable", 3, 4, true},
    {"Window2048", 2048, 2049, true},
    {"Window2049", 2049, 2049, false},
    {"Never", UINT_MAX, 10000, false},
};

INSTANTIATE_TEST_SUITE_P(Taviro, FifoEmptyReads, ::testing::ValuesIn(kEmpty),
                         [](const auto& info) { return std::string(info.param.name); });

class ExtTriggerReads : public ::testing::TestWithParam<EmptyCase> {};

// Control 0x4C selects the external trigger, so no write to offset 0 is made. After the sample is
// read the delay starts over, and one more poll shows data only when the delay is 0.
TEST_P(ExtTriggerReads, SampleArrivesAfterKPolls) {
  const EmptyCase& c = GetParam();
  Board b;
  b.scan(2, 2);
  b.m.set_ext_trigger_reads(c.k);
  b.w16(6, 0x4C);
  uint32_t s = 1;
  for (unsigned i = 0; i < c.polls; ++i) s = b.r8(7);
  EXPECT_EQ((s & 1) == 0, c.available);
  if (c.available) {
    EXPECT_EQ(b.r16(0), 2048u + 512u);
    EXPECT_EQ(b.r8(7) & 1, c.k == 0 ? 0u : 1u) << "the next sample needs its own polls";
  }
}

// The edge is tested with 1000 polls: a delay of 999 delivers on the last of them, a delay of 1000
// does not.
const EmptyCase kExt[] = {
    {"Zero", 0, 1, true},
    {"Poll999", 999, 1000, true},
    {"Poll1000", 1000, 1000, false},
    {"Never", UINT_MAX, 5000, false},
};

INSTANTIATE_TEST_SUITE_P(Taviro, ExtTriggerReads, ::testing::ValuesIn(kExt),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TaviroTrigger, NoSampleWithoutExternalMode) {
  Board b;
  b.scan(0, 0);
  b.w16(6, 0x40);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(b.r8(7) & 1, 1u);
  EXPECT_EQ(b.m.conversions(), 0u);
}

// convert() has already drained the FIFO, so this second read must repeat the word and leave the
// count at 0.
TEST(TaviroTrigger, EmptyFifoReadReturnsTheLastWord) {
  Board b;
  b.scan(2, 2);
  uint16_t w = b.convert();
  EXPECT_EQ(b.r16(0), w);
  EXPECT_EQ(b.m.fifo_count(), 0u);
}

// ------------------------------------------------------------------ control, status, misc registers

TEST(TaviroRegisters, ControlRegisterByteAndWordAccess) {
  Board b;
  b.w16(6, 0x0041);
  EXPECT_EQ(b.m.control(), 0x41);
  EXPECT_EQ(b.r8(6), 0x41u);
  EXPECT_EQ(b.r16(6), 0x0141u) << "bit 8 of a word read is the FIFO-empty status";
  b.w8(6, 0x4C);
  EXPECT_EQ(b.m.control(), 0x4C);
  b.m.force_control_bits(0x03);
  EXPECT_EQ(b.r8(6), 0x4Fu);
  EXPECT_EQ(b.m.control(), 0x4C) << "forced bits only show in reads";
}

TEST(TaviroRegisters, DummyReadsAndRegisterNine) {
  Board b;
  for (int i = 0; i < 499; ++i) b.r8(8);
  EXPECT_EQ(b.m.dummy_reads(), 499u);
  b.w8(9, 1);
  EXPECT_EQ(b.m.reg9(), 1);
  EXPECT_EQ(b.m.reg9_writes(), 1u);
}

// The inputs are read through offsets 16 and 17, while the outputs are checked through do_get()
// and do_set(), without register access.
TEST(TaviroRegisters, DigitalPorts) {
  Board b;
  b.m.set_di(0, 0x3C);
  b.m.set_di(1, 0xC3);
  EXPECT_EQ(b.r8(16), 0x3Cu);
  EXPECT_EQ(b.r8(17), 0xC3u);
  EXPECT_EQ(b.m.do_ports(), 2u);
  EXPECT_EQ(b.m.do_get(0), 0xA5) << "outputs start nonzero";
  EXPECT_EQ(b.m.do_get(1), 0x5A);
  b.m.do_set(1, 0x01);
  EXPECT_EQ(b.m.do_get(1), 0x01);
  EXPECT_EQ(TaviroModel(BOARD_CORVIX).do_ports(), 0u);
}

// ------------------------------------------------------------------ outputs

struct AoCase {
  const char* name;
  uint8_t ref;
  unsigned ch;
  uint16_t written;
  double ext_ref;
  uint16_t code;
  double volts;
};
void PrintTo(const AoCase& c, std::ostream* os) { *os << c.name; }

class AnalogOutput : public ::testing::TestWithParam<AoCase> {};

// Channel codes are 16-bit writes at offsets 10 and 12, and the reference byte at offset 14 serves
// both channels.
TEST_P(AnalogOutput, VoltsFromCodeAndReference) {
  const AoCase& c = GetParam();
  Board b;
  b.m.set_external_reference(c.ext_ref);
  b.w8(14, c.ref);
  b.w16(10 + 2 * c.ch, c.written);
  EXPECT_EQ(b.m.ao_reference(), c.ref);
  EXPECT_EQ(b.m.ao_code(c.ch), c.code);
  EXPECT_NEAR(b.m.ao_volts(c.ch), c.volts, 1e-9);
}

// Volts are reference * code / 4096. Bits 0 and 1 of the reference byte belong to channel 0, bits
// 2 and 3 to channel 1; the lower bit of a pair picks 10 V over 5 V, the upper one the external
// reference, which inverts. So 0x08 with 5 V and code 1024 gives -1.25 V. A written 0xF800 keeps
// its low 12 bits, 0x800.
const AoCase kAo[] = {
    {"Internal5V", 0x00, 0, 2048, 10, 2048, 2.5},
    {"Internal10V", 0x01, 0, 4095, 10, 4095, 10.0 * 4095 / 4096},
    {"Channel1Internal10V", 0x04, 1, 2048, 10, 2048, 5.0},
    {"Channel1IgnoresChannel0Bits", 0x03, 1, 2048, 10, 2048, 2.5},
    {"ExternalInverts", 0x02, 0, 4095, 10, 4095, -10.0 * 4095 / 4096},
    {"ExternalNegativeReference", 0x02, 0, 2048, -10, 2048, 5.0},
    {"Channel1External", 0x08, 1, 1024, 5, 1024, -1.25},
    {"TwelveBitsOnly", 0x00, 0, 0xF800, 10, 0x800, 2.5},
};

INSTANTIATE_TEST_SUITE_P(Taviro, AnalogOutput, ::testing::ValuesIn(kAo),
                         [](const auto& info) { return std::string(info.param.name); });

// The same two writes give 5 V on channel 0 of a board with outputs.
TEST(TaviroOutput, BoardsWithoutOutputsGiveZeroVolts) {
  Board b(BOARD_TAVIRO_L);
  b.w8(14, 0x01);
  b.w16(10, 2048);
  EXPECT_EQ(b.m.ao_volts(0), 0.0);
}

// ------------------------------------------------------------------ counter 0 and the pacer

TEST(TaviroCounter, ExternalPulsesCountOnlyWithBitSix) {
  Board b;
  b.w16(30, 0x30);
  b.w16(24, 0xFF);
  b.w16(24, 0xFF);
  b.m.pulses(7);  // bit 6 clear: the input is not connected
  EXPECT_EQ(b.m.timer().count(0), 0xFFFF);
  EXPECT_EQ(b.m.ignored_pulses(), 7u);
  b.w8(6, 0x40);
  b.m.pulses(10);
  // A zero control byte latches counter 0, so both byte reads that follow come from one count:
  // 65535 - 10 = 65525.
  b.w16(30, 0x00);
  EXPECT_EQ(b.r8(24) | (b.r8(24) << 8), 65525u);
}

// A loaded 0 counts as 65536, so 1000 pulses leave 64536. Setting bit 6 takes the counter off the
// internal clock, and with no input frequency the count stands still.
TEST(TaviroCounter, InternalClockFollowsTime) {
  Board b;
  b.w8(30, 0x30);
  b.w8(24, 0);
  b.w8(24, 0);
  b.m.time_advanced(1000, 1000);  // 1 ms at 1 MHz
  EXPECT_EQ(b.m.timer().count(0), 65536 - 1000);
  b.w8(6, 0x40);
  b.m.time_advanced(2000, 1000);  // external input, no frequency set
  EXPECT_EQ(b.m.timer().count(0), 65536 - 1000);
}

// Each 1.1 ms step is worth 2.75 pulses and the ten steps 27.5, of which 27 are counted. Dropping
// the fraction at each step would give 20.
TEST(TaviroCounter, InputFrequencyBecomesPulses) {
  Board b;
  b.w8(6, 0x40);
  b.w8(30, 0x30);
  b.w8(24, 0xFF);
  b.w8(24, 0xFF);
  b.m.set_input_frequency(2500.0);
  for (int i = 1; i <= 10; ++i) b.m.time_advanced(uint64_t(i) * 1100, 1100);  // 11 ms in steps
  EXPECT_EQ(b.m.timer().count(0), 65535 - 27) << "fractions of a pulse carry over";
}

// 0x36 is counter 0 in mode 3 with two count bytes. 0x03E8 is 1000, and 1 MHz / 1000 = 1000 Hz.
TEST(TaviroCounter, SquareWaveFrequency) {
  Board b;
  b.w8(30, 0x36);
  b.w8(24, 0xE8);
  b.w8(24, 0x03);
  EXPECT_DOUBLE_EQ(b.m.counter0_output_hz(), 1000.0);
}

// 0x74 and 0xB4 put counters 1 and 2 in mode 2. The 10 MHz clock goes through both divisors: 10e6
// / (2 * 50) = 100 kHz. A divisor written as 0 divides by 65536.
TEST(TaviroAcquisition, PacerFromTheCounterWrites) {
  Board b;
  // 16-bit port writes carrying bytes, as the pacer set-up makes them
  for (auto [off, v] : std::vector<std::pair<uint32_t, uint32_t>>{
           {30, 0x74}, {26, 2}, {26, 0}, {30, 0xB4}, {28, 50}, {28, 0}})
    b.w16(off, v);
  EXPECT_EQ(b.m.timer().loaded(1), 2u);
  EXPECT_EQ(b.m.timer().loaded(2), 50u);
  EXPECT_DOUBLE_EQ(b.m.pacer_rate_hz(), 100000.0);
  b.w16(30, 0x74);
  b.w16(26, 0);
  b.w16(26, 0);
  EXPECT_DOUBLE_EQ(b.m.pacer_rate_hz(), 10e6 / (65536.0 * 50));
}

// Source 0 sets bit 1 (0x42) and source 1 sets bits 2 and 3 (0x4C), with bit 6 left alone
// throughout. Stopping with true leaves the source bits in place; stopping with false clears them.
// The rate is 10e6 / (3 * 33333), about 100 Hz.
TEST(TaviroAcquisition, StartAndStopSetTheSourceBits) {
  Board b;
  b.scan(0, 1);
  b.w16(6, 0x40);
  lumsim::AcqStart a;
  a.trig_src = 0;
  a.divisor1 = 3;
  a.divisor2 = 33333;
  b.m.acquisition_started(a);
  EXPECT_EQ(b.m.control(), 0x42);
  EXPECT_NEAR(b.m.pacer_rate_hz(), 100.0, 0.01) << "the kernel loads the pacer";
  EXPECT_EQ(b.m.timer().mode(1), 2u);
  b.m.acquisition_stopped(true);
  EXPECT_EQ(b.m.control(), 0x42);
  b.m.acquisition_stopped(false);
  EXPECT_EQ(b.m.control(), 0x40);
  a.trig_src = 1;
  b.m.acquisition_started(a);
  EXPECT_EQ(b.m.control(), 0x4C);
}

// No time_advanced() call is needed, as successive conversions are one pacer period apart. Channel
// 0 gets the even samples: -4 V is 2048 - 1638.4, rounded to 410, and sample 50 falls at 0.5 ms,
// where the 1 kHz ramp crosses 0 V.
TEST(TaviroAcquisition, ConvertNextWalksTheScanAtThePacerRate) {
  Board b;
  b.scan(0, 1);
  b.m.set_signal(0, Signal{Signal::Ramp, 0.0, 4.0, 1000.0, 0.0});
  b.m.set_voltage(1, -2.5);
  lumsim::AcqStart a;
  a.divisor1 = 2;
  a.divisor2 = 50;  // 100 kS/s: the ramp's period is 100 samples
  b.m.acquisition_started(a);
  std::vector<uint16_t> w;
  for (int i = 0; i < 52; ++i) w.push_back(b.m.convert_next());
  EXPECT_EQ(w[1], 1024) << "channel 1";
  EXPECT_EQ(w[0], 410) << "the ramp starts at -4 V";
  EXPECT_EQ(w[50], 2048) << "sample 50 is half a ramp later";
  EXPECT_GT(w[2], w[0]);
}

TEST(TaviroModels, VariantTable) {
  struct Row {
    uint32_t type;
    unsigned channels, half, ao;
    bool dio;
  };
  const Row rows[] = {
      {BOARD_TAVIRO, 16, 2048, 2, true},     {BOARD_TAVIRO_L, 16, 2048, 0, true},
      {BOARD_TAVIRO_HG, 16, 2048, 2, true},  {BOARD_TAVIRO_HGL, 16, 2048, 0, true},
      {BOARD_BELVANE_L, 16, 512, 0, true},   {BOARD_BELVANE, 16, 512, 2, true},
      {BOARD_CORVIX, 32, 2048, 0, false},    {BOARD_CORVIX_B, 32, 2048, 0, false},
  };
  for (const Row& r : rows) {
    TaviroModel m(r.type);
    EXPECT_EQ(m.variant().channels, r.channels) << std::hex << r.type;
    EXPECT_EQ(m.half_fifo(), r.half) << std::hex << r.type;
    EXPECT_EQ(m.variant().ao_channels, r.ao) << std::hex << r.type;
    EXPECT_EQ(m.variant().dio, r.dio) << std::hex << r.type;
    EXPECT_EQ(m.device_type(), r.type);
    EXPECT_FALSE(m.describe().empty());
  }
  // An unknown type is still reported as given, but the board behaves as the plain Taviro variant.
  TaviroModel unknown(0x1234);
  EXPECT_EQ(unknown.device_type(), 0x1234u);
  EXPECT_EQ(unknown.variant().device_type, BOARD_TAVIRO);
}

TEST(TaviroModels, Registry) {
  const std::pair<const char*, uint32_t> names[] = {
      {"taviro", BOARD_TAVIRO},       {"taviro_l", BOARD_TAVIRO_L},   {"taviro_hg", BOARD_TAVIRO_HG},
      {"taviro_hgl", BOARD_TAVIRO_HGL}, {"belvane_l", BOARD_BELVANE_L}, {"belvane", BOARD_BELVANE},
      {"corvix", BOARD_CORVIX},       {"corvix_b", BOARD_CORVIX_B},   {"jexil", BOARD_JEXIL},
  };
  for (auto [name, type] : names) {
    const lumsim::ModelInfo* info = lumsim::find_model(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(info->device_type, type) << name;
    // 32 bytes take in the highest register used here, a 16-bit access to the timer control port
    // at offset 30.
    EXPECT_EQ(info->iolength, 32u) << name;
    auto board = info->make(info->device_type);
    auto* m = dynamic_cast<TaviroModel*>(board.get());
    ASSERT_NE(m, nullptr) << name;
    EXPECT_EQ(m->variant().device_type, type) << name;
  }
  // a node of an unknown type keeps its entry's variant
  auto hg = lumsim::find_model("taviro_hg")->make(0x1234);
  // Built directly, type 0x1234 falls back to BOARD_TAVIRO; made through a registry entry it must
  // keep that entry's gains and outputs instead.
  EXPECT_EQ(dynamic_cast<TaviroModel&>(*hg).variant().device_type, BOARD_TAVIRO_HG);
}

}  // namespace

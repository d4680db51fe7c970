// The 8254 timer model: byte protocol, latches, read-back, counting modes.
#include <gtest/gtest.h>

#include <ostream>

#include "timer8254.h"

namespace {

using lumsim::Timer8254;

constexpr uint32_t kCtl = 30;
// The counter ports lie two apart, which latch_read() relies on when it works out a port from the
// counter number.
constexpr uint32_t kC0 = 24, kC1 = 26, kC2 = 28;

// Programs counter at `off` with control word `cw` and the bytes of `count` as the RW mode asks.
void program(Timer8254& t, uint8_t cw, uint32_t off, uint16_t count) {
  // The control word goes first: it sets which bytes the counter expects and makes the next write
  // count as the first byte.
  t.write(kCtl, cw);
  // Bits 4 and 5 hold the RW mode: 1 takes the low byte, 2 the high byte, 3 the low then the high.
  // For 0x74 this gives 3, so two writes follow.
  switch ((cw >> 4) & 3) {
    case 1:
      t.write(off, uint8_t(count));
      break;
    case 2:
      t.write(off, uint8_t(count >> 8));
      break;
    default:
      t.write(off, uint8_t(count));
      t.write(off, uint8_t(count >> 8));
  }
}

// The low byte comes first, so the counter must be in two-byte mode with no half-finished read.
// The separate statements fix the order of the two reads.
uint16_t read16(Timer8254& t, uint32_t off) {
  uint16_t lo = t.read(off);
  return uint16_t(lo | (t.read(off) << 8));
}

// Zero RW bits make the control byte a latch command for the counter in bits 6 and 7, so counter 1
// is latched with 0x40.
uint16_t latch_read(Timer8254& t, unsigned c) {
  t.write(kCtl, uint8_t(c << 6));
  return read16(t, kC0 + 2 * c);
}

// 0x30 is counter 0, two bytes, mode 0, binary. The total of control writes includes the latch
// command, the count per counter does not.
TEST(Timer8254, ModeZeroLoadOnTheHighByteThenLatch) {
  Timer8254 t;
  t.write(kCtl, 0x30);
  t.write(kC0, 0xFF);
  EXPECT_FALSE(t.armed(0)) << "the count is loaded with its second byte";
  t.write(kC0, 0xFF);
  EXPECT_TRUE(t.armed(0));
  EXPECT_EQ(t.loaded(0), 65535u);
  EXPECT_EQ(t.mode(0), 0u);
  EXPECT_FALSE(t.bcd(0));
  EXPECT_EQ(latch_read(t, 0), 65535);
  EXPECT_EQ(t.control_writes(), 2u);
  EXPECT_EQ(t.control_writes(0), 1u) << "a latch command is not a control word";
}

// The first latch holds 1000 while ten pulses bring the live count to 990. Reading both bytes
// frees the latch, so later latches take effect again.
TEST(Timer8254, LatchedCountStaysUntilReadAndLaterLatchesAreIgnored) {
  Timer8254 t;
  program(t, 0x30, kC0, 1000);
  t.write(kCtl, 0x00);
  t.clock(0, 10);
  t.write(kCtl, 0x00);  // ignored: the first latch has not been read
  EXPECT_EQ(read16(t, kC0), 1000);
  EXPECT_EQ(read16(t, kC0), 990) << "no latch pending: the live count";
  EXPECT_EQ(latch_read(t, 0), 990);
  t.clock(0, 5);
  EXPECT_EQ(latch_read(t, 0), 985);
}

TEST(Timer8254, ReadBackGivesStatusFirstThenTheCount) {
  Timer8254 t;
  program(t, 0x36, kC0, 1000);  // mode 3, low then high, binary
  t.clock(0, 100);
  // 0xC2 is a read-back for counter 0 with bits 4 and 5 clear, which latches both count and
  // status. The status byte must be read before the two count bytes.
  t.write(kCtl, 0xC2);
  uint8_t status = t.read(kC0);
  // The status byte holds the BCD flag in bit 0, the mode in bits 1 to 3, the RW mode in bits 4
  // and 5 and the null count flag in bit 6.
  EXPECT_EQ((status >> 1) & 7, 3);
  EXPECT_EQ(status & 0x30, 0x30);
  EXPECT_EQ(status & 1, 0);
  EXPECT_FALSE(status & 0x40) << "a count is loaded";
  EXPECT_EQ(read16(t, kC0), 800) << "mode 3 counts by two";

  // status only (bit 5 set): the count read after it is live
  program(t, 0x30, kC0, 500);
  t.write(kCtl, 0xE2);
  EXPECT_EQ((t.read(kC0) >> 1) & 7, 0);
  t.clock(0, 1);
  EXPECT_EQ(read16(t, kC0), 499);

  // after a control word and before a count: null count set
  t.write(kCtl, 0x30);
  t.write(kCtl, 0xC2);
  EXPECT_TRUE(t.read(kC0) & 0x40);
}

// In 0xCC, bits 2 and 3 pick counters 1 and 2, so one command latches both. Each counter then
// gives its own status and count, whatever is read from the other.
TEST(Timer8254, ReadBackOfSeveralCounters) {
  Timer8254 t;
  program(t, 0x74, kC1, 2);   // counter 1 mode 2
  program(t, 0xB9, kC2, 0);   // counter 2 mode 4 BCD
  t.write(kCtl, 0xCC);        // count and status of counters 1 and 2
  EXPECT_EQ((t.read(kC1) >> 1) & 7, 2);
  EXPECT_EQ(read16(t, kC1), 2);
  uint8_t s2 = t.read(kC2);
  EXPECT_EQ((s2 >> 1) & 7, 4);
  EXPECT_EQ(s2 & 1, 1);
  EXPECT_EQ(read16(t, kC2), 0);
}

// One counting case: control word, count, pulses, expected count and completed cycles.
struct CountCase {
  const char* name;
  uint8_t cw;
  uint16_t load;
  uint64_t pulses;
  uint16_t count;
  uint64_t cycles;
  uint32_t period;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class Counting : public ::testing::TestWithParam<CountCase> {};

// A load of 0 shows as 65536 in loaded() even in BCD, where the period is 10000. BCD loads stay
// raw in loaded(): 0x1234 has a period of 1234.
TEST_P(Counting, CountsDownAsProgrammed) {
  const CountCase& c = GetParam();
  Timer8254 t;
  program(t, c.cw, kC0, c.load);
  EXPECT_EQ(t.clock(0, c.pulses), c.cycles);
  EXPECT_EQ(t.count(0), c.count);
  EXPECT_EQ(latch_read(t, 0), c.count);
  EXPECT_EQ(t.period(0), c.period);
  EXPECT_EQ(t.loaded(0), c.load ? c.load : 65536u);
}

// The cycles column is what clock() returns. Mode 0 completes one whenever it reaches zero, so 100
// + 3 * 65536 pulses make 4. Mode 2 reloads: 1000000000007 pulses on 1000 are 1000000000 cycles
// and 7 pulses, leaving 993. Mode 3 runs through the count twice in a cycle: with 10, five pulses
// end the first half and two more leave 6.
const CountCase kCounting[] = {
    {"Mode0ReachesZero", 0x30, 3, 3, 0, 1, 3},
    {"Mode0WrapsThroughFFFF", 0x30, 3, 4, 0xFFFF, 1, 3},
    {"Mode0LoadedZeroIs65536", 0x30, 0, 1, 0xFFFF, 0, 65536},
    {"Mode0ZeroReachedAfter65536", 0x30, 0, 65536, 0, 1, 65536},
    {"Mode0ManyWraps", 0x30, 100, 100 + 3 * 65536ull, 0, 4, 100},
    {"Mode2Reloads", 0x34, 4, 4, 4, 1, 4},
    {"Mode2MidCycle", 0x34, 4, 6, 2, 1, 4},
    {"Mode2Huge", 0x34, 1000, 1000000000007ull, 993, 1000000000, 1000},
    {"Mode3ByTwo", 0x36, 10, 3, 4, 0, 10},
    {"Mode3SecondHalf", 0x36, 10, 7, 6, 0, 10},
    {"Mode4Bcd", 0x39, 0x1234, 35, 0x1199, 0, 1234},
    {"Mode4BcdZeroIs10000", 0x39, 0, 1, 0x9999, 0, 10000},
    {"Mode0BcdWraps", 0x31, 0x0002, 3, 0x9999, 1, 2},
    {"Mode2Bcd", 0x35, 0x0010, 25, 0x0005, 2, 10},
    {"Mode6IsMode2", 0x3C, 5, 5, 5, 1, 5},
};

INSTANTIATE_TEST_SUITE_P(Timer8254, Counting, ::testing::ValuesIn(kCounting),
                         [](const auto& info) { return std::string(info.param.name); });

// In single-byte modes one write loads the counter and one read returns its byte. The byte not
// written is zero, so high byte 0x34 programs 0x3400.
TEST(Timer8254, SingleByteModes) {
  Timer8254 t;
  program(t, 0x50, kC1, 0x12);  // counter 1, low byte only
  EXPECT_EQ(t.loaded(1), 0x12u);
  EXPECT_EQ(t.rw(1), 1u);
  EXPECT_EQ(t.read(kC1), 0x12);
  program(t, 0xA4, kC2, 0x3400);  // counter 2, high byte only, mode 2
  EXPECT_EQ(t.programmed(2), 0x3400);
  EXPECT_EQ(t.read(kC2), 0x34);
  EXPECT_EQ(t.mode(2), 2u);
}

// The first byte of a new count halts mode 0 at 90, so the five pulses are lost. The second byte
// completes the load of 0x0050.
TEST(Timer8254, ModeZeroStopsCountingBetweenTheTwoBytes) {
  Timer8254 t;
  program(t, 0x30, kC0, 100);
  t.clock(0, 10);
  t.write(kC0, 0x50);
  EXPECT_EQ(t.clock(0, 5), 0u);
  EXPECT_EQ(t.count(0), 90);
  t.write(kC0, 0x00);
  EXPECT_EQ(t.count(0), 0x50);
}

// A control word alone does not arm a counter, so pulses have no effect and the output frequency
// is 0.
TEST(Timer8254, NoCountingBeforeALoad) {
  Timer8254 t;
  EXPECT_EQ(t.clock(0, 100), 0u);
  EXPECT_EQ(t.count(0), 0);
  t.write(kCtl, 0x34);
  EXPECT_EQ(t.clock(0, 100), 0u);
  EXPECT_EQ(t.output_hz(0, 1e6), 0.0);
}

// Counters 1 and 2 are chained here as the board's pacer does it: 10 MHz / 2 = 5 MHz, and 5 MHz /
// 50 = 100 kHz.
TEST(Timer8254, OutputFrequencyInModesTwoAndThree) {
  Timer8254 t;
  program(t, 0x74, kC1, 2);
  program(t, 0xB6, kC2, 50);
  program(t, 0x30, kC0, 50);
  EXPECT_DOUBLE_EQ(t.output_hz(1, 10e6), 5e6);
  EXPECT_DOUBLE_EQ(t.output_hz(2, 5e6), 1e5);
  EXPECT_EQ(t.output_hz(0, 10e6), 0.0) << "mode 0 is not periodic";
}

// With a count of 4, mode 3 is high for two pulses and low for the next two.
TEST(Timer8254, OutputPin) {
  Timer8254 t;
  program(t, 0x30, kC0, 3);
  EXPECT_FALSE(t.output(0));
  t.clock(0, 3);
  EXPECT_TRUE(t.output(0)) << "mode 0: high at terminal count";
  t.clock(0, 5);
  EXPECT_TRUE(t.output(0)) << "and it stays high";
  program(t, 0x36, kC0, 4);
  EXPECT_TRUE(t.output(0));
  t.clock(0, 2);
  EXPECT_FALSE(t.output(0)) << "mode 3: low in the second half";
}

// If the half-read latch survived the new control word, the next read would start with the old
// high byte 0x12 instead of the low byte 0x78.
TEST(Timer8254, ControlWordClearsPendingLatchesAndFlipFlops) {
  Timer8254 t;
  program(t, 0x30, kC0, 0x1234);
  t.write(kCtl, 0x00);
  EXPECT_EQ(t.read(kC0), 0x34);  // half a latched count read
  program(t, 0x30, kC0, 0x5678);
  EXPECT_EQ(read16(t, kC0), 0x5678);
}

// The arguments are the first counter port, the spacing and the control port, so counter 1 is at
// 0x0D. Bytes 0x10 and 0x27 make 0x2710 = 10000. The write at 0x10 is outside the claimed ports
// and must not be counted.
TEST(Timer8254, OtherOffsets) {
  Timer8254 t(0x0C, 1, 0x0F);
  EXPECT_TRUE(t.claims(0x0C));
  EXPECT_TRUE(t.claims(0x0E));
  EXPECT_TRUE(t.claims(0x0F));
  EXPECT_FALSE(t.claims(0x10));
  t.write(0x0F, 0x70);
  t.write(0x0D, 0x10);
  t.write(0x0D, 0x27);
  EXPECT_EQ(t.loaded(1), 10000u);
  t.write(0x10, 0x30);  // not the timer's
  EXPECT_EQ(t.control_writes(), 1u);
}

// A cleared count reads as 65536 in loaded(), like a programmed 0, so armed() is what tells an
// unloaded counter apart.
TEST(Timer8254, ResetForgetsEverything) {
  Timer8254 t;
  program(t, 0x34, kC1, 7);
  t.reset();
  EXPECT_FALSE(t.armed(1));
  EXPECT_EQ(t.loaded(1), 65536u);
  EXPECT_EQ(t.control_writes(), 0u);
}

}  // namespace

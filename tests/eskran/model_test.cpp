// The simulated Eskran board on its own: the multiplexer pointer, the converter's data bytes and
// status, queued external triggers, the output latch and the trimmers.
#include <gtest/gtest.h>

#include <vector>

#include "eskran_model.h"
#include "lumdevice.h"

namespace esktest {
namespace {

using lumsim::EskranModel;
using lumsim::EskranTrimmer;

// The pointer returns to the start after the stop channel, even when the start is the higher
// number. With start equal to stop it stays on that channel.
TEST(EskranModel, PointerRunsFromStartToStopAndWrapsPastFifteen) {
  EskranModel m(BOARD_ESKRAN_HGU);
  m.write(2, 1, 0x1E);  // stop 1, start 14
  std::vector<unsigned> chans;
  for (int i = 0; i < 6; ++i) chans.push_back(m.convert_next() & 0xFu);
  EXPECT_EQ(chans, (std::vector<unsigned>{14, 15, 0, 1, 14, 15}));
  m.write(2, 1, 0x55);
  EXPECT_EQ(m.convert_next() & 0xFu, 5u);
  EXPECT_EQ(m.convert_next() & 0xFu, 5u);
}

TEST(EskranModel, SoftwareConversionIsBusyThenReady) {
  EskranModel m(BOARD_ESKRAN_HDU);
  m.write(2, 1, 0x33);
  m.write(1, 1, 0);          // +/-5 V on channel 3
  m.set_voltage(3, 2.5);     // code 3072 = 0xC00
  // Two status reads answer busy (0x80) before the ready flag (0x10) appears.
  m.set_busy_reads(2);
  m.write(0, 1, 0);
  EXPECT_EQ(m.read(8, 1), 0x80u);
  EXPECT_EQ(m.read(8, 1), 0x80u);
  EXPECT_EQ(m.read(8, 1), 0x10u);
  // Code 0xC00 is split: its upper eight bits are in register 1, its lower four in the high half
  // of register 0.
  EXPECT_EQ(m.read(1, 1), 0xC0u);
  EXPECT_EQ(m.read(0, 1), 0x03u);  // data bits 3-0 (0) and the channel
  // A write to register 8 clears the ready flag, whatever its value may be here.
  m.write(8, 1, 0);
  EXPECT_EQ(m.read(8, 1), 0x00u);
}

TEST(EskranModel, ExternalTriggersConvertOneAtATimeAsTheFlagIsCleared) {
  EskranModel m(BOARD_ESKRAN_HGU);
  m.write(2, 1, 0x10);  // channels 0 and 1
  m.queue_ext_triggers(2);
  EXPECT_EQ(m.conversions(), 0u) << "not in external mode yet";
  // Entering external mode uses up the first queued trigger at once. The second waits until the
  // ready flag is cleared.
  m.write(9, 1, 2);
  EXPECT_EQ(m.conversions(), 1u);
  EXPECT_EQ(m.read(0, 1) & 0xFu, 0u);
  m.write(8, 1, 0);
  EXPECT_EQ(m.conversions(), 2u);
  EXPECT_EQ(m.read(0, 1) & 0xFu, 1u);
  m.write(8, 1, 0);
  EXPECT_EQ(m.read(8, 1), 0x00u);
  EXPECT_EQ(m.queued_ext_triggers(), 0u);
}

TEST(EskranModel, OutputTakesItsCodeOnTheHighByte) {
  EskranModel m(BOARD_ESKRAN_HDU);
  // The low four bits of the code sit in the high half of register 4 and are just held. The write
  // to register 5 updates the output: 0xFFF = 4095, or 4095 * 5 / 4096 = 4.9988 V.
  m.write(4, 1, 0xF0);
  EXPECT_EQ(m.ao_updates(), 0u);
  m.write(5, 1, 0xFF);
  EXPECT_EQ(m.ao_code(), 4095);
  EXPECT_NEAR(m.ao_volts(), 4.9988, 1e-4);
  m.set_trimmer(EskranTrimmer::VR6, 0.01);
  EXPECT_NEAR(m.ao_volts(), 5.0088, 1e-4);
}

TEST(EskranModel, TrimmersMoveTheCodes) {
  EskranModel m(BOARD_ESKRAN_HDU);
  m.write(2, 1, 0x00);
  m.write(1, 1, 0);  // +/-5 V
  EXPECT_EQ(m.code_of(0), 2048);
  m.set_trimmer(EskranTrimmer::VR3, -1);
  EXPECT_EQ(m.code_of(0), 2047);
  m.set_trimmer(EskranTrimmer::VR3, 0);
  m.set_trimmer(EskranTrimmer::VR4, 5.0 / 2048);  // one LSB at the input
  EXPECT_EQ(m.code_of(0), 2049);
  m.write(1, 1, 7);  // 0 to 1.25 V
  m.set_trimmer(EskranTrimmer::VR4, 0);
  m.set_trimmer(EskranTrimmer::VR1, 1);
  // On this unipolar range 0 V is code 0, so an offset of one gives 1.
  EXPECT_EQ(m.code_of(0), 1);
  m.set_loopback(true);
  m.write(4, 1, 0);
  m.write(5, 1, 0x80);  // 2048: 2.5 V
  m.write(1, 1, 0);
  m.set_trimmer(EskranTrimmer::VR1, 0);
  // Loopback feeds the 2.5 V output to the input: 2048 + 2.5 / 5 * 2048 = 3072.
  EXPECT_EQ(m.code_of(0), 3072);
  m.set_trimmer(EskranTrimmer::VR2, 0.001);  // +0.1 % gain
  // The gain error acts on the voltage: 2.5025 V is 1025 steps above 2048.
  EXPECT_EQ(m.code_of(0), 3073);
}

}  // namespace
}  // namespace esktest

// The pin-level serial EEPROM model as a driver would clock it: whole frames execute, partial
// frames are counted and dropped, writes need the enable latch, a busy chip ignores the clock.
#include <gtest/gtest.h>

#include "hestrel_model.h"
#include "serial_eeprom.h"

namespace {

using lumsim::SerialEeprom;

// Drives one chip: select, a start bit, then bits MSB first (data sampled at rising edges).
class Clock {
 public:
  explicit Clock(SerialEeprom& c) : chip_(c) {}
  void select() {
    chip_.pins(false, false, false);
    chip_.pins(true, false, false);
  }
  void deselect() { chip_.pins(false, false, false); }
  void bit(bool b) {
    chip_.pins(true, false, b);
    chip_.pins(true, true, b);
  }
  void bits(unsigned v, int n) {
    for (int i = n - 1; i >= 0; --i) bit((v >> i) & 1u);
  }
  void frame(unsigned cmd10, int data_bits = 0, unsigned data = 0) {
    select();
    bit(true);
    bits(cmd10, 10);
    if (data_bits) bits(data, data_bits);
    deselect();
  }
  uint16_t read(unsigned addr) {
    select();
    bit(true);
    bits(0x200 | addr, 10);
    uint16_t w = 0;
    for (int i = 0; i < 16; ++i) {
      bit(false);
      w = uint16_t(w << 1 | (chip_.sdo() ? 1 : 0));
    }
    deselect();
    return w;
  }

 private:
  SerialEeprom& chip_;
};

TEST(SerialEeprom, WriteNeedsEnableAndKeepsTheChipBusyForAWhile) {
  SerialEeprom chip;
  Clock c(chip);
  c.frame(0x100 | 5, 16, 0x1234);  // WRITE without EWEN: nothing
  EXPECT_EQ(chip.word(5), 0xFFFF);
  EXPECT_EQ(chip.write_cycles(5), 0u);
  c.frame(0x0C0);  // EWEN
  c.frame(0x100 | 5, 16, 0x1234);
  EXPECT_EQ(chip.word(5), 0x1234);
  EXPECT_EQ(chip.write_cycles(5), 1u);
  // busy: SDO 0 while selected, clock ignored (a READ now does nothing)
  c.select();
  EXPECT_FALSE(chip.sdo());
  c.deselect();
  chip.elapse(2000);
  c.select();
  EXPECT_TRUE(chip.sdo());
  c.deselect();
  EXPECT_EQ(c.read(5), 0x1234);
  c.frame(0x000);  // EWDS
  EXPECT_FALSE(chip.write_enabled());
}

TEST(SerialEeprom, PartialFramesAreCountedAndNotExecuted) {
  SerialEeprom chip;
  Clock c(chip);
  c.frame(0x0C0);
  c.select();
  c.bit(true);
  c.bits(0x1F, 6);  // a command cut short
  c.deselect();
  EXPECT_EQ(chip.bad_frames(), 1u);
  c.select();
  c.bit(true);
  c.bits(0x100 | 9, 10);
  c.bits(0xAB, 8);  // half the data
  c.deselect();
  EXPECT_EQ(chip.bad_frames(), 2u);
  EXPECT_EQ(chip.word(9), 0xFFFF);
}

TEST(SerialEeprom, ReadPutsADummyZeroThenTheWordAndFlakyAnswersAlternate) {
  SerialEeprom chip;
  Clock c(chip);
  chip.set_word(0x42, 0xA5C3);
  c.select();
  c.bit(true);
  c.bits(0x200 | 0x42, 10);
  EXPECT_FALSE(chip.sdo());  // the dummy bit right after A0
  c.deselect();
  EXPECT_EQ(c.read(0x42), 0xA5C3);
  chip.flaky_reads[0x42] = 2;
  chip.flaky_mask = 0x8000;
  const uint16_t a = c.read(0x42), b = c.read(0x42);
  EXPECT_NE(a, b);
  EXPECT_EQ(c.read(0x42), 0xA5C3);
  EXPECT_EQ(chip.frames(2), 5u);
}

TEST(SerialEeprom, EraseAllAndWriteAllOnlyWhenEnabledAndNotProtected) {
  SerialEeprom chip;
  chip.fill(0);
  Clock c(chip);
  c.frame(0x040, 16, 0x5A5A);  // WRAL disabled
  EXPECT_EQ(chip.word(100), 0u);
  c.frame(0x0C0);
  chip.write_protect = true;
  c.frame(0x080);  // ERAL protected
  EXPECT_EQ(chip.word(100), 0u);
  chip.write_protect = false;
  c.frame(0x040, 16, 0x5A5A);
  chip.elapse(2000);
  EXPECT_EQ(chip.word(100), 0x5A5A);
  chip.stuck_low[7] = 0x0001;
  c.frame(0x100 | 7, 16, 0x00FF);
  EXPECT_EQ(chip.word(7), 0x00FE);
}

TEST(HestrelModelAdc, ConversionIsTwelveBitsAfterThreeEmptyClocks) {
  lumsim::HestrelModel m;
  m.write(0x14, 2, 0x100);  // self-calibration: the reference
  m.write(0x28, 2, 3);      // +10 V
  auto line = [&m](unsigned v) { m.write(0x16, 2, v); };
  const int expect = m.adc_code(10.0);
  line(0x4);  // chip select high, clock low
  line(0x0);  // chip select falls: sample
  int result = 0;
  for (int k = 1; k <= 15; ++k) {
    line(0x1);
    const int bit = (m.read(0x16, 2) >> 1) & 1;
    line(0x0);
    if (k >= 4) result = result * 2 + bit;
  }
  EXPECT_EQ(result, expect);
  EXPECT_EQ(m.conversions(), 1u);
}

}  // namespace

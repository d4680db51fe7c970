// A 93C66-class serial EEPROM in 16-bit organisation (256 words, 8-bit word address), modelled
// at the pin level as a driver toggles its lines, and a pair of them behind one pin register.
//
// Frames: chip select high, a start bit 1, two opcode bits and eight address bits (MSB first),
// then data. Opcodes: 10 READ, 01 WRITE (16 data bits), 11 ERASE, 00 with A7A6 = 11 EWEN,
// 00 EWDS, 10 ERAL, 01 WRAL (16 data bits). Writes need the write-enable latch (off at power-up)
// and keep the chip busy for a while; with chip select high, SDO then reads 0 until the cycle
// ends and 1 after. READ puts a dummy 0 on SDO after A0, then D15..D0 on the following rising
// clock edges. Chip select low ends any frame; an incomplete frame is counted and not executed.
#pragma once

#include <array>
#include <cstdint>
#include <map>

namespace lumsim {

class SerialEeprom {
 public:
  static constexpr unsigned kWords = 256;

  SerialEeprom() { mem_.fill(0xFFFF); }

  // Line levels after a pin change; edges are found by comparing with the previous levels.
  void pins(bool cs, bool sclk, bool sdi);
  bool sdo() const;
  // A write cycle ends after `busy_polls` pin reads or `busy_usec` of simulated time.
  void poll();
  void elapse(uint64_t usec);

  uint16_t word(unsigned addr) const { return mem_[addr & 0xFFu]; }
  void set_word(unsigned addr, uint16_t v) { mem_[addr & 0xFFu] = v; }
  void fill(uint16_t v) { mem_.fill(v); }
  bool write_enabled() const { return ewen_; }

  // Faults.
  bool write_protect = false;        // commands that would change the memory do nothing
  unsigned busy_polls = 40;          // pin reads a write cycle stays busy; ~0u: never ends
  uint64_t busy_usec = 1500;         // ... or this much time
  std::map<unsigned, unsigned> flaky_reads;  // address -> READ frames still answered wrongly
  uint16_t flaky_mask = 0x0001;      // bits flipped in a flaky answer (alternating with the truth)
  std::map<unsigned, uint16_t> stuck_low;     // address -> bits that never store a 1

  // Counters.
  unsigned write_cycles(unsigned addr) const {
    auto it = writes_.find(addr & 0xFFu);
    return it == writes_.end() ? 0 : it->second;
  }
  unsigned frames(unsigned opcode) const { return opcode < 4 ? frames_[opcode] : 0; }  // executed READ..ERASE
  unsigned bad_frames() const { return bad_frames_; }
  unsigned last_read_addr() const { return last_read_addr_; }

 private:
  enum class State { Idle, WaitStart, Command, Data, ReadOut, Done };
  void rising_edge(bool sdi);
  void command_complete();
  void commit(unsigned addr, uint16_t data);
  void erase_all(uint16_t data);

  std::array<uint16_t, kWords> mem_{};
  bool cs_ = false, sclk_ = false;
  State state_ = State::Idle;
  unsigned bits_ = 0;        // bits shifted in the current phase
  uint32_t shift_ = 0;
  unsigned opcode_ = 0, addr_ = 0;
  bool data_is_wral_ = false;
  uint16_t out_word_ = 0;
  int out_bit_ = -1;         // -1: dummy 0, 0..15: bit 15 - n of the word, 16: done
  bool ewen_ = false;
  unsigned busy_ = 0;        // remaining busy polls
  uint64_t busy_time_ = 0;   // time spent in the current cycle
  bool cycle_pending_ = false;
  bool frame_ok_ = false;
  std::map<unsigned, unsigned> writes_;
  std::array<unsigned, 4> frames_{};
  unsigned bad_frames_ = 0;
  unsigned last_read_addr_ = 0;
  unsigned flaky_toggle_ = 0;
};

// Two chips on one pin register: bit 0 SCLK, 1 SDI, 2 CS1, 3 CS2 (outputs, latched); bit 4 RDY
// and bit 5 SDO (inputs). RDY reads 1 unless a fault holds it low.
class EepromPins {
 public:
  void write(uint32_t value);
  uint32_t read();
  void elapse(uint64_t usec) {
    chip1_.elapse(usec);
    chip2_.elapse(usec);
  }
  SerialEeprom& chip(unsigned n) { return n == 1 ? chip1_ : chip2_; }
  const SerialEeprom& chip(unsigned n) const { return n == 1 ? chip1_ : chip2_; }

  unsigned rdy_low_reads = 0;  // after every pin write, RDY reads 0 this many times
  bool rdy_stuck_low = false;
  unsigned changes_while_not_ready = 0;  // pin writes made while RDY was still 0

 private:
  uint32_t latch_ = 0;
  unsigned rdy_wait_ = 0;
  SerialEeprom chip1_, chip2_;
};

}  // namespace lumsim

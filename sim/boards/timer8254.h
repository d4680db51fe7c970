// An 8254-compatible programmable interval timer: three 16-bit down-counters and a control
// register, at offsets the board chooses (counter n at base + n * stride, control at `control`).
//
// The model follows the chip's byte protocol: control words select a counter, its read/write
// mode (low byte, high byte, or low then high through a byte flip-flop), its counting mode and
// binary or BCD counting; a counter latch command (RW = 00) freezes the count until it has been
// read (further latches are ignored meanwhile); the read-back command (0xC0 | ...) latches the
// status byte and/or the count of the selected counters, the status being read first.
// A count is loaded as soon as its last byte arrives (the MSB in low-then-high mode), and a
// loaded 0 counts as 65536 (10000 in BCD). Counting is driven by clock(): the board feeds each
// counter the pulses of its input, so any clock rate or external input can be modelled.
#pragma once

#include <cstdint>

namespace lumsim {

class Timer8254 {
 public:
  // Counter n at base + n * stride, control register at `control` (Taviro: 24, 2, 30).
  explicit Timer8254(uint32_t base = 24, uint32_t stride = 2, uint32_t control = 30);

  // True for the four register offsets of the timer.
  bool claims(uint32_t offset) const;
  // One byte access at a claimed offset (a read of the control register returns 0xFF).
  uint8_t read(uint32_t offset);
  void write(uint32_t offset, uint8_t value);

  // `pulses` clock edges on counter c's input. Returns the number of complete output cycles
  // (reloads in modes 2 and 3, terminal counts in modes 0 and 4) they produced, which a board
  // can feed to a cascaded counter.
  uint64_t clock(unsigned c, uint64_t pulses);

  // Back to power-up: no counter programmed, every count 0, counts of control writes cleared.
  void reset();

  // ---- test view
  // Last programmed count with 0 reported as 65536 (whatever the BCD setting).
  uint32_t loaded(unsigned c) const;
  // Last programmed count as written (0..0xFFFF).
  uint16_t programmed(unsigned c) const;
  // Input pulses per counting cycle: the loaded count, BCD-decoded when counting in BCD,
  // 0 meaning 65536 (binary) or 10000 (BCD).
  uint32_t period(unsigned c) const;
  unsigned mode(unsigned c) const;  // counting mode 0..5 (6 and 7 reported as 2 and 3)
  bool bcd(unsigned c) const;
  unsigned rw(unsigned c) const;    // 1 low byte, 2 high byte, 3 low then high; 0 before any control word
  bool armed(unsigned c) const;     // a count has been loaded since the last control word
  // Current count as a read would return it (BCD-coded when counting in BCD).
  uint16_t count(unsigned c) const;
  bool output(unsigned c) const;    // the counter's OUT pin
  unsigned control_writes() const;  // every byte written to the control register
  unsigned control_writes(unsigned c) const;  // control words (not latch/read-back) for counter c
  uint64_t pulses_seen(unsigned c) const;     // input pulses counted since the last load
  // Output frequency in modes 2 and 3 for an input clock of `input_hz` (0 in other modes or
  // before a count is loaded).
  double output_hz(unsigned c, double input_hz) const;

 private:
  struct Counter {
    unsigned rw = 0, mode = 0, raw_mode = 0;
    bool bcd = false;
    bool armed = false;        // count loaded
    bool null_count = true;    // control word written, no count loaded yet
    uint16_t programmed = 0;
    uint8_t write_low = 0;
    bool write_msb_next = false;  // low-then-high mode: the next written byte is the MSB
    bool read_msb_next = false;   // low-then-high mode: the next read byte is the MSB
    uint32_t value = 0;        // current count as a number (0 .. period-1, or 0..65535/9999)
    uint64_t since_load = 0;   // pulses since the last load
    bool count_latched = false;
    uint16_t latched = 0;
    bool latched_msb_next = false;
    bool status_latched = false;
    uint8_t status = 0;
    unsigned control_words = 0;
  };

  uint32_t modulus(const Counter& k) const;  // 65536 or 10000
  uint32_t cycle(const Counter& k) const;    // pulses per cycle (period)
  uint16_t encode(const Counter& k, uint32_t v) const;
  uint32_t current(const Counter& k) const;  // current count as a number
  bool out(const Counter& k) const;
  void load(Counter& k, uint16_t word);
  void command(uint8_t value);
  int counter_at(uint32_t offset) const;

  uint32_t base_, stride_, control_;
  Counter k_[3];
  unsigned control_writes_ = 0;
};

}  // namespace lumsim

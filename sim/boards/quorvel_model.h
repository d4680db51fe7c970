// The Quorvel board model: a PC/104 digital I/O module with an eight-counter block.
//
// Register window (0x60 bytes from the I/O base):
//   0x00 byte  W: digital output latch          R: the latch read back
//   0x01 byte  R: digital input port
//   8n   word  counter n mode (n = 0..7; counter 0's mode shares 0x00 with the output latch,
//              told apart by the access width)
//   8n+2 word  counter n load value
//   8n+4 word  counter n hold value (written by the driver, replaced by a latch)
//   8n+6 byte  counter n command, remembered until the strobe applies it (a word write uses
//              its low byte)
//   0x20 byte  command strobe: every counter whose bit is set carries out its last command
//              (the word at 0x20 is counter 4's mode)
//   0x50+2k word frequency output k: bit 12 enable, bits 11-8 clock source, bits 3-0 divider - 1
//
// Commands: 0 stop, 7 reset, 1 arm, 4 start, 5 load and start, 6 latch the count into hold.
// Mode bits 11-8 select what a counter counts: 0 the 20 MHz master, 4+k frequency output k,
// 2 or 12 the counter's own input. Output clock sources: 3 = 10 MHz, 4 = 1 MHz, 5 = 100 kHz,
// 6 = 10 kHz, 7 = 1 kHz (0-2 give no clock).
//
// What a latch puts into hold, by the mode family of the counter (rules of this model, derived
// from the signal set by the test and the register state, never from elapsed time):
//   gate counter, mode low byte 0x16 with 0x9C48 on the partner c+1: the gate lasts load[c]
//     ticks of c's source; the partner, loaded with 1, counts the input edges during it:
//     hold[c+1] = 1 + floor(f * gate seconds) (16 bits)
//   pulse width, 0xA040 / 0xF040 (and 0xA840..0xAB40 / 0xF840..0xFB40): counted down from
//     load during one high (c) or low (c+1) phase of the input: hold = load - ticks, 0 when
//     the phase is longer than load ticks, load (0xFFFF) when no signal is present
//   PWM capture, 0xA048 / 0xF048 (and 0xA848.. / 0xF848..): the ticks of one high (c) or low
//     (c+1) phase; 0xFFFF when the phase does not fit 16 bits or no signal is present
//   anything else: event counting, the input edges (plus injected pulses) since the counter
//     was started, 16 bits
// The input of a counter pair (gate, pulse-width and capture modes) is the even counter's input.
// A forced hold value (force_hold) replaces the next latch of that counter.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "board_model.h"

namespace lumsim {

class QuorvelModel : public BoardModel {
 public:
  static constexpr uint32_t kWindow = 0x60;
  static constexpr double kMasterHz = 20e6;

  explicit QuorvelModel(uint32_t device_type = 0xE625u);

  uint32_t read(uint32_t offset, unsigned width) override;
  void write(uint32_t offset, unsigned width, uint32_t value) override;
  void time_advanced(uint64_t now_usec, uint64_t delta_usec) override;
  void use_demo_defaults() override;
  std::string describe() const override;

  // ---- what the test sets
  // The signal at counter n's input: frequency in Hz (0: no signal) and duty cycle (high share).
  void set_input(unsigned n, double hz, double duty = 0.5);
  void add_pulses(unsigned n, uint32_t pulses);   // edges counted by an event counter
  void force_hold(unsigned n, uint16_t value);    // replaces the next latch of counter n (queued)
  void set_digital_input(uint8_t v);

  // ---- what the test reads
  struct Counter {
    uint16_t mode = 0, load = 0, hold = 0;
    uint8_t command = 0;   // last command written, not yet necessarily applied
    bool running = false;  // started by command 4 or 5, stopped by 0 or 7
    uint32_t strobes = 0;  // commands applied
    double events = 0;     // edges counted since the start (event counting)
  };
  Counter counter(unsigned n) const;
  uint16_t freq_output_reg(unsigned k) const;
  double freq_output_hz(unsigned k) const;      // 0 when the output is off
  double source_hz(unsigned n) const;           // clock the counter's mode selects
  uint8_t digital_output() const;

  // A PWM output as the counter generates it (mode low byte 0x36): low and high time in ticks
  // of its source (load + 1, hold + 1); a counted PWM (bit 12 of the mode) runs while its gate
  // counter c - 1 (mode low byte 0x26) is open: hold[c-1] + 1 ticks of that counter's source.
  struct Pwm {
    bool configured = false, running = false, counted = false;
    double clock_hz = 0, period_s = 0, duty = 0;  // duty: high share of the period
    double gate_s = 0;                            // counted PWM: length of the gate
    uint32_t pulses = 0;                          // counted PWM: whole periods in the gate
  };
  Pwm pwm(unsigned n) const;
  // A pulse output (mode 0x0016 with load = hold = a): square wave of 2a ticks of its source.
  double pulse_period_s(unsigned n) const;

 private:
  double source_hz_locked(unsigned n) const;
  double output_hz_locked(unsigned k) const;
  void apply(unsigned n);
  uint16_t latch_value(unsigned n);

  struct Input {
    double hz = 0, duty = 0.5;
  };
  mutable std::mutex mu_;  // tests set inputs while plug-in threads reach the registers
  std::array<Counter, 8> c_{};
  std::array<Input, 8> in_{};
  std::array<std::deque<uint16_t>, 8> forced_{};
  std::array<uint16_t, 8> fout_{};
  uint8_t do_latch_ = 0, di_ = 0;
};

std::unique_ptr<BoardModel> make_quorvel_model(uint32_t device_type);

}  // namespace lumsim

// The Gorvath board model: four 12-bit outputs, the waveform stream, the 8254 (user counter
// and pacer), two digital ports and the calibration circuit (gorvath_cal_circuit.h).
//
// Registers (offsets from the I/O base; word accesses unless noted):
//   0x00, 0x02, 0x04, 0x06  data of channels 0-3 (low 12 bits kept); while 0x22 bit 0 is set a
//                           written code is held until 1 is written to 0x24
//   0x06 byte               a latch of its own: bit 6 selects counter 0's external input
//   0x12                    output control, read/write: per channel n bit 2n full scale 10 V
//                           (else 5 V), bit 2n+1 bipolar, bit 8+n fed from the waveform stream,
//                           bit 12+n external reference (full scale = the external reference)
//   0x16, 0x20, 0x26, 0x28  calibration circuit
//   0x22                    bit 0 synchronous output (read/write); 0x24 write 1: update
//   0x2A                    one 16-bit latch (a byte access is its low byte): bits 1-0 counter 0
//                           clock/gate (3 event counting), bits 3 and 4 digital port 0 and 1
//                           input (set) or output, bits 6-5 output clock (00 pacer, 01 5 MHz,
//                           10 10 MHz)
//   0x30-0x36               8254, byte protocol (a word write passes its low byte): counter 0
//                           the user counter (external pulses, or 10 MHz in pulse output),
//                           counters 1 and 2 the cascaded pacer on 10 MHz
//   0x3E                    digital ports: port 0 low byte, port 1 high byte; a read returns
//                           the output latch of an output port and the injected input of an
//                           input port; a write sets the output latches (so does request 0x6301)
//
// Waveform stream: each sample taken from the caller's buffer goes to the channel in its bits
// 13-12 when that channel's stream bit is set (else it is dropped), and is kept in the
// channel's output history. The stream runs at the fixed clock when 0x2A selects one, else at
// 10 MHz / (divisor1 * divisor2) of the start request (its sample rate when a divisor is 0).
#pragma once

#include <array>
#include <vector>

#include "board_model.h"
#include "gorvath_cal_circuit.h"
#include "timer8254.h"

namespace lumsim {

class GorvathModel : public BoardModel {
 public:
  explicit GorvathModel(uint32_t device_type = 0xC321u);

  // ---- BoardModel
  uint32_t read(uint32_t offset, unsigned width) override;
  void write(uint32_t offset, unsigned width, uint32_t value) override;
  void output_sample(uint16_t word) override;
  void acquisition_started(const AcqStart& a) override;
  double pacer_rate_hz() const override;
  unsigned do_ports() const override { return 2; }
  uint8_t do_get(unsigned port) const override { return port < 2 ? do_latch_[port] : 0; }
  void do_set(unsigned port, uint8_t value) override;
  void time_advanced(uint64_t now_usec, uint64_t delta_usec) override;
  void use_demo_defaults() override;
  std::string describe() const override;

  // ---- outputs
  uint16_t code(unsigned ch) const { return codes_[ch & 3]; }
  double ao_volts(unsigned ch) const;  // from the code, range bits and reference
  uint16_t control() const { return control_; }
  uint16_t clock_reg() const { return clock_; }
  // every code the stream put on each channel, in order (at most history_limit kept)
  const std::vector<uint16_t>& history(unsigned ch) const { return history_[ch & 3]; }
  uint64_t dropped_samples() const { return dropped_; }  // samples for a channel not in the stream
  size_t history_limit = 1u << 20;
  double external_reference = 10.0;

  // ---- counter 0 and the pacer
  Timer8254& timer() { return timer_; }
  const Timer8254& timer() const { return timer_; }
  void pulse_counter(uint64_t pulses);  // external pulses on counter 0's input
  double input_hz = 0.0;                // a frequency on counter 0's input
  uint8_t counter_select() const { return latch06_; }
  double pulse_output_hz() const;       // counter 0 in pulse output, else 0

  // ---- digital ports
  void set_input(unsigned port, uint8_t value) { di_[port & 1] = value; }
  uint8_t output_latch(unsigned port) const { return do_latch_[port & 1]; }

  GorvathCalCircuit& cal() { return cal_; }

  // forced reads of a register (width 2) for the next `count` reads
  void force_read(uint32_t offset, uint16_t value, unsigned count = 1);

 private:
  void set_code(unsigned ch, uint16_t code);

  uint32_t type_;
  std::array<uint16_t, 4> codes_{}, held_{};
  std::array<bool, 4> pending_{};
  std::array<std::vector<uint16_t>, 4> history_;
  uint64_t dropped_ = 0;
  uint16_t control_ = 0, sync_ = 0, clock_ = 0;
  uint8_t latch06_ = 0;
  std::array<uint8_t, 2> do_latch_{}, di_{};
  Timer8254 timer_{0x30, 2, 0x36};
  GorvathCalCircuit cal_;
  AcqStart start_{};
  double pulse_residue_ = 0.0;
  uint32_t forced_offset_ = 0;
  uint16_t forced_value_ = 0;
  unsigned forced_count_ = 0;
};

std::unique_ptr<BoardModel> make_gorvath_model(uint32_t device_type);

}  // namespace lumsim

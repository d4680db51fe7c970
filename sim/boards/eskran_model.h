// The Eskran board model: 16 single-ended (8 differential) 12-bit inputs behind an
// auto-advancing multiplexer, one 12-bit output, two digital ports and an 8254 whose counters
// 1 and 2 pace acquisitions and whose counter 0 is the user's. Two variants, HDU and HGU, differ
// in their input ranges. Every register is a byte register.
//
// Registers (offsets from the I/O base):
//   0  read: low byte of the last conversion, data bits 3-0 in bits 7-4, channel in bits 3-0
//      write: starts one conversion at the multiplexer pointer (software trigger, mode 0)
//   1  read: data bits 11-4 of the last conversion
//      write: range code of the channel the multiplexer points at
//   2  write: multiplexer, start channel in bits 3-0, stop channel in bits 7-4; the pointer
//      goes to the start. After each conversion it moves to the next channel, from the stop
//      channel back to the start, wrapping 15 -> 0 when the start is above the stop
//   3  read: digital input port 0; write: digital output port 0
//   4, 5  write: output code, bits 3-0 in bits 7-4 of 4, bits 11-4 in 5 (taken on the 5 write)
//   6  write: 1 enables the FIFO half-full interrupt
//   8  read: status, bit 7 busy (for a settable number of status reads after a start), bit 4
//      ready (a conversion has completed); write: clears ready, and lets the next queued
//      external trigger convert
//   9  write: control, bits 1-0 trigger source (0 software, 2 external, 3 pacer), bit 7
//      interrupt after every conversion
//   10 write: bit 1 selects the 100 kHz clock for counter 0 (else its external input)
//   11 read: digital input port 1; write: digital output port 1
//   12, 13, 14, 15: 8254 counters 0, 1, 2 and control word
//   20, 25 write: recorded (acquisition set-up)
//
// Inputs: a signal per channel (test-settable; a constant unless set otherwise), quantised with
// the range of the channel's written code; bipolar ranges have their zero at code 2048. Signals
// are evaluated at the board clock, or evenly at the requested rate during an acquisition. For
// tools and demos (use_demo_defaults) channel 0 carries a 50 Hz sine of 2 V amplitude. The six trimmers the
// calibration utility names (VR1-VR6) are error terms the operator turns: tests set them and
// see the readings and the output move.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "board_model.h"
#include "signal_source.h"
#include "timer8254.h"

namespace lumsim {

// One Eskran variant: its input ranges by code.
struct EskranVariant {
  const char* name;
  uint32_t device_type;
  unsigned ncodes;              // valid range codes 0 .. ncodes-1
  std::array<double, 12> full;  // full-scale volts per code
};
const EskranVariant& eskran_variant(uint32_t device_type);  // HGU for a type outside the family

// The calibration trimmers. Each is an error term in the unit given.
enum class EskranTrimmer {
  VR1 = 1,  // converter offset on the unipolar ranges, LSB
  VR2,      // converter gain error, fraction of full scale (0.001 = 0.1 %)
  VR3,      // converter offset on the bipolar ranges, LSB
  VR4,      // input amplifier offset, volts at the input
  VR5,      // output gain error, fraction of full scale
  VR6,      // output offset, volts
};

class EskranModel : public BoardModel {
 public:
  explicit EskranModel(uint32_t device_type);

  // ---- BoardModel
  uint32_t read(uint32_t offset, unsigned width) override;
  void write(uint32_t offset, unsigned width, uint32_t value) override;
  uint16_t convert_next() override;
  void acquisition_started(const AcqStart& a) override;
  void acquisition_stopped(bool keep_source_bits) override;
  double pacer_rate_hz() const override;
  uint32_t half_fifo() const override { return 512; }
  bool deferred_transfer() const override { return true; }
  bool bufsize_in_bytes() const override { return true; }
  void time_advanced(uint64_t now_usec, uint64_t delta_usec) override;
  void use_demo_defaults() override;
  std::string describe() const override;

  // ---- inputs
  void set_voltage(unsigned channel, double volts);  // a constant
  void set_signal(unsigned channel, const Signal& s);
  double voltage(unsigned channel) const { return channel < 16 ? signals_[channel].volts : 0.0; }
  // The output drives input 0 (the calibration loop-back of the wizards).
  void set_loopback(bool on) { loopback_ = on; }
  void set_trimmer(EskranTrimmer t, double value) { trim_[unsigned(t)] = value; }
  double trimmer(EskranTrimmer t) const { return trim_[unsigned(t)]; }
  // The code a conversion of `channel` gives now with its written range.
  uint16_t code_of(unsigned channel) const;

  // ---- conversion timing
  void set_busy_reads(unsigned n) { busy_reads_ = n; }  // status reads with busy set after a start
  void queue_ext_triggers(unsigned n);                   // external trigger pulses (mode 2)
  unsigned queued_ext_triggers() const { return ext_queue_; }

  // ---- digital ports
  void set_di(unsigned port, uint8_t v) {
    if (port < 2) di_[port] = v;
  }
  uint8_t do_port(unsigned port) const { return port < 2 ? do_[port] : 0; }

  // ---- output
  uint16_t ao_code() const { return ao_code_; }
  double ao_volts() const;  // 0 to 5 V on the on-board reference
  unsigned ao_updates() const { return ao_updates_; }

  // ---- counter 0 and the pacer
  Timer8254& timer() { return timer_; }
  const Timer8254& timer() const { return timer_; }
  void pulses(uint32_t n);  // pulses on counter 0's external input
  void set_input_frequency(double hz) { input_hz_ = hz; }
  void set_pacer_clock(double hz) { pacer_clock_ = hz; }  // the 8254's input (1 MHz)

  // ---- state seen by tests
  uint8_t range(unsigned channel) const { return channel < 16 ? range_[channel] : 0; }
  unsigned mux_start() const { return start_; }
  unsigned mux_stop() const { return stop_; }
  unsigned mux_pointer() const { return ptr_; }
  uint8_t control() const { return reg_[9]; }
  uint8_t reg(unsigned offset) const { return offset < reg_.size() ? reg_[offset] : 0; }
  unsigned conversions() const { return conversions_; }
  unsigned status_reads() const { return status_reads_; }
  const EskranVariant& variant() const { return variant_; }

 private:
  void start_conversion();
  void complete_conversion();
  void ext_trigger_check();
  unsigned next_channel(unsigned c) const;
  double input_volts(unsigned channel) const;
  double signal_time() const;  // seconds

  const EskranVariant& variant_;
  Timer8254 timer_{12, 1, 15};
  std::array<uint8_t, 32> reg_{};  // last byte written per offset
  std::array<Signal, 16> signals_{};
  std::array<uint8_t, 16> range_{};
  std::array<double, 7> trim_{};
  bool loopback_ = false;

  unsigned start_ = 0, stop_ = 0, ptr_ = 0;
  uint16_t data_ = 0;            // last conversion, 12 bits
  unsigned data_chan_ = 0;       // its channel
  bool ready_ = false;
  unsigned busy_left_ = 0, busy_reads_ = 2;
  unsigned ext_queue_ = 0;

  uint8_t di_[2] = {0, 0};
  uint8_t do_[2] = {0, 0};
  uint8_t ao_low_ = 0;
  uint16_t ao_code_ = 0;
  unsigned ao_updates_ = 0;

  double input_hz_ = 0, input_frac_ = 0, clock_frac_ = 0;
  double pacer_clock_ = 1e6;
  uint64_t now_usec_ = 0;
  bool acquiring_ = false;
  double acq_t0_ = 0, acq_rate_ = 0;
  uint64_t acq_index_ = 0;
  unsigned conversions_ = 0, status_reads_ = 0;
};

std::unique_ptr<BoardModel> make_eskran_model(uint32_t device_type);

}  // namespace lumsim

// The Taviro family board model: Taviro, TaviroL, TaviroHG, TaviroHGL, Belvane, BelvaneL,
// Corvix and CorvixB, one class with a small variant table. The Jexil model (jexil_model.h)
// builds on it.
//
// Registers (byte offsets from the I/O base):
//   0  read word: pops the FIFO (12-bit code in bits 0-11; the channel number in bits 12-15 when
//      tagging is on; an empty FIFO returns the last word again)
//   0  write: software trigger; converts only while the control register's source bits (0-3)
//      are 0x01, the sample reaching the FIFO after a settable number of status reads
//   2  write: range byte (bits 0-2 gain index, bit 4 unipolar, bit 5 differential) for every
//      channel from the multiplexer start to the stop channel
//   4, 5 write: multiplexer start and stop channel (5 bits); writing 4 resets the scan pointer
//   6  control register, byte or word (bits 0-3 conversion source: 0x01 software, 0x02 pacer,
//      0x0C external trigger; bit 6 counter 0 external clock)
//   7  read: status, bit 0 set while no sample is available (a word read of 6 returns it as bit 8)
//   8  write: clears the FIFO and resets the scan pointer; read: a dummy register (counted)
//   9  write: recorded
//   10, 12 write word: output channel 0 and 1 codes; 14 write: reference control byte
//   16, 17 read: digital input ports 0 and 1
//   24, 26, 28: 8254 counters 0-2; 30: timer control
//
// Scan: from channel c the next channel is c + 2 when c's range byte has the differential bit,
// else c + 1; after the stop channel (or the pair that holds it) the scan goes back to the start
// channel, and a start above the stop wraps through the last channel to 0. A differential
// channel reads V(2k) - V(2k+1).
//
// Signal time: polled conversions use the board clock (the time last reported through
// time_advanced); conversions of a running acquisition use the acquisition's start time plus
// sample index / pacer rate, so a paced record is sampled evenly whatever the engine's steps.
//
// Default inputs: channel 0 a 1 Hz sine of 4 V amplitude, channel 1 a 0.5 Hz ramp from -4 to
// +4 V, channel 2 a constant 1.25 V, every other channel n a constant 0.1 * n V.
// Digital outputs (kernel side, 2 ports) start at 0xA5 and 0x5A.
#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "board_model.h"
#include "digital_ports.h"
#include "signal_source.h"
#include "timer8254.h"

namespace lumsim {


// What sets one variant apart from the others.
struct TaviroVariant {
  const char* name;        // registry name
  uint32_t device_type;
  unsigned channels;       // physical channels: 16 or 32
  bool differential;       // differential pairs possible (not on the Belvane types)
  const double* full_scale;  // 32 entries, volts per gain code (0: invalid code)
  unsigned fifo;           // samples
  unsigned ao_channels;    // 0 or 2 (Jexil: 1)
  bool dio;                // digital ports
  bool counter;            // user counter 0
  unsigned bits;           // converter resolution: 12 or 16
  double counter_clock_hz; // counter 0's internal clock
};
// The variant of a device type, nullptr for a type not in the family.
const TaviroVariant* taviro_variant(uint32_t device_type);
// Every Taviro family variant (not the Jexil).
const std::vector<TaviroVariant>& taviro_variants();

class TaviroModel : public BoardModel, public SignalInputs, public DigitalLoopback {
 public:
  // A type outside the family gets the Taviro variant (the node still reports its own type).
  explicit TaviroModel(uint32_t device_type);
  TaviroModel(const TaviroVariant& variant, uint32_t device_type);

  // ---- BoardModel
  uint32_t read(uint32_t offset, unsigned width) override;
  void write(uint32_t offset, unsigned width, uint32_t value) override;
  uint16_t convert_next() override;
  void acquisition_started(const AcqStart& a) override;
  void acquisition_stopped(bool keep_source_bits) override;
  double pacer_rate_hz() const override;
  uint32_t half_fifo() const override { return variant_.fifo / 2; }
  unsigned do_ports() const override { return variant_.dio ? 2 : 0; }
  uint8_t do_get(unsigned port) const override { return port < 2 ? do_[port] : 0; }
  void do_set(unsigned port, uint8_t value) override {
    if (port < 2) do_[port] = value;
  }
  void time_advanced(uint64_t now_usec, uint64_t delta_usec) override;
  std::string describe() const override;

  // ---- inputs
  void set_signal(unsigned channel, const Signal& s) override;
  unsigned signal_channels() const override { return 32; }
  void set_voltage(unsigned channel, double volts);  // a constant
  const Signal& signal(unsigned channel) const;
  double input_volts(unsigned channel) const;  // the channel's input now (loop-back included)
  // Deterministic dither of ((n mod 1000) + 0.5) / 1000 codes instead of rounding to nearest,
  // so that 1000 consecutive conversions average to the ideal code (off by default).
  void set_dither(bool on) { dither_ = on; }

  // ---- conversion timing
  // After each software trigger, status bit 0 stays set for k status reads (default 0);
  // UINT_MAX = the sample never arrives.
  void set_fifo_empty_reads(unsigned k) { empty_reads_ = k; }
  // External trigger: a sample arrives after k status reads (default 0; UINT_MAX = never).
  void set_ext_trigger_reads(unsigned k) { ext_reads_ = k; }
  void set_sample_tag(bool on) { tag_ = on; }  // channel number in bits 12-15 of data words

  // ---- digital inputs
  void set_di(unsigned port, uint8_t value) override {
    if (port < 2) di_[port] = value;
  }
  unsigned di_ports() const override { return variant_.dio ? 2 : 0; }
  uint8_t do_latch(unsigned port) const override { return do_get(port); }

  // ---- outputs
  uint16_t ao_code(unsigned ch) const;  // last code written (12 bits; Jexil 16)
  uint8_t ao_reference() const { return ao_ref_; }
  virtual double ao_volts(unsigned ch) const;
  void set_external_reference(double volts) { ext_ref_ = volts; }
  double external_reference() const { return ext_ref_; }
  void set_loopback(int ao_channel, int ai_channel);  // -1 off
  unsigned ao_writes(unsigned ch) const { return ch < 2 ? ao_writes_[ch] : 0; }

  // ---- counter
  Timer8254& timer() { return timer_; }
  const Timer8254& timer() const { return timer_; }
  void pulses(uint32_t n);              // external pulses on counter 0's input
  void set_input_frequency(double hz);  // pulses generated as time advances
  void use_demo_defaults() override;    // a 1 kHz square wave on counter 0's input
  uint64_t ignored_pulses() const { return ignored_pulses_; }  // pulses while bit 6 was clear
  double counter0_output_hz() const;    // counter 0's output in modes 2 and 3

  // ---- scan and converter state
  uint8_t range_byte(unsigned ch) const { return ch < 32 ? range_[ch] : 0; }
  unsigned scan_start() const { return start_; }
  unsigned scan_stop() const { return stop_; }
  unsigned scan_pointer() const { return ptr_; }
  unsigned next_channel(unsigned c) const;  // the scan step from channel c
  size_t fifo_count() const { return fifo_.size(); }
  size_t pending_conversions() const { return pending_.size(); }

  // ---- control register and counters of accesses
  uint16_t control() const { return control_; }
  void force_control_bits(uint16_t bits) { forced_ = bits; }  // OR-ed into reads (busy tests)
  unsigned dummy_reads() const { return dummy_reads_; }       // reads of offset 8 so far
  unsigned conversions() const { return conversions_; }
  unsigned triggers() const { return triggers_; }              // writes to offset 0
  unsigned ignored_triggers() const { return ignored_triggers_; }  // not in software mode
  unsigned status_reads() const { return status_reads_; }
  uint8_t reg9() const { return reg9_; }
  unsigned reg9_writes() const { return reg9_writes_; }

  const TaviroVariant& variant() const { return variant_; }
  uint32_t device_type() const { return type_; }

 protected:
  // The data word for a conversion of channel c (code plus any tag).
  virtual uint16_t sample_word(unsigned channel);
  // Writes to registers a derived board handles itself; return true when taken.
  virtual bool write_extra(uint32_t offset, unsigned width, uint32_t value) {
    (void)offset; (void)width; (void)value;
    return false;
  }
  virtual bool read_extra(uint32_t offset, unsigned width, uint32_t* value) {
    (void)offset; (void)width; (void)value;
    return false;
  }
  // Code for `volts` on a range: full scale `fs`, bipolar or unipolar, `bits` resolution.
  uint32_t code_for(double volts, double fs, bool unipolar) const;
  double full_scale(uint8_t range) const;
  double signal_time() const;
  uint16_t ao_latch(unsigned ch) const { return ch < 2 ? ao_[ch] : 0; }

 private:
  uint8_t read_byte(uint32_t offset);
  void write_byte(uint32_t offset, uint8_t value);
  uint8_t status_read();  // one poll of the status register
  void trigger();
  void set_control(uint16_t value);
  void feed_counter0(uint64_t n);
  void advance_clock_pulses(uint64_t delta_usec);

  TaviroVariant variant_;
  uint32_t type_;
  Timer8254 timer_{24, 2, 30};

  Signal signals_[32];
  bool dither_ = false;
  int loop_ao_ = -1, loop_ai_ = -1;

  uint8_t range_[32] = {};
  unsigned start_ = 0, stop_ = 0, ptr_ = 0;
  uint16_t control_ = 0, forced_ = 0;

  struct Pending {
    uint16_t word;
    unsigned remaining;  // status reads before the sample is in the FIFO (UINT_MAX: never)
  };
  std::deque<uint16_t> fifo_;
  std::deque<Pending> pending_;
  uint16_t last_word_ = 0;
  unsigned empty_reads_ = 0, ext_reads_ = 0, ext_polls_ = 0;
  bool tag_ = false;

  uint8_t di_[2] = {0, 0};
  uint8_t do_[2] = {0xA5, 0x5A};
  uint16_t ao_[2] = {0, 0};
  unsigned ao_writes_[2] = {0, 0};
  uint8_t ao_ref_ = 0;
  double ext_ref_ = 10.0;

  double input_hz_ = 0, input_frac_ = 0, clock_frac_ = 0;
  uint64_t ignored_pulses_ = 0;

  uint64_t now_usec_ = 0;
  bool acquiring_ = false;
  double acq_t0_ = 0;
  uint64_t acq_index_ = 0;
  double acq_rate_ = 0;
  mutable PacedSignal paced_[32];  // the inputs during an acquisition (a sine without sin per sample)

  unsigned dummy_reads_ = 0, conversions_ = 0, triggers_ = 0, ignored_triggers_ = 0;
  unsigned status_reads_ = 0;
  uint8_t reg9_ = 0;
  unsigned reg9_writes_ = 0;
};

std::unique_ptr<BoardModel> make_taviro_model(uint32_t device_type);

}  // namespace lumsim

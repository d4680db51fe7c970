// The Pendrak PC/104 module model: five variants (L, HG, HD, the two-output module and H) that
// differ in their input ranges and in the second analog output.
//
// Register window (16 bytes, byte offsets from the I/O base):
//   0x00 write: software trigger, converts the multiplexer's current channel; status bit 7 stays
//        set for `busy_reads` status reads (default 1)
//   0x00 read:  low byte of the last conversion: bits 4-7 the low data bits, bits 0-3 the channel
//   0x01 read:  high eight data bits of the last conversion (both stay until the next one)
//   0x01 write: range code of the channel in the multiplexer's start field
//   0x02 write: multiplexer, start channel in bits 0-3, stop channel in bits 4-7; the current
//        channel becomes the start; after each conversion it steps to the stop channel and back,
//        wrapping through the last input (15 single-ended, 7 differential) to 0
//   0x03, 0x0B read: digital input ports 0 and 1; write: digital output latches 0 and 1
//   0x04/0x05, 0x06/0x07 write: output 0 and 1, bits 4-7 of the even register the low code bits,
//        the odd register the high eight; the code takes effect on the odd (high) write. Only the
//        two-output module has output 1.
//   0x08 read: status, bit 7 set while a conversion runs (a word or double-word read returns the
//        status in its low byte); write: clears the interrupt request (counted)
//   0x09 write: control, 0 software triggering (recorded)
//   0x0A write: bit 0 pacer and DMA request enable, bit 1 the 100 kHz clock to the counters;
//        a read of any width is the synchronous-update strobe (counted)
//   0x0C-0x0E: 8254 counters 0-2, 0x0F its control word
//
// Clocks: with 0x0A bit 1 set every counter counts the 100 kHz clock; otherwise counters 1 and 2
// form the pacer (counter 1 from the 1 MHz base, counter 2 from counter 1's output) while an
// acquisition runs or 0x0A bit 0 is set, and each counter else counts its own external input
// (pulses() or an input frequency).
//
// Converter: bipolar code = clamp(2048 + V / FS * 2048), unipolar (range codes 4-7)
// clamp(V / FS * 4096), 0..4095. A settling error of E codes can be added to conversions taken
// with fewer than N status reads since the last range write.
#pragma once

#include <cstdint>
#include <string>

#include "board_model.h"
#include "timer8254.h"

namespace lumsim {

struct PendrakVariant {
  const char* name;      // registry name
  uint32_t device_type;  // 33, 34, 43, 55, 109
  unsigned codes;        // range codes 0 .. codes-1
  double full_scale[12]; // volts per range code
  unsigned ao_channels;  // 1, or 2 on the two-output module
};
const PendrakVariant* pendrak_variant(uint32_t device_type);
const PendrakVariant& pendrak_variant_at(unsigned index);  // registry order: H, HG, HD, L, two-output

class PendrakModel : public BoardModel {
 public:
  explicit PendrakModel(const PendrakVariant& v);

  // ---- BoardModel
  uint32_t read(uint32_t offset, unsigned width) override;
  void write(uint32_t offset, unsigned width, uint32_t value) override;
  uint16_t convert_next() override;
  void acquisition_started(const AcqStart& a) override;
  int refuse_start(const AcqStart& a) const override;  // DMA without 0x0A bit 0: EINVAL
  void acquisition_stopped(bool keep_source_bits) override;
  double pacer_rate_hz() const override;
  uint32_t half_fifo() const override { return 1024; }  // interrupt blocks; the DMA request names 512
  bool deferred_transfer_for(unsigned long start_code) const override;
  void time_advanced(uint64_t now_usec, uint64_t delta_usec) override;
  void use_demo_defaults() override;
  // the kernel serves the FIFO size (2048 samples: interrupt blocks of 1024)
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> kernel_properties() const override;
  std::string describe() const override;

  // ---- inputs and jumpers
  void set_voltage(unsigned channel, double volts) { volts_[channel % 16] = volts; }
  void set_differential(bool on) { diff_ = on; }  // the input jumper: 8 differential inputs
  void set_l_table(unsigned t) { l_table_ = t ? 1 : 0; }  // L module: the second range set
  void set_busy_reads(unsigned k) { busy_reads_ = k; }
  void set_settling(unsigned reads, int error_codes) {
    settle_reads_ = reads;
    settle_error_ = error_codes;
  }
  void set_di(unsigned port, uint8_t v) { di_[port & 1] = v; }
  void set_ao_reference(double volts) { ao_ref_ = volts; }

  // ---- counters
  Timer8254& timer() { return timer_; }
  void pulses(unsigned counter, uint64_t n);             // external pulses on a counter's input
  void set_input_frequency(unsigned counter, double hz);  // pulses generated as time advances
  // n input pulses that arrive just before the next latch command of the counter (between a
  // start's load and its first reading, say)
  void pulses_before_latch(unsigned counter, uint64_t n) {
    if (counter < 3) before_latch_[counter] += n;
  }

  // ---- test view
  uint8_t range_code(unsigned ch) const { return range_[ch % 16]; }
  unsigned current_channel() const { return cur_; }
  uint8_t do_latch(unsigned port) const { return do_[port & 1]; }
  uint16_t ao_code(unsigned ch) const { return ch < 2 ? ao_[ch] : 0; }
  double ao_volts(unsigned ch) const { return double(ao_code(ch)) / 4095.0 * ao_ref_; }
  unsigned ao_writes(unsigned ch) const { return ch < 2 ? ao_commits_[ch] : 0; }
  unsigned sync_strobes() const { return strobes_; }
  unsigned irq_clears() const { return irq_clears_; }
  unsigned conversions() const { return conversions_; }
  uint8_t control() const { return ctrl_; }
  uint8_t reg09() const { return reg09_; }
  const PendrakVariant& variant() const { return v_; }

 private:
  uint8_t read_byte(uint32_t offset);
  void write_byte(uint32_t offset, uint8_t value);
  uint16_t convert();  // one conversion of the current channel; steps the multiplexer
  unsigned inputs() const { return diff_ ? 8u : 16u; }
  void clock_counters(uint64_t delta_usec);

  PendrakVariant v_;
  Timer8254 timer_{0x0C, 1, 0x0F};
  double volts_[16] = {};
  bool diff_ = false;
  unsigned l_table_ = 0;
  uint8_t range_[16] = {};
  unsigned start_ = 0, stop_ = 0, cur_ = 0;
  uint16_t last_ = 0;
  unsigned busy_reads_ = 1, busy_left_ = 0;
  unsigned settle_reads_ = 0, reads_since_range_ = 0;
  int settle_error_ = 0;
  uint8_t di_[2] = {}, do_[2] = {};
  uint8_t ao_low_[2] = {};
  uint16_t ao_[2] = {};
  unsigned ao_commits_[2] = {};
  double ao_ref_ = 10.0;
  uint8_t ctrl_ = 0, reg09_ = 0;
  unsigned strobes_ = 0, irq_clears_ = 0, conversions_ = 0;
  bool acquiring_ = false;
  double input_hz_[3] = {}, input_frac_[3] = {};
  uint64_t before_latch_[3] = {};
  double pacer_frac_ = 0, clock100_frac_ = 0;
};

std::unique_ptr<BoardModel> make_pendrak_model(uint32_t device_type);

}  // namespace lumsim

// The Dravel board model (Dravel and Dravel L): a 16-channel, 16-bit queue + FIFO converter
// (queue_converter.h), two 16-bit outputs with range control and a synchronous-update latch,
// two digital ports, write-only trims and an 8254 (counter 0 for the user, counters 1 and 2 the
// pacer). Boards built the same way take this model with their own QueueBoardVariant.
//
// Registers (byte offsets from the I/O base):
//   0x00  read word: pops the FIFO; write (byte or word): software trigger, converting only
//         while control bits 0-2 are 1
//   0x02  write: range byte (code, 0x10 unipolar, 0x20 differential) for the queue entries
//         from the start to the stop channel
//   0x04, 0x05  write: queue start and stop channel (modulo the channel count: the low 4 bits
//         on the Dravel, 6 on the Lorvek); writing 0x04 resets the scan
//         pointer. A word write to 0x04 sets both.
//   0x06  control, word or byte (a byte write changes the low byte): bits 0-2 conversion
//         trigger (0 idle, 1 software, 2 pacer, 0x0C external single conversions), bit 6 counter
//         0 counts external pulses (clear: the 1 MHz clock), bit 15 calibration source.
//         A read returns bit 8 set while the FIFO is empty (the status bit of 0x07).
//   0x07  read: status, bit 0 set while the FIFO is empty (one poll of the converter)
//   0x08, 0x09  write: clear the FIFO and reset the scan pointer
//   0x0A, 0x0C  write word: output codes of channels 0 and 1, applied at once unless the
//         channel's synchronous bit is set, then latched; a 32-bit read of 0x0A is the strobe
//         that applies the latched codes
//   0x0E  output control word, per channel c: bit 8c 10 V reference, 8c+1 unipolar,
//         8c+2 external reference, 8c+3 synchronous update
//   0x10, 0x11  read: digital input ports; write: digital output ports
//   0x12  write word: trim n (high byte) = value (low byte); the trims move the analog path
//         (dravel_trims.h)
//   0x18, 0x1A, 0x1C, 0x1E  8254 counters 0-2 and control (byte values, also written as words)
//
// While an acquisition runs the control register's trigger bits read 2; the kernel loads the
// pacer from its request and the converter's samples reach the caller's buffer through the
// acquisition engine.
//
// Calibration sources: while control bit 15 is set the multiplexer reads channels 0 and 1 as
// 0 V, channels 2 and 3 as the on-board reference (5.0000 V, set by VR1), channel 4 as output 0
// and channel 6 as output 1 (loop-back); the converter then dithers (1000 consecutive
// conversions average to the exact value).
//
// Default inputs: channel 0 a 1 Hz sine of 4 V amplitude, channel 1 a 0.5 Hz ramp from -4 to
// +4 V, channel 2 a constant 1.25 V, every other channel n a constant 0.1 * n V.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board_model.h"
#include "dravel_trims.h"
#include "lorvek_front_end.h"
#include "queue_converter.h"
#include "timer8254.h"

namespace lumsim {

// What sets one board of this design apart from the others.
struct QueueBoardVariant {
  const char* name;            // registry name
  uint32_t device_type;
  ConverterLayout converter;
  unsigned ao_channels;        // 0 or 2
  bool dio;                    // digital ports at 0x10 and 0x11
  bool do_through_kernel;      // outputs written by the kernel (0x6301) rather than at 0x10/0x11
  unsigned trims;              // trims addressed through 0x12
  double counter_clock_hz;     // counter 0's internal clock
  double pacer_base_hz;        // counters 1 and 2
  bool trimmed_front_end = false;  // the trims shape the analog path as lorvek_front_end.h says
                               // (else as dravel_trims.h says)
};
const QueueBoardVariant* dravel_variant(uint32_t device_type);
const std::vector<QueueBoardVariant>& dravel_variants();

class DravelModel : public BoardModel {
 public:
  explicit DravelModel(const QueueBoardVariant& variant, uint32_t device_type);
  // the converter's hooks point back at this board: it is never copied
  DravelModel(const DravelModel&) = delete;
  DravelModel& operator=(const DravelModel&) = delete;

  // ---- BoardModel
  uint32_t read(uint32_t offset, unsigned width) override;
  void write(uint32_t offset, unsigned width, uint32_t value) override;
  uint16_t convert_next() override { return adc_.convert_next(); }
  void acquisition_started(const AcqStart& a) override;
  void acquisition_stopped(bool keep_source_bits) override;
  double pacer_rate_hz() const override;
  uint32_t half_fifo() const override { return variant_.converter.fifo / 2; }
  void time_advanced(uint64_t now_usec, uint64_t delta_usec) override;
  void use_demo_defaults() override { set_input_frequency(1000.0); }
  unsigned do_ports() const override { return variant_.dio && variant_.do_through_kernel ? 2 : 0; }
  uint8_t do_get(unsigned port) const override { return do_latch(port); }
  void do_set(unsigned port, uint8_t value) override {
    if (port < 2) do_[port] = value;
  }
  std::string describe() const override;

  // ---- the converter (inputs, queue, timing)
  QueueConverter& adc() { return adc_; }
  const QueueConverter& adc() const { return adc_; }

  // ---- control register
  uint16_t control() const { return control_; }
  void force_control_bits(uint16_t bits) { forced_ = bits; }  // OR-ed into reads (busy tests)

  // ---- outputs
  uint16_t ao_code(unsigned ch) const { return ch < 2 ? ao_applied_[ch] : 0; }    // in effect
  uint16_t ao_latched(unsigned ch) const { return ch < 2 ? ao_written_[ch] : 0; }  // last written
  uint16_t ao_control() const { return ao_ctrl_; }
  double ao_volts(unsigned ch) const;
  void set_external_reference(double volts) { ext_ref_ = volts; }
  unsigned strobes() const { return strobes_; }

  // ---- digital ports
  void set_di(unsigned port, uint8_t value) {
    if (port < 2) di_[port] = value;
  }
  uint8_t do_latch(unsigned port) const { return port < 2 ? do_[port] : 0; }

  // ---- trims
  uint8_t trim(unsigned n) const { return n < trims_.size() ? trims_[n] : 0; }
  // what the trims correct: their errors and slopes, settable by tests
  DravelTrims& trim_path() { return cal_; }
  const DravelTrims& trim_path() const { return cal_; }
  LorvekFrontEnd& front_end() { return front_end_; }  // what the trims do (trimmed_front_end boards)
  void set_reference(double volts) { vref_ = volts; }  // the calibration reference (VR1)
  bool calibration_mode() const { return (control_ & kCalibrationSource) != 0; }

  // ---- counter 0
  Timer8254& timer() { return timer_; }
  const Timer8254& timer() const { return timer_; }
  void pulses(uint32_t n);              // external pulses on counter 0's input (while bit 6 is set)
  void set_input_frequency(double hz);  // pulses generated as time advances
  double counter0_output_hz() const;

  const QueueBoardVariant& variant() const { return variant_; }

 private:
  static constexpr uint16_t kCalibrationSource = 0x8000;
  bool calibration_source(unsigned channel, double* volts) const;
  uint8_t read_byte(uint32_t offset);
  void write_byte(uint32_t offset, uint8_t value);
  void set_control(uint16_t value);
  void write_ao(unsigned ch, uint16_t code);
  void strobe();

  QueueBoardVariant variant_;
  uint32_t type_;
  QueueConverter adc_;
  Timer8254 timer_{0x18, 2, 0x1E};
  uint16_t control_ = 0, forced_ = 0;

  uint16_t ao_written_[2] = {0, 0}, ao_applied_[2] = {0, 0};
  uint16_t ao_ctrl_ = 0;
  double ext_ref_ = 10.0;
  unsigned strobes_ = 0;

  uint8_t di_[2] = {0, 0}, do_[2] = {0, 0};
  std::vector<uint8_t> trims_;
  DravelTrims cal_;
  LorvekFrontEnd front_end_;
  double vref_ = 5.0;
  bool dither_outside_cal_ = false;  // the converter's dither as set before calibration mode

  double input_hz_ = 0, input_frac_ = 0, clock_frac_ = 0;
  uint64_t now_usec_ = 0;
};

}  // namespace lumsim

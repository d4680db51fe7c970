// The Hestrel board: eight 16-bit outputs with an on-board calibration controller, a bit-serial
// measuring ADC, a reference and two digital ports (outputs through the kernel driver).
//   0x00-0x0E  data of channel 0-7 (code 0 = -10 V, 0x8000 = 0 V, 0xFFFF = +10 V)
//   0x12       synchronous-output enable (bit 0; the calibration SYN bit)
//   0x14       channel select: bits 2-0 channel, 3 zero flag, 5-4 range, 8 self-calibration;
//              read: those bits, bit 14 INIT (low for a few reads after a reset), bit 15 ready
//   0x16       measuring ADC: bit 0 clock (out), bit 1 data (in), bit 2 chip select (out)
//   0x18       coefficient store: the last trim value into (channel, range, zero flag)
//   0x1A       digital port direction control
//   0x1C, 0x1D digital input port 0, 1 (bytes)
//   0x1E       trim value (low 8 bits) into the selected channel's live offset (zero flag set)
//              or gain trim
//   0x20       synchronous-output strobe
//   0x24       calibration controller reset
//   0x26       parameter reload: the stored coefficients of (channel, range) become live
//   0x28       reference select: 0 = -10 V, 1 = 0 V, 3 = +10 V
//
// Output of a channel: V = (1 + e_g - (TG - 128) k_g) * (code - 32768) / 32768 * 10 V
//                          + e_o - (TO - 128) k_o
// with its live trims TO, TG (128 nominal): both trims have a negative slope.
// The ADC samples at chip select falling: the reference while self-calibration is on, else the
// selected channel's output; rising clock edges 1-3 carry no data, edges 4-15 give B11..B0 of
// clamp(round((V + 12 V) / 24 V * 4096 + adc_offset), 0, 4095).
#pragma once

#include <array>
#include <functional>

#include "board_model.h"
#include "held_outputs.h"

namespace lumsim {

class HestrelModel : public BoardModel {
 public:
  HestrelModel();
  uint32_t read(uint32_t offset, unsigned width) override;
  void write(uint32_t offset, unsigned width, uint32_t value) override;
  unsigned do_ports() const override { return 2; }
  uint8_t do_get(unsigned port) const override { return port < 2 ? dout_[port] : 0; }
  void do_set(unsigned port, uint8_t value) override {
    if (port < 2) dout_[port] = value;
  }
  std::string describe() const override;

  double volts(unsigned ch) const;
  uint16_t code(unsigned ch) const { return uint16_t(out_.live(ch)); }
  uint16_t select() const { return select_; }
  uint16_t dir_reg() const { return dir_; }
  uint8_t live_offset(unsigned ch) const { return to_[ch]; }
  uint8_t live_gain(unsigned ch) const { return tg_[ch]; }
  // stored coefficient: which 1 = offset (zero flag), 0 = gain
  uint8_t stored(unsigned ch, unsigned range, unsigned which) const { return nv_[ch][range & 3][which & 1]; }
  void set_stored(unsigned ch, unsigned range, unsigned which, uint8_t v) { nv_[ch][range & 3][which & 1] = v; }
  unsigned resets() const { return resets_; }
  unsigned stores() const { return stores_; }
  unsigned conversions() const { return conversions_; }
  const HeldOutputs& outputs() const { return out_; }
  int adc_code(double v) const;  // the ADC's code for an input voltage

  std::array<uint8_t, 2> di{};
  // analog behaviour
  std::array<double, 8> e_o{}, e_g{};  // channel offset (V) and gain (relative) errors
  double k_o = 0.002, k_g = 8e-5;      // trim slopes per step
  std::array<double, 4> reference{{-10.0, 0.0, 0.0, 10.0}};  // by 0x28 value
  double adc_offset = 0.0;             // LSB
  // The first `drift_rounds` reference rounds (self-calibration switched on) read each reference
  // selection one LSB higher than the one before, so that successive readings disagree.
  unsigned drift_rounds = 0;
  // Called with the count after every conversion (on the thread that made it), e.g. for a test
  // that stops a calibration run at a chosen point.
  std::function<void(unsigned)> on_conversion;

 private:
  double adc_input() const;
  void write_word(uint32_t offset, uint16_t v);

  HeldOutputs out_{8};
  std::array<uint8_t, 2> dout_{};
  std::array<uint8_t, 8> to_{}, tg_{};
  std::array<std::array<std::array<uint8_t, 2>, 4>, 8> nv_{};
  uint16_t select_ = 0, sync_ = 0, dir_ = 0, reference_ = 1, lines_ = 0;
  uint8_t trim_ = 128;
  unsigned init_low_ = 0, rdy_low_ = 0;
  int sample_ = 0, edge_ = 0;
  bool data_bit_ = false;
  unsigned resets_ = 0, stores_ = 0, conversions_ = 0;
  unsigned rounds_ = 0, selects_in_round_ = 0;
};

std::unique_ptr<BoardModel> make_hestrel_model(uint32_t device_type);

}  // namespace lumsim

// The Jexil board model: the Taviro register layout with a 16-bit converter (the whole data
// word is the sample, bipolar codes offset by 32768), a 1024-sample FIFO, counter 0 on a
// 100 kHz internal clock, and one 16-bit output at offset 10 whose range comes from the
// reference control byte at 14:
//   bits 0-1: 2 = 0 to 5 V, 3 = 0 to 10 V, 0 = -5 to +5 V, 1 = -10 to +10 V
//   bit 2:    external reference (output = -Vref * code / 65536)
// Offset 18 takes trim commands (selector * 256 + value) for twelve 8-bit trim converters; a
// byte read of 18 has bit 7 set while the trim interface is still busy with the last command.
// The trims start at mid-scale (128).
//
// Calibration front end: while bit 15 of the control register is set, the converter reads the
// board's calibration sources instead of the inputs, with the range of the last byte written to
// offset 2 (a single range latch) and the multiplexer's channel:
//   channel 0: 0 V   channel 2: the on-board reference (5.000 V, set by VR1)
//   channel 4: output channel 0 (loop-back)   others: the external inputs
// The analog front end and the output are trimmed (d_k = trim k - 128):
//   amplifier offset  Vpga = e_pga + k_pga * d2            (volts, input-referred)
//   converter offset  bipolar e_ob + k_ob * d0, unipolar e_ou + k_ou * d1   (codes)
//   converter gain    G = 1 + e_g + k_g * d3
//   bipolar code  = 32768 + 32768 * (V + Vpga) / FS * G + offset
//   unipolar code = 65536 * (V + Vpga) / FS * G + offset
//   output 0 to 10 V: 10 * code / 65536 * (1 + e_a10 + k_a10 * d4) + e_aou + k_aou * d7
//   output 0 to 5 V:   5 * code / 65536 * (1 + e_a5 + k_a5 * d5)   + e_aou + k_aou * d7
//   output bipolar:   -FS + 2 FS * code / 65536 + e_aob + k_aob * d6
// Trims 8 to 11 have no effect. Calibration conversions carry a deterministic dither, so that
// 1000 consecutive conversions average to the ideal code.
#pragma once

#include <array>
#include <vector>

#include "taviro_model.h"

namespace lumsim {

// The Jexil's variant record.
const TaviroVariant& jexil_variant();

// The analog errors and trim slopes of one board (defaults: an ideal board at mid-scale trims).
struct JexilFrontEnd {
  double vref = 5.0;
  double e_pga = 0, k_pga = 10e-6;
  double e_ob = 0, k_ob = 0.25;
  double e_ou = 0, k_ou = 0.25;
  double e_g = 0, k_g = 1e-5;
  double e_a10 = 0, k_a10 = 1e-5;
  double e_a5 = 0, k_a5 = 1e-5;
  double e_aob = 0, k_aob = 50e-6;
  double e_aou = 0, k_aou = 25e-6;
};

class JexilModel : public TaviroModel {
 public:
  explicit JexilModel(uint32_t device_type = 0xA100C341u);

  double ao_volts(unsigned ch) const override;
  std::string describe() const override;

  struct TrimWrite {
    unsigned selector;
    unsigned value;
  };
  uint8_t trim(unsigned selector) const { return selector < trims_.size() ? trims_[selector] : 0; }
  const std::vector<TrimWrite>& trim_log() const { return trim_log_; }
  unsigned bad_trim_writes() const { return bad_trim_writes_; }  // selector above 11

  // ---- calibration front end
  JexilFrontEnd& front_end() { return fe_; }
  bool calibration_mode() const { return (control() & 0x8000u) != 0; }
  uint8_t range_latch() const { return range_latch_; }
  // Byte reads of 18 that report busy after each trim command (default 0; UINT_MAX: stuck).
  void set_trim_busy_reads(unsigned n) { busy_reads_ = n; }
  unsigned trim_busy_polls() const { return busy_polls_; }  // reads of 18 that saw busy

 protected:
  bool write_extra(uint32_t offset, unsigned width, uint32_t value) override;
  bool read_extra(uint32_t offset, unsigned width, uint32_t* value) override;
  uint16_t sample_word(unsigned channel) override;

 private:
  double delta(unsigned selector) const { return double(trims_[selector]) - 128.0; }
  double cal_source_volts(unsigned channel) const;

  std::array<uint8_t, 12> trims_;
  JexilFrontEnd fe_;
  uint8_t range_latch_ = 0;
  unsigned busy_reads_ = 0, busy_left_ = 0, busy_polls_ = 0;
  unsigned cal_conversions_ = 0;
  std::vector<TrimWrite> trim_log_;
  unsigned bad_trim_writes_ = 0;
};

std::unique_ptr<BoardModel> make_jexil_model(uint32_t device_type);

}  // namespace lumsim

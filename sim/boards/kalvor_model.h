// The Kalvor board model: the Dravel design (dravel_model.h: queue + FIFO converter, two 16-bit
// outputs with the control word at 0x0E and the synchronous latch, digital ports, the 8254) in
// its Kalvor row, with what the Kalvor adds:
//
//   0x06  control bit 12: high-rate ("warp") conversion mode; bit 15: calibration source
//   0x12  write word: trim n (high byte, 0-12) = value (low byte); read word: bit 7 set while
//         the trim interface is busy after a write
//   digital outputs are written and read back through the kernel (request 0x6301)
//
// Calibration front end (KalvorFrontEnd). With control bit 15 set the multiplexer sees the
// board's own sources instead of the connector: channel 0 ground, channel 2 the 5 V reference,
// channels 4 and 6 the outputs 0 and 1. On that path the converter has the errors the thirteen
// trims correct, each zero at its trim's centre value:
//   trim 2  PGA offset, volts at the amplifier input: (t - centre) * k_pga
//   trim 0  bipolar offset, converter counts: (t - centre) * k_ob
//   trim 1  unipolar offset, counts: (t - centre) * k_ou
//   trim 3  gain of the bipolar ranges: 1 + (t - centre) * k_g
//   trim 12 warp-mode offset, counts while bit 12 is set: warp_offset - t
//   trims 4 + 4c, 5 + 4c  gain of output c on its 10 V / 5 V reference: 1 + (t - centre) * k_ag
//   trims 6 + 4c, 7 + 4c  offset of output c, bipolar / unipolar, volts: (centre - t) * k_ao
// and its codes sit half a count low (the transition between two codes, as a real converter's
// zero lies), with a dither that makes 1000 conversions average to the exact value. The path of
// the connector inputs is ideal.
#pragma once

#include <array>
#include <climits>

#include "dravel_model.h"

namespace lumsim {

struct KalvorFrontEnd {
  double vref = 5.0;
  std::array<int, 13> centre{6, 6, 4, 6, 5, 5, 5, 5, 5, 5, 5, 5, 0};
  double k_pga = 2e-5, k_ob = 0.25, k_ou = 0.25, k_g = 2e-5;
  double warp_offset = 12;
  double k_ag = 1e-5, k_ao = 5.0 / 32768.0;
};

const QueueBoardVariant& kalvor_variant();

class KalvorModel : public DravelModel {
 public:
  explicit KalvorModel(uint32_t device_type);

  uint32_t read(uint32_t offset, unsigned width) override;
  void write(uint32_t offset, unsigned width, uint32_t value) override;
  std::string describe() const override;

  KalvorFrontEnd& front_end() { return fe_; }
  bool warp() const { return control() & 0x1000u; }
  bool calibration_source() const { return control() & 0x8000u; }
  // Busy reads of 0x12 after each trim write (UINT_MAX: the interface never gets ready).
  void set_trim_busy_reads(unsigned reads) { busy_reads_ = reads; }
  unsigned trim_writes() const { return trim_writes_; }
  // An output's voltage with its trims' errors (what the loop-back inputs see).
  double ao_trimmed_volts(unsigned ch) const;

 private:
  bool calibration_input(unsigned channel, double* volts) const;
  double trim_error(unsigned n) const { return double(trim(n)) - double(fe_.centre[n]); }

  KalvorFrontEnd fe_;
  unsigned busy_reads_ = 0, busy_left_ = 0, trim_writes_ = 0;
};

std::unique_ptr<BoardModel> make_kalvor_model(uint32_t device_type);

}  // namespace lumsim

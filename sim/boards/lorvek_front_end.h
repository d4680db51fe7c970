// The Lorvek's analog front end as its eight calibration trims shape it, and the reference
// inputs of its calibration mode.
//
// Trims (register 0x12, selector x 256 + value) come in pairs of a coarse and a fine trim whose
// effects add; each moves its error by `step` counts per value from the value `zero` where it
// contributes nothing:
//   0/1  PGA offset: input-referred, so amplified by the gain (x1 at +/-5 V, x8 at +/-0.625 V)
//   2/3  bipolar offset (counts added to every bipolar reading)
//   4/5  unipolar offset (counts added to every unipolar reading)
//   6/7  gain: counts added at full scale, in proportion below it
// A new board holds the trims at which every error is zero. The defaults put every window of the automatic calibration at small coarse values, and each
// fine trim near the middle of its range, as on a board that is close to its nominal values.
//
// Calibration mode (control bit 15, the board model's calibration source): channel 1 is the
// analog ground (0 V) and channel 2 the on-board 5 V reference, and the conversions carry a small
// dither so that a mean of 1000 of them is exact to a thousandth of a count.
#pragma once

#include <cstdint>

namespace lumsim {

struct TrimPair {
  double coarse_step, coarse_zero;  // counts per value, value of no effect
  double fine_step, fine_zero;
  double effect(uint8_t coarse, uint8_t fine) const {
    return coarse_step * (double(coarse) - coarse_zero) + fine_step * (double(fine) - fine_zero);
  }
};

struct LorvekFrontEnd {
  TrimPair pga{0.5, 12, 0.1, 131};
  TrimPair bipolar{2.0, 10, 0.4, 129};
  TrimPair unipolar{2.0, 12, 0.4, 127};
  TrimPair gain{2.0, 120, 0.2, 128};

  // Trim values at which every error is zero (a board as it left the factory).
  void nominal_trims(uint8_t* trims) const;
  // The ideal code of a conversion on a range (full scale `fs`, unipolar flag) after the trims.
  double shape(const uint8_t* trims, double ideal, double fs, bool unipolar_range) const;
  // The same in volts: what the converter sees for `volts` at its input.
  double volts(const uint8_t* trims, double volts, double fs, bool unipolar_range) const;
};

}  // namespace lumsim

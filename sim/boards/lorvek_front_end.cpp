// The Lorvek's trimmed front end (see lorvek_front_end.h).
#include "lorvek_front_end.h"

namespace lumsim {

double LorvekFrontEnd::shape(const uint8_t* trims, double ideal, double fs, bool unipolar_range) const {
  const double zero = unipolar_range ? 0.0 : 32768.0;
  const double span = unipolar_range ? 65536.0 : 32768.0;
  const double amplification = (unipolar_range ? 10.0 : 5.0) / fs;
  double code = zero + (ideal - zero) * (1.0 + gain.effect(trims[6], trims[7]) / span);
  code += pga.effect(trims[0], trims[1]) * amplification;
  code += unipolar_range ? unipolar.effect(trims[4], trims[5]) : bipolar.effect(trims[2], trims[3]);
  return code;
}

void LorvekFrontEnd::nominal_trims(uint8_t* trims) const {
  // The order must match the trim indices that shape() reads.
  const TrimPair* pairs[4] = {&pga, &bipolar, &unipolar, &gain};
  for (unsigned k = 0; k < 4; ++k) {
    trims[2 * k] = uint8_t(pairs[k]->coarse_zero);
    trims[2 * k + 1] = uint8_t(pairs[k]->fine_zero);
  }
}

// Converts volts to an ideal code, shapes it and converts back with the same zero and span, so
// nominal trims return v unchanged.
double LorvekFrontEnd::volts(const uint8_t* trims, double v, double fs, bool unipolar_range) const {
  const double zero = unipolar_range ? 0.0 : 32768.0;
  const double span = unipolar_range ? 65536.0 : 32768.0;
  return (shape(trims, zero + span * v / fs, fs, unipolar_range) - zero) * fs / span;
}

}  // namespace lumsim

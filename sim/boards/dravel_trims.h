// The Dravel's twelve 8-bit trim converters (written through 0x12) and the analog errors they
// correct, so that the board's own calibration finds them:
//
//   trim  moves                                 unit of the slope
//   0     A/D bipolar offset                    codes
//   1     A/D unipolar offset                   codes
//   2     A/D PGA offset (input-referred)       volts
//   3     A/D gain                              relative
//   4+4c  output c, gain on the 10 V reference  relative
//   5+4c  output c, gain on the 5 V reference   relative
//   6+4c  output c, bipolar offset              volts
//   7+4c  output c, unipolar offset             volts
//
// Each error is slope * (trim - centre): a board whose trims stand at their centres is ideal.
// The defaults put every centre at 128, the trims' power-on value, so the board is ideal until a
// test moves a centre; a centre outside 0..255 (or a slope too steep for the window) is an error
// no trim can take out. The output offsets fall as their trims rise.
//
// Input path for the range byte r (full scale FS, g = 1 + gain error):
//   Vp = V + Epga;  bipolar: V' = Vp * g + Ebip * FS / 32768;  unipolar: V' = Vp * g + Euni * FS / 65536
// Output c with code k (reference 10 or 5 V from bit 8c, gain gc, offset as for the mode):
//   unipolar: Vout = FS * k / 65536 * gc + Euoff;   bipolar: Vout = FS * (k - 32768) / 32768 * gc + Eboff
#pragma once

#include <array>
#include <cstdint>

namespace lumsim {

struct TrimTerm {
  double slope = 0;
  double centre = 128;
  double at(uint8_t t) const { return slope * (double(t) - centre); }
};

class DravelTrims {
 public:
  static constexpr unsigned kCount = 12;
  DravelTrims();

  void write(unsigned n, uint8_t value) {
    if (n < kCount) value_[n] = value;
  }
  uint8_t value(unsigned n) const { return n < kCount ? value_[n] : 0; }
  TrimTerm& term(unsigned n) { return term_[n % kCount]; }
  const TrimTerm& term(unsigned n) const { return term_[n % kCount]; }
  double error(unsigned n) const { return term(n).at(value(n)); }

  // The volts the converter sees for `volts` at the multiplexer on a range of full scale `fs`.
  double input(double volts, bool unipolar, double fs) const;
  // Output c's voltage for `code` with the output control nibble `bits` (bit 0 10 V, bit 1
  // unipolar, bit 2 external reference `ext_ref`).
  double output(unsigned c, uint16_t code, unsigned bits, double ext_ref) const;

 private:
  std::array<uint8_t, kCount> value_;
  std::array<TrimTerm, kCount> term_;
};

}  // namespace lumsim

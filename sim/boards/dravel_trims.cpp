// The Dravel's trim converters and the errors they correct (see dravel_trims.h).
#include "dravel_trims.h"

namespace lumsim {

namespace {
enum : unsigned { kBipolar = 0, kUnipolar = 1, kPga = 2, kGain = 3 };
unsigned Gain10(unsigned c) { return 4 + 4 * c; }
unsigned Gain5(unsigned c) { return 5 + 4 * c; }
unsigned BipOffset(unsigned c) { return 6 + 4 * c; }
unsigned UniOffset(unsigned c) { return 7 + 4 * c; }
}  // namespace

DravelTrims::DravelTrims() {
  value_.fill(0x80);
  term_[kBipolar].slope = 0.25;                  // a quarter code per step
  term_[kUnipolar].slope = 0.25;
  term_[kPga].slope = 1.0 / 45875.0;             // one code between the 5 V and 0.625 V ranges per step
  term_[kGain].slope = 0.25 / 32768.0;           // half a code at full scale per step
  for (unsigned c = 0; c < 2; ++c) {
    term_[Gain10(c)].slope = 0.5 / 65536.0;      // half a code per step, read on 0-10 V
    term_[Gain5(c)].slope = 1.0 / 65536.0;       // ... read on +/-5 V
    term_[BipOffset(c)].slope = -5.0 / 65536.0;  // half a code of the +/-5 V input range per step
    term_[UniOffset(c)].slope = -5.0 / 65536.0;
  }
}

double DravelTrims::input(double volts, bool unipolar, double fs) const {
  const double epga = error(kPga), eg = error(kGain), eoff = error(unipolar ? kUnipolar : kBipolar);
  if (epga == 0 && eg == 0 && eoff == 0) return volts;  // an ideal path leaves the input as it is
  const double vp = volts + epga;
  return vp * (1.0 + eg) + eoff * fs / (unipolar ? 65536.0 : 32768.0);
}

double DravelTrims::output(unsigned c, uint16_t code, unsigned bits, double ext_ref) const {
  c %= 2;
  const bool ext = bits & 0x04, uni = bits & 0x02, ten = bits & 0x01;
  const double fs = ext ? ext_ref : ten ? 10.0 : 5.0;
  const double gain = ext ? 0.0 : error(ten ? Gain10(c) : Gain5(c));
  const double offset = error(uni ? UniOffset(c) : BipOffset(c));
  const double k = code;
  const double ideal = uni ? fs * k / 65536.0 : fs * (k - 32768.0) / 32768.0;
  if (gain == 0 && offset == 0) return ideal;
  return ideal * (1.0 + gain) + offset;
}

}  // namespace lumsim

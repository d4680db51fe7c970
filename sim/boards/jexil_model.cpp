// The Jexil board model.
#include "jexil_model.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace lumsim {

namespace {
const double kJexilFs[32] = {5, 2.5, 1.25, 0.625, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             10, 5, 2.5, 1.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}  // namespace

const TaviroVariant& jexil_variant() {
  static const TaviroVariant v = {"jexil", 0xA100C341u, 16, true, kJexilFs, 1024, 1, true, true, 16, 1e5};
  return v;
}

// trims_ has no initializer of its own, so this fill is what makes each delta() zero and the trim
// terms vanish on a new board.
JexilModel::JexilModel(uint32_t device_type) : TaviroModel(jexil_variant(), device_type) { trims_.fill(128); }

// The external reference bit is tested first, so bits 0-1 do not matter while it is set. The
// bipolar ranges take an offset error but no gain error: reference 1 with code 49152 gives -10 +
// 15 = 5 V plus the bipolar zero.
double JexilModel::ao_volts(unsigned ch) const {
  if (ch != 0) return 0.0;
  const double code = ao_code(0);
  const uint8_t ref = ao_reference();
  if (ref & 0x04) return -external_reference() * code / 65536.0;
  const double unipolar_zero = fe_.e_aou + fe_.k_aou * delta(7);
  const double bipolar_zero = fe_.e_aob + fe_.k_aob * delta(6);
  switch (ref & 0x03) {
    case 2:
      return 5.0 * code / 65536.0 * (1.0 + fe_.e_a5 + fe_.k_a5 * delta(5)) + unipolar_zero;
    case 3:
      return 10.0 * code / 65536.0 * (1.0 + fe_.e_a10 + fe_.k_a10 * delta(4)) + unipolar_zero;
    case 0:
      return -5.0 + 10.0 * code / 65536.0 + bipolar_zero;
    default:
      return -10.0 + 20.0 * code / 65536.0 + bipolar_zero;
  }
}

double JexilModel::cal_source_volts(unsigned channel) const {
  switch (channel) {
    case 0: return 0.0;
    case 2: return fe_.vref;
    case 4: return ao_volts(0);
    default: return input_volts(channel);
  }
}

// Outside calibration mode the base class converts. Inside it, the amplifier offset is added in
// volts before the gain, and the converter offset in codes after it, so the gain does not scale
// the latter. With ideal errors, 5 V on a bipolar 10 V range gives 32768 + 16384 = 49152.
uint16_t JexilModel::sample_word(unsigned channel) {
  if (!calibration_mode()) return TaviroModel::sample_word(channel);
  const bool unipolar = (range_latch_ & 0x10) != 0;
  const double fs = full_scale(range_latch_);
  const double v = cal_source_volts(channel) + fe_.e_pga + fe_.k_pga * delta(2);
  const double gain = 1.0 + fe_.e_g + fe_.k_g * delta(3);
  const double ideal = unipolar ? 65536.0 * v / fs * gain + fe_.e_ou + fe_.k_ou * delta(1)
                                : 32768.0 + 32768.0 * v / fs * gain + fe_.e_ob + fe_.k_ob * delta(0);
  // The dither steps through 0.0005 to 0.9995. An ideal code of 100.25 is floored to 101 in 250 of
  // 1000 conversions and to 100 in the rest, so the mean is 100.25.
  const double dither = (double(cal_conversions_++ % 1000u) + 0.5) / 1000.0;
  const double x = std::floor(ideal + dither);
  // The negated test also catches NaN, which fails x >= 0 and must not reach the integer cast.
  if (!(x >= 0)) return 0;
  if (x >= 65535.0) return 65535;
  return uint16_t(x);
}

bool JexilModel::write_extra(uint32_t offset, unsigned width, uint32_t value) {
  if (offset == 2) range_latch_ = uint8_t(value);  // latched, and handled as a range byte too
  if (offset != 18) return false;
  // A trim command is one word: selector in the high byte, value in the low byte.
  const unsigned sel = width >= 2 ? (value >> 8) & 0xFFu : 0xFFu;
  const unsigned val = value & 0xFFu;
  trim_log_.push_back(TrimWrite{sel, val});
  // A byte-wide write carries no selector and arrives here as 0xFF, so it is logged and counted as
  // bad without moving a trim.
  if (sel < trims_.size())
    trims_[sel] = uint8_t(val);
  else
    ++bad_trim_writes_;
  // The count is reloaded, not added to, so a command sent while busy restarts the wait.
  busy_left_ = busy_reads_;
  return true;
}

bool JexilModel::read_extra(uint32_t offset, unsigned width, uint32_t* value) {
  (void)width;
  if (offset != 18) return false;
  // bit 7: the trim interface is still busy with the last command
  const bool busy = busy_left_ > 0;
  if (busy) {
    ++busy_polls_;
    // UINT_MAX is left alone so that the interface stays busy for good.
    if (busy_left_ != UINT_MAX) --busy_left_;
  }
  *value = busy ? 0x80u : 0u;
  return true;
}

std::string JexilModel::describe() const {
  std::string s = TaviroModel::describe();
  char b[96];
  std::snprintf(b, sizeof b, ", %zu trim writes", trim_log_.size());
  return s + b;
}

std::unique_ptr<BoardModel> make_jexil_model(uint32_t device_type) {
  return std::make_unique<JexilModel>(device_type);
}

}  // namespace lumsim

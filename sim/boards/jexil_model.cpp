// The Jexil board model.
#include "jexil_model.h"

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

JexilModel::JexilModel(uint32_t device_type) : TaviroModel(jexil_variant(), device_type) {}

double JexilModel::ao_volts(unsigned ch) const {
  if (ch != 0) return 0.0;
  const double code = ao_code(0);
  const uint8_t ref = ao_reference();
  if (ref & 0x04) return -external_reference() * code / 65536.0;
  switch (ref & 0x03) {
    case 2:
      return 5.0 * code / 65536.0;
    case 3:
      return 10.0 * code / 65536.0;
    case 0:
      return -5.0 + 10.0 * code / 65536.0;
    default:
      return -10.0 + 20.0 * code / 65536.0;
  }
}

bool JexilModel::write_extra(uint32_t offset, unsigned width, uint32_t value) {
  if (offset != 18) return false;
  // A trim command is one word: selector in the high byte, value in the low byte.
  const unsigned sel = width >= 2 ? (value >> 8) & 0xFFu : 0xFFu;
  const unsigned val = value & 0xFFu;
  trim_log_.push_back(TrimWrite{sel, val});
  if (sel < trims_.size())
    trims_[sel] = uint8_t(val);
  else
    ++bad_trim_writes_;
  return true;
}

bool JexilModel::read_extra(uint32_t offset, unsigned width, uint32_t* value) {
  (void)width;
  if (offset != 18) return false;
  *value = 0;  // the trim interface is never busy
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

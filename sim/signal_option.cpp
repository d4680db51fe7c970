/*
 * Turns a colon-separated signal text into a Signal. parse_signal splits it with fields, takes a
 * trailing noise field off, chooses the shape by the first field and the number of fields left,
 * and has quantity read each number. It fills a local Signal, so *out stays untouched on failure;
 * why must not be null, as each failure writes to it.
 */
#include "signal_option.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace lumsim {
namespace detail {

namespace {

// Empty fields are kept: "a::b" gives three, and an empty text gives one.
std::vector<std::string> fields(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t colon = text.find(':', from);
    out.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) return out;
    from = colon + 1;
  }
}

// A number with an optional unit: "Hz" for frequencies; "V" or "mV" for voltages.
bool quantity(const std::string& text, bool frequency, double* out) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod also accepts "inf" and "nan", which are refused here. Whatever follows the number must
  // be exactly a unit: "250mV" gives 0.25, while "250 mV" fails because of the space.
  if (end == text.c_str() || !std::isfinite(v)) return false;
  const std::string unit = end;
  double scale = 1.0;
  if (frequency) {
    if (!unit.empty() && unit != "Hz") return false;
  } else if (unit == "mV") {
    scale = 1e-3;
  } else if (!unit.empty() && unit != "V") {
    return false;
  }
  *out = v * scale;
  return true;
}

}  // namespace

bool parse_signal(const std::string& text, Signal* out, std::string* why) {
  std::vector<std::string> f = fields(text);
  Signal s;
  // Removed before the fields are counted: "sine:1Hz:4V:noise=0.01V" drops from four fields to
  // three, so the noise is not taken for an offset.
  if (!f.empty() && f.back().compare(0, 6, "noise=") == 0) {
    if (!quantity(f.back().substr(6), false, &s.noise) || s.noise < 0) {
      *why = "bad noise '" + f.back() + "'";
      return false;
    }
    f.pop_back();
  }
  const std::string& kind = f[0];
  if (kind == "dc" && f.size() == 2) {
    s.kind = Signal::Constant;
    if (!quantity(f[1], false, &s.volts)) {
      *why = "bad level '" + f[1] + "'";
      return false;
    }
  } else if ((kind == "sine" || kind == "ramp") && (f.size() == 3 || f.size() == 4)) {
    s.kind = kind == "sine" ? Signal::Sine : Signal::Ramp;
    if (!quantity(f[1], true, &s.freq_hz) || s.freq_hz < 0) {
      *why = "bad frequency '" + f[1] + "'";
      return false;
    }
    if (!quantity(f[2], false, &s.amplitude)) {
      *why = "bad amplitude '" + f[2] + "'";
      return false;
    }
    // The offset shares volts with the dc level; without a fourth field it keeps Signal's default.
    if (f.size() == 4 && !quantity(f[3], false, &s.volts)) {
      *why = "bad offset '" + f[3] + "'";
      return false;
    }
  } else {
    *why = "'" + text + "': use dc:LEVEL, sine:FREQ:AMPLITUDE[:OFFSET] or ramp:FREQ:AMPLITUDE[:OFFSET], "
           "optionally :noise=PEAK";
    return false;
  }
  *out = s;
  return true;
}

}  // namespace detail
}  // namespace lumsim

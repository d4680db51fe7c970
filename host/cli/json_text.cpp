/*
 * Formats strings and numbers as JSON text; both number overloads share one search for the
 * shortest form.
 */
#include "json_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lumdaq {

std::string json_quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

namespace {

// The fewest significant digits (from 6) that read back as the same value of type T.
template <class T>
std::string shortest(T value, int max_digits) {
  if (!std::isfinite(value)) return "null";
  char buf[32];
  for (int digits = 6; digits <= max_digits; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    // The comparison is made in type T, so 0.1f stops at 6 digits as "0.1" although its double
    // value has a longer expansion. With 9 digits for float or 17 for double a finite value reads
    // back the same, so the loop ends with a valid text.
    if (static_cast<T>(std::strtod(buf, nullptr)) == value) break;
  }
  return buf;
}

}  // namespace

std::string json_number(double value) { return shortest(value, 17); }

std::string json_number(float value) { return shortest(value, 9); }

}  // namespace lumdaq

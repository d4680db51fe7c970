// The little JSON that lumdaq writes: quoted strings and numbers that every parser reads.
#pragma once

#include <string>

namespace lumdaq {

// "text" with quotes, backslashes and control characters escaped.
std::string json_quote(const std::string& text);
// A finite number as the shortest text that reads back the same; NaN and infinities as null.
std::string json_number(double value);
// A single-precision value with the digits it holds: 1.39892578125f as 1.398926.
std::string json_number(float value);

}  // namespace lumdaq

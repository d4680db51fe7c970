// The little JSON that lumdaq writes: quoted strings and numbers that every parser reads.
#pragma once

#include <string>

namespace lumdaq {

// "text" with quotes, backslashes and control characters escaped.
std::string json_quote(const std::string& text);
// A finite number as the shortest text that reads back the same; NaN and infinities as null.
std::string json_number(double value);

}  // namespace lumdaq

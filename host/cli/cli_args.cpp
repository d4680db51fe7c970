/*
 * Sorts a command's words into positionals and named options, and converts option texts to checked
 * numbers. The constructor accepts only the options in the given table and stores their values as
 * text; integer() and number() convert them when asked, so a malformed number is reported only
 * then. Input that does not fit is thrown as UsageError. A help request just sets a flag, and the
 * words after it are still checked.
 */
#include "cli_args.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace lumdaq {

namespace {

// Lets "-5" and "-.5" pass as positionals instead of unknown options. Only the second character is
// looked at; the number parser judges the rest.
bool looks_like_number(const std::string& word) {
  return word.size() > 1 && word[0] == '-' && (std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.');
}

}  // namespace

ParsedArgs::ParsedArgs(const std::vector<std::string>& args, std::initializer_list<OptionDef> options) {
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (options_done || word.empty() || word[0] != '-' || word == "-" || looks_like_number(word)) {
      positionals_.push_back(word);
      continue;
    }
    if (word == "--") {
      options_done = true;
      continue;
    }
    if (word == "--help" || word == "-h") {
      help_ = true;
      continue;
    }
    if (word.compare(0, 2, "--") != 0) throw UsageError("unknown option '" + word + "'");
    std::string name = word.substr(2);
    std::optional<std::string> inline_value;
    // Splits at the first '=', so "--name=a=b" gives the value "a=b" and "--name=" an empty one.
    if (size_t eq = name.find('='); eq != std::string::npos) {
      inline_value = name.substr(eq + 1);
      name.resize(eq);
    }
    const OptionDef* def = nullptr;
    for (const OptionDef& o : options)
      if (name == o.name) def = &o;
    if (!def) throw UsageError("unknown option '--" + name + "'");
    if (!def->takes_value) {
      if (inline_value) throw UsageError("option '--" + name + "' takes no value");
      // A flag is stored with an empty text, so value() tells a given flag from an absent one.
      values_[name] = "";
    } else if (inline_value) {
      values_[name] = *inline_value;
    } else {
      if (i + 1 >= args.size()) throw UsageError("option '--" + name + "' needs a value");
      // Takes the next word whatever it looks like, even one starting with a dash, and steps past
      // it. A repeated option keeps its last value.
      values_[name] = args[++i];
    }
  }
}

std::optional<std::string> ParsedArgs::value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

// The range applies to a given value only; the fallback is returned unchecked.
long long ParsedArgs::integer(const std::string& name, long long fallback, long long min, long long max) const {
  auto v = value(name);
  return v ? parse_integer(*v, "--" + name, min, max) : fallback;
}

double ParsedArgs::number(const std::string& name, double fallback) const {
  auto v = value(name);
  return v ? parse_number(*v, "--" + name) : fallback;
}

long long parse_integer(const std::string& text, const std::string& what, long long min, long long max) {
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  char* end = nullptr;
  // Decimal, or hex with 0x; a leading zero does not mean octal here.
  size_t digits = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  // The prefix is looked for after a sign: "-0x10" gives -16, while "010" gives 10.
  bool hex = text.size() > digits + 1 && text[digits] == '0' && (text[digits + 1] == 'x' || text[digits + 1] == 'X');
  long long v = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
  if (text.empty() || *end != '\0' || errno == ERANGE)
    throw UsageError(what + ": '" + text + "' is not a whole number");
  if (v < min || v > max)
    throw UsageError(what + ": " + text + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
  return v;
}

double parse_number(const std::string& text, const std::string& what) {
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // strtod also accepts "inf" and "nan", which the finite test turns away.
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
    throw UsageError(what + ": '" + text + "' is not a number");
  return v;
}

std::vector<long long> parse_integer_list(const std::string& text, const std::string& what, long long min,
                                          long long max) {
  std::vector<long long> values;
  // Items are separated by commas or blanks; a comma with no item before or after it ("0,,1",
  // "0,") is a mistake rather than a zero.
  size_t from = 0;
  // Each pass takes one comma field and splits it at blanks: "0, 2 5" has the fields "0" and " 2
  // 5" and gives 0, 2, 5.
  for (;;) {
    const size_t comma = text.find(',', from);
    const std::string field = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    size_t items = 0;
    for (size_t i = 0; i < field.size();) {
      // With no further blank, find returns npos and min cuts it to the field's end.
      const size_t end = std::min(field.find(' ', i), field.size());
      if (end > i) {
        values.push_back(parse_integer(field.substr(i, end - i), what, min, max));
        ++items;
      }
      i = end + 1;
    }
    // A text that is blank and has no comma gets past this test and is refused as an empty list
    // below.
    if (items == 0 && text.find(',') != std::string::npos) throw UsageError(what + ": empty item in '" + text + "'");
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (values.empty()) throw UsageError(what + ": empty list");
  return values;
}

void expect_positionals(const ParsedArgs& args, size_t min, size_t max, const char* names) {
  size_t n = args.positionals().size();
  if (n < min) {
    // Name the first one missing: "DEV, EVENT" with DEV given is a missing EVENT.
    std::vector<std::string> each;
    std::string list = names;
    for (size_t from = 0;;) {
      size_t comma = list.find(", ", from);
      each.push_back(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 2;
    }
    // When more are required than names lists, the whole list is shown.
    throw UsageError("missing " + (n < each.size() ? each[n] : list));
  }
  if (n > max) throw UsageError("unexpected argument '" + args.positionals()[max] + "'");
}

}  // namespace lumdaq

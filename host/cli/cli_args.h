// Command-line parsing shared by every command: options, positionals and checked numbers.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumdaq {

// A mistake in the command line: reported with the command's usage and exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct OptionDef {
  const char* name;  // without the leading "--"
  bool takes_value;
};

// Splits the arguments of one command into options and positionals. Accepts "--name value",
// "--name=value" and "--help"/"-h"; "--" ends the options; a word such as "-2.5" is a value,
// not an option.
class ParsedArgs {
 public:
  ParsedArgs(const std::vector<std::string>& args, std::initializer_list<OptionDef> options);

  bool help() const { return help_; }
  bool has(const std::string& name) const { return values_.count(name) != 0; }
  std::optional<std::string> value(const std::string& name) const;
  const std::vector<std::string>& positionals() const { return positionals_; }

  // Typed option values; a bad value is a UsageError naming the option.
  long long integer(const std::string& name, long long fallback, long long min, long long max) const;
  double number(const std::string& name, double fallback) const;

 private:
  bool help_ = false;
  std::map<std::string, std::string> values_;
  std::vector<std::string> positionals_;
};

// Numbers in decimal or 0x-hex; `what` names the value in the error message.
long long parse_integer(const std::string& text, const std::string& what, long long min, long long max);
double parse_number(const std::string& text, const std::string& what);
// "0,1,2" or "0 1 2"; an empty item ("0,,1") is a UsageError
std::vector<long long> parse_integer_list(const std::string& text, const std::string& what, long long min,
                                          long long max);

// Requires between min and max positionals; `names` lists them in order ("DEV, EVENT") and a
// missing one is named in the message ("missing EVENT").
void expect_positionals(const ParsedArgs& args, size_t min, size_t max, const char* names);

}  // namespace lumdaq

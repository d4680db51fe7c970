// A small JSON reader for the tests: enough to check that lumdaq's machine-readable output
// parses and to look values up in it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hosttest {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // The member `name` of an object (nullptr when absent or not an object).
  const JsonValue* get(const std::string& name) const;
};

// The whole text as one value; nothing when it is not valid JSON (trailing text included).
std::optional<JsonValue> parse_json(const std::string& text);

}  // namespace hosttest

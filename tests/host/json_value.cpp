/*
 * Parses JSON by recursive descent: one cursor moves over the text, and value() looks at the next
 * character to choose the reader for an object, array, string, word or number. Arrays and objects
 * call value() again for their contents, so nesting in the text becomes recursion on the stack. A
 * false from any level is passed straight up, and parse_json then drops the partly filled result.
 */
#include "json_value.h"

#include <cctype>
#include <cstdlib>

namespace hosttest {

namespace {

// Each reader leaves the cursor just behind what it accepted. After a failure the position has no
// meaning, and nothing backs up to try another reading.
class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}

  bool value(JsonValue* v) {
    space();
    if (i_ >= s_.size()) return false;
    char c = s_[i_];
    if (c == '{') return object(v);
    if (c == '[') return array(v);
    if (c == '"') {
      v->kind = JsonValue::Kind::kString;
      return string(&v->text);
    }
    if (word("true")) {
      v->kind = JsonValue::Kind::kBool;
      v->boolean = true;
      return true;
    }
    // Sets the kind alone, because a fresh JsonValue already holds false; null needs nothing set
    // for the same reason.
    if (word("false")) {
      v->kind = JsonValue::Kind::kBool;
      return true;
    }
    if (word("null")) return true;
    return number(v);
  }

  // Lets white space follow the value but nothing else, so "1 2" is refused as a whole.
  bool at_end() {
    space();
    return i_ == s_.size();
  }

 private:
  void space() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  // Moves the cursor only on a match, so value() can try the words one after another from the same
  // place.
  bool word(const char* w) {
    std::string t = w;
    if (s_.compare(i_, t.size(), t) != 0) return false;
    i_ += t.size();
    return true;
  }
  bool number(JsonValue* v) {
    // c_str() ends in a zero character, which stops strtod at the end of the text.
    const char* begin = s_.c_str() + i_;
    if (*begin != '-' && !std::isdigit(static_cast<unsigned char>(*begin))) return false;
    char* end = nullptr;
    v->number = std::strtod(begin, &end);
    if (end == begin) return false;
    v->kind = JsonValue::Kind::kNumber;
    i_ += static_cast<size_t>(end - begin);
    return true;
  }
  // Expects the cursor on the opening quote, which both callers have checked.
  bool string(std::string* out) {
    ++i_;  // opening quote
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      // Raw control characters, a line break for instance, are refused inside a string; they have
      // to be written as escapes.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\') {
        if (i_ >= s_.size()) return false;
        char e = s_[i_++];
        if (e == 'u') {
          if (i_ + 4 > s_.size()) return false;
          out->push_back(static_cast<char>(std::strtol(s_.substr(i_, 4).c_str(), nullptr, 16)));
          i_ += 4;
        } else if (e == 'n') {
          out->push_back('\n');
        } else if (e == 't') {
          out->push_back('\t');
        } else if (e == '"' || e == '\\' || e == '/') {
          out->push_back(e);
        } else {
          return false;
        }
      } else {
        out->push_back(c);
      }
    }
    // The text ended before the closing quote.
    if (i_ >= s_.size()) return false;
    ++i_;
    return true;
  }
  bool array(JsonValue* v) {
    v->kind = JsonValue::Kind::kArray;
    ++i_;
    space();
    // The empty array is settled before the loop. Inside it a value must follow each comma, so
    // "[1,]" fails when value() meets the bracket.
    if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
    for (;;) {
      JsonValue item;
      if (!value(&item)) return false;
      v->items.push_back(std::move(item));
      space();
      if (i_ >= s_.size()) return false;
      if (s_[i_] == ']') return ++i_, true;
      if (s_[i_++] != ',') return false;
    }
  }
  bool object(JsonValue* v) {
    v->kind = JsonValue::Kind::kObject;
    ++i_;
    space();
    if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
    for (;;) {
      space();
      std::string key;
      if (i_ >= s_.size() || s_[i_] != '"' || !string(&key)) return false;
      space();
      if (i_ >= s_.size() || s_[i_++] != ':') return false;
      JsonValue member;
      if (!value(&member)) return false;
      // Assignment makes the last of several equal keys win.
      v->members[key] = std::move(member);
      space();
      if (i_ >= s_.size()) return false;
      if (s_[i_] == '}') return ++i_, true;
      if (s_[i_++] != ',') return false;
    }
  }

  // Held by reference, so the text has to outlive the Reader.
  const std::string& s_;
  size_t i_ = 0;
};

}  // namespace

const JsonValue* JsonValue::get(const std::string& name) const {
  if (kind != Kind::kObject) return nullptr;
  auto it = members.find(name);
  // The pointer leads into this object's map and is valid as long as that member exists.
  return it == members.end() ? nullptr : &it->second;
}

std::optional<JsonValue> parse_json(const std::string& text) {
  Reader r(text);
  JsonValue v;
  if (!r.value(&v) || !r.at_end()) return std::nullopt;
  return v;
}

}  // namespace hosttest

/*
 * Moves device properties between the plug-in's raw bytes and text, in both directions. Reads go
 * through get_property(), whose bytes format_property() turns into words according to the
 * property's kind. Writes start in parse_property_value(), which builds the bytes that
 * set_property() sends. Both directions use the host's own byte order and record layout, because
 * values are copied with memcpy. Mistakes in the user's text raise UsageError, while a plug-in's
 * refusal comes back as a result code.
 */
#include "property_access.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "cli_args.h"

namespace lumdaq {

namespace {

// Larger than any property of the table (the range lists hold a few 16-byte records).
constexpr size_t kReplyBufferSize = 4096;

// Copies instead of casting the pointer, since the offset need not be aligned for INT32U. The
// caller makes sure that four bytes are there.
INT32U u32_at(const std::vector<unsigned char>& bytes, size_t offset) {
  INT32U v = 0;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

// Shows a property that holds several integers as a list with one unit at the end: 8 bytes holding
// 1 and 2 give "1, 2".
std::string format_unsigned(const std::vector<unsigned char>& bytes, bool hex, const char* unit) {
  std::string out;
  for (size_t off = 0; off + 4 <= bytes.size(); off += 4) {
    char buf[32];
    if (hex)
      std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(u32_at(bytes, off)));
    else
      std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(u32_at(bytes, off)));
    if (!out.empty()) out += ", ";
    out += buf;
  }
  if (*unit) out += std::string(" ") + unit;
  return out;
}

std::string format_ranges(const std::vector<unsigned char>& bytes) {
  std::string out;
  // Takes whole records only; a shorter tail is left out.
  for (size_t off = 0; off + sizeof(AORANGESET) <= bytes.size(); off += sizeof(AORANGESET)) {
    AORANGESET r{};
    std::memcpy(&r, bytes.data() + off, sizeof r);
    if (!out.empty()) out += "; ";
    if (r.usAOType == 1) {  // a current range
      char buf[48];
      std::snprintf(buf, sizeof buf, "%g..%g mA", static_cast<double>(r.fAOMin), static_cast<double>(r.fAOMax));
      out += buf;
      continue;
    }
    out += format_output_range(r.fAOMin, r.fAOMax, r.usAOSource);
  }
  return out;
}

// Text ends at the first zero byte, and bytes that do not print become question marks. If that
// leaves nothing, the bytes are shown in hex instead, so a value that starts with a zero byte is
// still visible.
std::string format_bytes(const std::vector<unsigned char>& bytes, bool as_text) {
  if (as_text) {
    std::string text;
    for (unsigned char c : bytes) {
      if (c == 0) break;
      text += std::isprint(c) ? static_cast<char>(c) : '?';
    }
    if (!text.empty()) return "\"" + text + "\"";
  }
  std::string out;
  for (unsigned char c : bytes) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", c);
    out += buf;
  }
  return out.empty() ? "(empty)" : out;
}

}  // namespace

std::string property_name(INT16U id) {
  const lum_property_info* info = lum_property_lookup(id);
  return info ? info->name : "property " + std::to_string(id);
}

// Runs FID 109 on a zeroed buffer that carries the request in and the answer out. Without a
// request the plug-in is told the full 4096 bytes. On failure the reply holds the result code and
// no bytes.
PropertyReply get_property(const BoardSession& board, INT16U id, const std::vector<unsigned char>& request) {
  std::vector<unsigned char> buffer(kReplyBufferSize, 0);
  if (!request.empty()) std::memcpy(buffer.data(), request.data(), std::min(request.size(), buffer.size()));
  INT32U length = static_cast<INT32U>(buffer.size());
  // A record such as AORANGESET is read in place by the plug-in: give it exactly that size.
  if (!request.empty()) length = static_cast<INT32U>(request.size());
  PT_DeviceGetParam get{};
  get.nID = id;
  get.Length = &length;
  get.pData = buffer.data();
  PropertyReply reply;
  reply.result = board.call(109, &get);
  if (reply.result == 0) {
    // The plug-in can change length through the pointer. The smaller value is used, so a reported
    // 5000 leaves 4096 bytes and does not add zeros that were never received.
    buffer.resize(std::min<size_t>(length, buffer.size()));
    reply.bytes = std::move(buffer);
  }
  return reply;
}

// Takes the value by copy because pData needs a pointer to bytes that may be modified.
INT32S set_property(const BoardSession& board, INT16U id, std::vector<unsigned char> value) {
  PT_DeviceSetParam set{};
  set.nID = id;
  set.Length = static_cast<INT32U>(value.size());
  set.pData = value.data();
  return board.call(108, &set);
}

// An answer shorter than four bytes counts as none; of a longer one the first integer is used.
std::optional<INT32U> get_u32_property(const BoardSession& board, INT16U id) {
  PropertyReply reply = get_property(board, id);
  if (reply.result != 0 || reply.bytes.size() < 4) return std::nullopt;
  return u32_at(reply.bytes, 0);
}

// Writes for example "0..10 V (internal reference)". A reference other than 1 reads as internal.
std::string format_output_range(float min, float max, INT16U reference) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g..%g V (%s reference)", static_cast<double>(min), static_cast<double>(max),
                reference == 1 ? "external" : "internal");
  return buf;
}

// The kind comes from lum_property_kind(), which also sees the plug-in's name, but the unit comes
// from the table. Bytes that do not fit the kind are shown in hex and not dropped: 6 bytes for an
// integer property appear as six hex pairs. An unknown identifier has no unit.
std::string format_property(INT16U id, const std::vector<unsigned char>& bytes, const char* plugin) {
  const lum_property_info* info = lum_property_lookup(id);
  lum_prop_kind kind = lum_property_kind(id, plugin);
  const char* unit = info ? info->unit : "";
  switch (kind) {
    case LUM_PROP_UINT:
    case LUM_PROP_HEX:
      if (bytes.size() % 4 != 0 || bytes.empty()) return format_bytes(bytes, false);
      return format_unsigned(bytes, kind == LUM_PROP_HEX, unit);
    case LUM_PROP_FLOAT: {
      if (bytes.size() < 4) return format_bytes(bytes, false);
      float f = 0;
      std::memcpy(&f, bytes.data(), sizeof f);
      char buf[48];
      std::snprintf(buf, sizeof buf, "%g%s%s", static_cast<double>(f), *unit ? " " : "", unit);
      return buf;
    }
    case LUM_PROP_AORANGE:
      return format_ranges(bytes);
    case LUM_PROP_TEXT:
      return format_bytes(bytes, true);
    case LUM_PROP_BYTES:
      break;
  }
  return format_bytes(bytes, false);
}

// Internal ranges are compared as text, so "0:10" matches and "0:10.0" does not. An external range
// is split at its colon: "ext:-2:2" gives reference 1, minimum -2 and maximum 2. The result
// carries no unit, so volts and milliamperes differ only in the numbers.
OutputRange parse_output_range(const std::string& text) {
  OutputRange r;
  // the internal ranges the boards know: volts, and milliamperes for current outputs
  static const std::pair<const char*, std::pair<float, float>> kInternal[] = {
      {"0:10", {0.0f, 10.0f}}, {"0:5", {0.0f, 5.0f}},  {"-5:5", {-5.0f, 5.0f}},
      {"-10:10", {-10.0f, 10.0f}}, {"0:20", {0.0f, 20.0f}}, {"4:20", {4.0f, 20.0f}}};
  for (const auto& [name, limits] : kInternal)
    if (text == name) {
      r.min = limits.first;
      r.max = limits.second;
      return r;
    }
  if (text.compare(0, 4, "ext:") == 0) {
    std::string rest = text.substr(4);
    // With nothing after "ext:", rest[0] is the string's terminating zero, no colon is found, and
    // the UsageError at the end reports the text.
    size_t colon = rest.find(':', rest[0] == '-' ? 1 : 0);
    if (colon != std::string::npos) {
      r.reference = 1;
      r.min = static_cast<float>(parse_number(rest.substr(0, colon), "--range minimum"));
      r.max = static_cast<float>(parse_number(rest.substr(colon + 1), "--range maximum"));
      return r;
    }
  }
  throw UsageError("range '" + text + "': use 0:10, 0:5, -5:5, -10:10 (mA: 0:20, 4:20) or ext:MIN:MAX");
}

// Splits at the first comma: "0,0:5" gives channel 0, minimum 0, maximum 5 and the internal
// reference. The range is parsed first, so when both parts are wrong the range is the one
// reported.
AORANGESET parse_channel_range(const std::string& text) {
  size_t comma = text.find(',');
  if (comma == std::string::npos) throw UsageError("'" + text + "': use CHAN,RANGE, for example 0,0:5");
  OutputRange range = parse_output_range(text.substr(comma + 1));
  // Zeroed, so that fields not set below do not carry stray bytes to the plug-in.
  AORANGESET r{};
  r.usChan = static_cast<INT16U>(parse_integer(text.substr(0, comma), "channel", 0, 0xFFFF));
  r.usAOSource = range.reference;
  r.fAOMax = range.max;
  r.fAOMin = range.min;
  return r;
}

// Here the kind comes from the table alone, and an identifier that is not in it takes a byte list.
// Text properties take byte values as well: 72 and 105 stand for "Hi", and no terminating zero is
// added.
std::vector<unsigned char> parse_property_value(INT16U id, const std::string& text) {
  const lum_property_info* info = lum_property_lookup(id);
  lum_prop_kind kind = info ? info->kind : LUM_PROP_BYTES;
  std::vector<unsigned char> bytes;
  auto append = [&bytes](const void* p, size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), c, c + n);
  };
  switch (kind) {
    case LUM_PROP_UINT:
    case LUM_PROP_HEX: {
      // The upper limit is the largest 32-bit value, so the cast loses nothing.
      INT32U v = static_cast<INT32U>(parse_integer(text, "value", 0, 0xFFFFFFFFLL));
      append(&v, sizeof v);
      break;
    }
    case LUM_PROP_FLOAT: {
      float f = static_cast<float>(parse_number(text, "value"));
      append(&f, sizeof f);
      break;
    }
    case LUM_PROP_AORANGE: {
      AORANGESET r = parse_channel_range(text);
      append(&r, sizeof r);
      break;
    }
    case LUM_PROP_TEXT:
    case LUM_PROP_BYTES:
      for (long long b : parse_integer_list(text, "byte", 0, 255)) bytes.push_back(static_cast<unsigned char>(b));
      break;
  }
  return bytes;
}

}  // namespace lumdaq

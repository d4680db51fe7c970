/*
 * Translates event types to and from text through one table, which also supplies the names listed
 * in the error message. Both directions search it in order and fall back on numbers, so a type
 * without a name can still be entered and printed.
 */
#include "event_names.h"

#include <cstdio>

#include "cli_args.h"
#include "lumdevice.h"

namespace lumdaq {

namespace {

struct EventName {
  const char* name;
  INT32U type;
};

constexpr EventName kEvents[] = {
    {"ai", EVT_AI_GENERAL},
    {"terminated", EVT_AI_TERMINATED},
    {"overrun", EVT_AI_OVERRUN},
    {"low-half", EVT_AI_LOW_HALF_READY},
    {"high-half", EVT_AI_HIGH_HALF_READY},
    {"none", EVT_NONE},
};

std::string hex(INT32U v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

INT32U parse_event(const std::string& text) {
  for (const EventName& e : kEvents)
    if (text == e.name) return e.type;
  try {
    return static_cast<INT32U>(parse_integer(text, "EVENT", 0, 0xFFFFFFFFLL));
  } catch (const UsageError&) {
    // The number parser's error is replaced, because a mistyped name is the likelier cause and the
    // list of names helps more.
    throw UsageError("unknown event '" + text + "' (use " + event_name_list() + " or a number)");
  }
}

std::string event_name(INT32U type) {
  for (const EventName& e : kEvents)
    if (type == e.type) return std::string(e.name) + " (" + hex(type) + ")";
  return hex(type);
}

std::string event_name_list() {
  std::string out;
  for (const EventName& e : kEvents) out += (out.empty() ? "" : ", ") + std::string(e.name);
  return out;
}

}  // namespace lumdaq

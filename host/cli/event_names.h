// Names of the event types for the command line ("low-half", "overrun", ... or hex).
#pragma once

#include <string>

#include "lumcpu.h"

namespace lumdaq {

// A name of the table or a number; throws UsageError otherwise.
INT32U parse_event(const std::string& text);
// "low-half (0x1006)", or the number for a type outside the table.
std::string event_name(INT32U type);
// The names, for help texts: "low-half, high-half, ...".
std::string event_name_list();

}  // namespace lumdaq

// The table of every property a plug-in answers, shared by 'info' and 'props'.
#pragma once

#include <string>
#include <vector>

#include "board_session.h"

namespace lumdaq {

struct PropertyEntry {
  std::string name;  // "PROP_PACER_RATE", "PROP_AO_CHAN_RANGE[1]"
  INT16U id = 0;
  INT32S result = 0;               // the plug-in's answer
  std::string value;               // decoded (result 0), or the failure in words
  std::vector<unsigned char> bytes;  // what the plug-in handed out (result 0)
};

// Every served property; those the plug-in does not serve on this board are left out, other
// failures are kept with their result.
std::vector<PropertyEntry> collect_properties(const BoardSession& board);

// One line per entry: name, identifier, value. Returns the number of lines.
int print_properties(const std::vector<PropertyEntry>& entries, const char* indent);

// A JSON array of {"name", "id", "value" (words), "bytes" (hex)} or {"name", "id", "error", "code"}.
std::string properties_json(const std::vector<PropertyEntry>& entries);

}  // namespace lumdaq

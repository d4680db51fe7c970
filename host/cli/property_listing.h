// The table of every property a plug-in answers, shared by 'info' and 'props'.
#pragma once

#include "board_session.h"

namespace lumdaq {

// Prints one line per served property: name, identifier, value. Properties the plug-in does
// not serve on this board are left out; other failures are shown on the property's line.
// Returns the number of properties shown.
int print_properties(const BoardSession& board, const char* indent);

}  // namespace lumdaq

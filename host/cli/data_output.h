// Machine-readable output (JSON, a scan written to '-') on standard output that nothing else can
// break into: some plug-ins print lines of their own to standard output. Claiming it keeps the
// original standard output for the data alone and sends whatever else is written there to
// standard error.
#pragma once

#include <cstdio>

namespace lumdaq {

// The stream for the data: the original standard output. The first call redirects descriptor 1
// to standard error for everyone else (the plug-ins included); claim it before the board is
// opened. Later calls return the same stream.
FILE* data_stdout();
// Claims it for a command that writes data there: after the program has been started again on
// the simulator (--sim), which must not inherit the redirection.
void claim_data_stdout();

}  // namespace lumdaq

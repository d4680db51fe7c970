// lumdaq wait: enable one event and wait for it (FIDs 77 and 78).
#include <cstdio>

#include "board_session.h"
#include "cli_args.h"
#include "event_names.h"

namespace lumdaq {

namespace {

// Opens the board, enables the event and then waits; the enabling has to come first so that the
// wait has something to report.
int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"ms", true}});
  if (args.help()) {
    std::fputs(kWaitCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 2, 2, "DEV, EVENT");
  const INT32U type = parse_event(args.positionals()[1]);
  const INT32U ms = static_cast<INT32U>(args.integer("ms", 1000, 0, 0xFFFFFFFFLL));

  BoardSession board(device_node(args.positionals()[0]), options);
  PT_EnableEvent enable{type, 1, 1};
  board.check(77, &enable);
  // The record works both ways: it carries the requested type and the timeout in, and EventType is
  // read back as the event that came. The printed name is therefore taken from the record, not
  // from the command line.
  PT_CheckEvent check{type, ms};
  board.check(78, &check);
  // EVT_NONE after the call means that the time ran out; status 1 lets a script tell this from an
  // event.
  if (check.EventType == EVT_NONE) {
    std::printf("no event within %u ms\n", static_cast<unsigned>(ms));
    return 1;
  }
  std::printf("%s\n", event_name(check.EventType).c_str());
  return 0;
}

}  // namespace

const Command kWaitCommand = {
    "wait", "wait for a board event",
    "usage: lumdaq wait DEV EVENT [--ms N]\n"
    "\n"
    "Enables EVENT on the device and waits up to N milliseconds (default 1000) for an event,\n"
    "then prints the event that occurred. Exit status 1 when none came in time.\n"
    "\n"
    "EVENT: low-half, high-half, overrun, terminated, ai, none, or a number (0x1006).\n",
    run};

}  // namespace lumdaq

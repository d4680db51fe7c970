// lumdaq calibrate: hands the terminal to the plug-in's calibration utility (FID 146).
#include <unistd.h>

#include <cstdio>

#include "board_session.h"
#include "cli_args.h"

namespace lumdaq {

namespace {

int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {});
  if (args.help()) {
    std::fputs(kCalibrateCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 1, 1, "DEV");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw HostError("calibrate: the calibration utility needs a terminal on standard input and output");
  BoardSession board(device_node(args.positionals()[0]), options);
  std::fflush(stdout);
  // Choosing Exit in the utility ends lumdaq right there; a return means Back or a failure.
  board.check(146, PTR_T{0});
  return 0;
}

}  // namespace

const Command kCalibrateCommand = {
    "calibrate", "run the board's interactive calibration utility",
    "usage: lumdaq calibrate DEV\n"
    "\n"
    "Starts the plug-in's calibration utility, which takes over the terminal: it tells you what\n"
    "to connect and which trimmer to turn, and shows live readings. Keys: the digits of the\n"
    "menus; Exit (3) ends the utility and lumdaq.\n",
    run};

}  // namespace lumdaq

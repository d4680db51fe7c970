// lumdaq eeprom: the serial calibration EEPROM of an Ivaro board, read through the plug-in's
// exported EEPROM module (no FID routes it).
#include <cstdio>

#include "board_session.h"
#include "cli_args.h"

namespace lumdaq {

namespace {

using ReadCheckFn = INT16U (*)(PTR_T, INT32U, INT32U);

// Reads one of the two EEPROM chips word by word through a function looked up in the plug-in, and
// prints the words as a table. The lookup needs an open session, so whether the board is the right
// one can be decided only after opening it.
int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"chip", true}});
  if (args.help()) {
    std::fputs(kEepromCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 2, 2, "DEV dump");
  if (args.positionals()[1] != "dump") throw UsageError("unknown eeprom action '" + args.positionals()[1] + "'");
  const INT32U chip = static_cast<INT32U>(args.integer("chip", 1, 1, 2));
  BoardSession board(device_node(args.positionals()[0]), options);
  auto read = reinterpret_cast<ReadCheckFn>(board.symbol("Read_EEP_Check"));
  // Both conditions are needed: the device type shows that the board is an Ivaro, and the symbol
  // must exist before it can be called.
  if (board.devinfo().deviceID != BOARD_IVARO || read == nullptr)
    throw HostError(board_identity(board.devinfo()) + " has no serial calibration EEPROM");
  std::printf("%s, EEPROM chip %u (256 words)\n", board_identity(board.devinfo()).c_str(), chip);
  // Prints 32 rows of eight words, each starting with the address of its first word: row 16 holds
  // words 16 to 23.
  for (INT32U addr = 0; addr < 256; addr += 8) {
    std::printf("%3u:", addr);
    // One call per word. A 16-bit value has at most five digits, so the columns stay aligned.
    for (INT32U i = 0; i < 8; ++i) std::printf(" %5u", read(board.handle(), chip, addr + i));
    std::printf("\n");
  }
  return 0;
}

}  // namespace

const Command kEepromCommand = {
    "eeprom", "show the calibration EEPROM of a board as words",
    "usage: lumdaq eeprom DEV dump [--chip 1|2]\n"
    "\n"
    "Reads the 256 words of the board's serial calibration EEPROM (chip 1 by default, where the\n"
    "calibration utility stores the zero and span values: word 6*a + 2*r is the zero and the next\n"
    "word the span of converter address a for range r; words 246-249 hold the range records).\n",
    run};

}  // namespace lumdaq

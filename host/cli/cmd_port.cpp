// lumdaq port: raw register access at an offset from the board's I/O base (FIDs 26 to 29).
#include <cstdio>

#include "board_session.h"
#include "cli_args.h"

namespace lumdaq {

namespace {

struct PortStep {
  bool write = false;
  INT16U offset = 0;
  INT16U value = 0;
};

// "read OFF" and "write OFF VALUE", one after the other: the steps share one open device, so a
// write can be followed by the reads that check it.
std::vector<PortStep> parse_steps(const std::vector<std::string>& words, unsigned width) {
  const long long max_value = width == 8 ? 0xFF : 0xFFFF;
  std::vector<PortStep> steps;
  for (size_t i = 0; i < words.size();) {
    PortStep step;
    const std::string& action = words[i];
    if (action != "read" && action != "write") throw UsageError("expected read or write, not '" + action + "'");
    step.write = action == "write";
    if (i + 1 >= words.size()) throw UsageError("missing OFFSET after " + action);
    step.offset = static_cast<INT16U>(parse_integer(words[i + 1], "OFFSET", 0, 0xFFFF));
    i += 2;
    if (step.write) {
      if (i >= words.size()) throw UsageError("missing VALUE after write " + words[i - 1]);
      step.value = static_cast<INT16U>(parse_integer(words[i], "VALUE", 0, max_value));
      ++i;
    }
    steps.push_back(step);
  }
  return steps;
}

void print_read(INT16U offset, INT16U value, unsigned width) {
  if (width == 8)
    std::printf("0x%02X: 0x%02X (%u)\n", offset, value & 0xFFu, value & 0xFFu);
  else
    std::printf("0x%02X: 0x%04X (%u)\n", offset, value, value);
}

int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"width", true}});
  if (args.help()) {
    std::fputs(kPortCommand.usage, stdout);
    return 0;
  }
  const unsigned width = static_cast<unsigned>(args.integer("width", 8, 8, 16));
  if (width != 8 && width != 16) throw UsageError("--width must be 8 or 16");
  expect_positionals(args, 2, static_cast<size_t>(-1), "DEV, read|write");
  std::vector<std::string> words(args.positionals().begin() + 1, args.positionals().end());
  std::vector<PortStep> steps = parse_steps(words, width);

  BoardSession board(device_node(args.positionals()[0]), options);
  for (const PortStep& s : steps) {
    if (s.write && width == 8) {
      PT_WritePortByte w{s.offset, s.value};
      board.check(26, &w);
    } else if (s.write) {
      PT_WritePortWord w{s.offset, s.value};
      board.check(27, &w);
    } else {
      // The byte read stores one byte only: start from 0 so that the other is defined.
      INT16U value = 0;
      if (width == 8) {
        PT_ReadPortByte r{s.offset, &value};
        board.check(28, &r);
      } else {
        PT_ReadPortWord r{s.offset, &value};
        board.check(29, &r);
      }
      print_read(s.offset, value, width);
    }
  }
  return 0;
}

}  // namespace

const Command kPortCommand = {
    "port", "read or write a board register",
    "usage: lumdaq port DEV read OFFSET [--width 8|16]\n"
    "       lumdaq port DEV write OFFSET VALUE [--width 8|16]\n"
    "\n"
    "Reads or writes the register at OFFSET from the board's I/O base, a byte (default) or a\n"
    "16-bit word. Several steps may follow one another on the same open device, e.g.\n"
    "  lumdaq port 0 write 0x08 0x5a read 0x08\n"
    "A read prints 'OFFSET: VALUE (decimal)'. Numbers are decimal or 0x-hex.\n",
    run};

}  // namespace lumdaq

// lumdaq ao: one analog output value (FIDs 14, 17, 16 and 15).
#include <cstdio>

#include "board_session.h"
#include "cli_args.h"
#include "property_access.h"

namespace lumdaq {

namespace {

// Sets one output channel from a current, a converter code or a voltage, and prints what was
// requested. The option combination, channel and range are checked before the board is opened, and
// the range is always programmed before the value is written. The current path sets its range
// through a device property and returns early; the code and voltage paths share the configuration
// call and differ only in how they write.
int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"chan", true}, {"volts", true}, {"code", true}, {"current", true}, {"range", true}});
  if (args.help()) {
    std::fputs(kAoCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 1, 1, "DEV");
  if (!args.has("chan")) throw UsageError("missing --chan N");
  // Each flag counts as 0 or 1, so no value option gives 0 and --volts with --code gives 2; both
  // are refused.
  if (int(args.has("volts")) + int(args.has("code")) + int(args.has("current")) != 1)
    throw UsageError("give exactly one of --volts V, --current MA and --code C");
  const INT16U chan = static_cast<INT16U>(args.integer("chan", 0, 0, 0xFFFF));
  const bool current = args.has("current");
  // The default follows the kind of output: 0:20 in milliamperes with --current, otherwise 0:10 in
  // volts.
  const OutputRange range = parse_output_range(args.value("range").value_or(current ? "0:20" : "0:10"));

  BoardSession board(device_node(args.positionals()[0]), options);
  if (current) {
    // a current range is set through the channel-range property (the configuration marks voltage)
    AORANGESET r{0, range.reference, 1, chan, range.max, range.min};
    PT_DeviceSetParam set{};
    set.nID = PROP_AO_CHAN_RANGE;
    set.Length = sizeof r;
    // The property record only points at r, so r must stay alive until the call below has
    // returned.
    set.pData = &r;
    board.check(108, &set);
    const float ma = static_cast<float>(args.number("current", 0));
    PT_AOCurrentOut out{chan, ma};
    board.check(92, &out);
    std::printf("ao%u: %.4f mA, range %g to %g mA\n", chan, static_cast<double>(ma), static_cast<double>(range.min),
                static_cast<double>(range.max));
    return 0;
  }
  // A freshly opened device has an empty range: always configure it.
  PT_AOConfig config{chan, range.reference, range.max, range.min};
  board.check(14, &config);
  const std::string range_text = format_output_range(range.min, range.max, range.reference);

  if (args.has("code")) {
    PT_AOBinaryOut out{chan, static_cast<INT16U>(args.integer("code", 0, 0, 0xFFFF))};
    board.check(15, &out);
    std::printf("ao%u: code %u, range %s\n", chan, out.BinData, range_text.c_str());
    return 0;
  }
  const float volts = static_cast<float>(args.number("volts", 0));
  // The output itself clamps to the range; scaling first tells the user when that happens.
  INT16U code = 0;
  PT_AOScale scale{chan, volts, &code};
  // Uses call and not check because the status is wanted as a value: a failed scaling must not
  // stop the write that follows, it only changes the message.
  INT32S scaled = board.call(17, &scale);
  PT_AOVoltageOut out{chan, volts};
  board.check(16, &out);
  // code is printed only here, where scaling succeeded; in the other branches it may still hold
  // its initial 0. Asking for 12 V on 0:10 gives the clamped message when scaling reports the
  // value as out of range.
  if (scaled == 0)
    std::printf("ao%u: %.4f V (code %u), range %s\n", chan, static_cast<double>(volts), code, range_text.c_str());
  else if (scaled == ERR_VALUE_OUT_OF_RANGE)
    std::printf("ao%u: %.4f V is outside the range %s: clamped\n", chan, static_cast<double>(volts), range_text.c_str());
  else
    std::printf("ao%u: %.4f V, range %s\n", chan, static_cast<double>(volts), range_text.c_str());
  return 0;
}

}  // namespace

const Command kAoCommand = {
    "ao", "set an analog output",
    "usage: lumdaq ao DEV --chan N (--volts V | --current MA | --code C) [--range MIN:MAX|ext:MIN:MAX]\n"
    "\n"
    "Configures output channel N for the range (default 0:10, internal reference; also 0:5,\n"
    "-5:5, -10:10 as the board has them; ext:MIN:MAX for an external reference of that span) and\n"
    "writes V volts, or the converter code C. --current writes MA milliamperes on a current\n"
    "range (--range 0:20, the default, or 4:20).\n"
    "The output keeps its value after lumdaq ends.\n",
    run};

}  // namespace lumdaq

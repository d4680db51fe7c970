// lumdaq temp: a thermocouple reading (FID 13), once or as a series.
#include <cctype>
#include <cstdio>
#include <string>

#include "board_session.h"
#include "cli_args.h"
#include "interrupt.h"

namespace lumdaq {

namespace {

// The position of a letter is the code sent to the board, so J is 0 and N is 7. Reordering the
// string would change the thermocouple type requested.
constexpr const char* kTypes = "JKSTBREN";  // TCType 0..7
constexpr const char* kScales = "CFRK";     // TempScale 0..3
// Runs parallel to kScales and is indexed by the same TempScale code.
constexpr const char* kScaleUnits[] = {"C", "F", "R", "K"};

// Accepts one letter in either case and returns its position: 'k' gives 1 in kTypes but 3 in
// kScales. Empty or longer text falls through to the error.
INT16U letter_index(const std::string& text, const char* letters, const char* option) {
  if (text.size() == 1)
    for (INT16U i = 0; letters[i]; ++i)
      if (std::toupper(static_cast<unsigned char>(text[0])) == letters[i]) return i;
  throw UsageError(std::string(option) + " takes one of " + letters + ", not '" + text + "'");
}

int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"chan", true}, {"type", true}, {"scale", true}, {"count", true}, {"interval", true}});
  if (args.help()) {
    std::fputs(kTempCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 1, 1, "DEV");
  if (!args.has("chan")) throw UsageError("missing --chan N");
  if (!args.has("type")) throw UsageError("missing --type T");
  PT_TCMuxRead rec{};
  rec.DasChan = static_cast<INT16U>(args.integer("chan", 0, 0, 0xFFFF));
  rec.TCType = letter_index(*args.value("type"), kTypes, "--type");
  rec.TempScale = args.has("scale") ? letter_index(*args.value("scale"), kScales, "--scale") : 0;
  const long long readings = args.integer("count", 1, 1, 1000000000);
  // The default pause depends on the number of readings: 0 for one, 1000 ms for a series.
  const long long interval_ms = args.integer("interval", readings > 1 ? 1000 : 0, 0, 86400000);
  BoardSession board(device_node(args.positionals()[0]), options);
  catch_interrupt();
  for (long long n = 0; n < readings && !interrupted(); ++n) {
    // Pausing before every reading but the first leaves no wait after the last one. A false return
    // ends the series early, still with exit status 0.
    if (n > 0 && !pause_ms(static_cast<long>(interval_ms))) break;
    FP32 t = 0.0f;
    // The result variable is new in each pass, so the record must be pointed at it again before
    // the call.
    rec.temp = &t;
    board.check(13, &rec);
    std::printf("ch%u: %.2f %s\n", rec.DasChan, static_cast<double>(t), kScaleUnits[rec.TempScale]);
    // Without the flush, readings sent to a pipe or file would sit in the buffer during the
    // pauses.
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

const Command kTempCommand = {
    "temp", "read a thermocouple",
    "usage: lumdaq temp DEV --chan N --type T [--scale C|F|R|K] [--count N --interval MS]\n"
    "\n"
    "Reads the thermocouple on input N, compensated for the module's cold junction, and prints\n"
    "its temperature.\n"
    "\n"
    "  --type T        thermocouple type: J, K, S, T, B, R, E or N\n"
    "  --scale S       C (Celsius, the default), F (Fahrenheit), R (Rankine) or K (kelvin)\n"
    "  --count N       take N readings (default 1); Ctrl+C stops early\n"
    "  --interval MS   pause between readings (default 1000 when --count > 1)\n",
    run};

}  // namespace lumdaq

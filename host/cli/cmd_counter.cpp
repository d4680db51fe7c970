// lumdaq counter: event counting, frequency, pulse output and reset of a user counter
// (FIDs 30 to 35).
#include <cmath>
#include <cstdio>

#include "board_session.h"
#include "cli_args.h"
#include "data_output.h"
#include "interrupt.h"
#include "json_text.h"

namespace lumdaq {

namespace {

int count_events(const BoardSession& board, INT16U counter, long long poll_ms, long long lines, bool json) {
  PT_CounterEventStart start{counter, 0};
  board.check(30, &start);
  catch_interrupt();
  bool first = true;
  INT32U last = 0;
  for (long long printed = 0; printed < lines && !interrupted();) {
    INT16U overflow = 0;
    INT32U count = 0;
    PT_CounterEventRead read{counter, &overflow, &count};
    board.check(31, &read);
    if (first || count != last) {
      FILE* out = json ? data_stdout() : stdout;
      if (json)
        std::fprintf(out, "{\"counter\":%u,\"count\":%u,\"overflow\":%s}\n", counter, static_cast<unsigned>(count),
                     overflow ? "true" : "false");
      else
        std::fprintf(out, "%u%s\n", static_cast<unsigned>(count), overflow ? " (overflow)" : "");
      std::fflush(out);
      ++printed;
      first = false;
      last = count;
      if (printed >= lines) break;
    }
    if (!pause_ms(static_cast<long>(poll_ms))) break;
  }
  return 0;
}

int measure_frequency(const BoardSession& board, INT16U counter, long long gate_ms, bool json) {
  PT_CounterFreqStart start{counter, 0, 0};
  board.check(32, &start);
  catch_interrupt();
  if (!pause_ms(static_cast<long>(gate_ms))) return 0;
  // The read leaves the value alone when no pulse came: start from 0.
  FP32 freq = 0.0f;
  PT_CounterFreqRead read{counter, &freq};
  board.check(33, &read);
  if (json)
    std::fprintf(data_stdout(), "{\"counter\":%u,\"gate_ms\":%lld,\"frequency_hz\":%s}\n", counter, gate_ms,
                json_number(freq).c_str());
  else
    std::printf("%.4f Hz\n", static_cast<double>(freq));
  return 0;
}

int start_pulse(const BoardSession& board, INT16U counter, double period, bool json) {
  PT_CounterPulseStart start{};
  start.counter = counter;
  start.period = static_cast<FP32>(period);
  start.UpCycle = static_cast<FP32>(period / 2);
  board.check(34, &start);
  if (json)
    std::fprintf(data_stdout(), "{\"counter\":%u,\"period_s\":%s,\"frequency_hz\":%s}\n", counter, json_number(period).c_str(),
                json_number(1.0 / period).c_str());
  else
    std::printf("counter %u: square wave, period %.6f s (%.4f Hz)\n", counter, period, 1.0 / period);
  return 0;
}

int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"counter", true}, {"period", true}, {"ms", true}, {"count", true}, {"json", false}});
  if (args.help()) {
    std::fputs(kCounterCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 2, 2, "DEV, events|freq|pulse|reset");
  const std::string& mode = args.positionals()[1];
  if (mode != "events" && mode != "freq" && mode != "pulse" && mode != "reset")
    throw UsageError("expected events, freq, pulse or reset, not '" + mode + "'");
  const INT16U counter = static_cast<INT16U>(args.integer("counter", 0, 0, 0xFFFF));
  if (mode == "pulse" && !args.has("period")) throw UsageError("pulse needs --period S");
  const double period = args.number("period", 0);
  if (mode == "pulse" && !(period > 0)) throw UsageError("--period must be above 0 seconds");
  const long long ms = args.integer("ms", mode == "freq" ? 1000 : 200, 1, 86400000);
  const long long lines = args.integer("count", 0x7FFFFFFFFFFFFFFFLL, 1, 0x7FFFFFFFFFFFFFFFLL);

  const bool json = args.has("json");
  if (json) claim_data_stdout();  // before the plug-in can print
  BoardSession board(device_node(args.positionals()[0]), options);
  if (mode == "events") return count_events(board, counter, ms, lines, json);
  if (mode == "freq") return measure_frequency(board, counter, ms, json);
  if (mode == "pulse") return start_pulse(board, counter, period, json);
  board.check(35, PTR_T{counter});
  return 0;
}

}  // namespace

const Command kCounterCommand = {
    "counter", "count events, measure frequency, output pulses",
    "usage: lumdaq counter DEV events [--counter N] [--ms N] [--count N] [--json]\n"
    "       lumdaq counter DEV freq [--counter N] [--ms N] [--json]\n"
    "       lumdaq counter DEV pulse --period S [--counter N] [--json]\n"
    "       lumdaq counter DEV reset [--counter N]\n"
    "\n"
    "events   start counting input pulses and print the count whenever it changes, checking\n"
    "         every --ms (default 200), until Ctrl+C or --count lines\n"
    "freq     measure the input frequency over --ms milliseconds (default 1000)\n"
    "pulse    output a square wave of period S seconds (it keeps running after lumdaq ends)\n"
    "reset    stop the counter\n"
    "\n"
    "--counter selects the counter (default 0); --json prints each result as a JSON object.\n",
    run};

}  // namespace lumdaq

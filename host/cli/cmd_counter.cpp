// lumdaq counter: event counting, frequency, pulse output and reset of a user counter
// (FIDs 30 to 35), and PWM output and input on boards whose plug-in exports them. A plug-in
// whose entry does not route the counter operations (27) is reached through its exports.
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "board_session.h"
#include "cli_args.h"
#include "data_output.h"
#include "interrupt.h"
#include "json_text.h"

namespace lumdaq {

namespace {

// Runs one counter operation per invocation, chosen by the mode word. Most operations go through
// the plug-in's entry by FID and fall back to the export of the same name, while the PWM ones call
// exports directly. The arguments are either pointers to request records or plain counter numbers,
// and one template turns both into the entry's parameter type. All option checks happen before the
// board is opened, so the mode functions can rely on valid periods and limits.
template <class A>
PTR_T as_param(A arg) {
  // The branch is chosen at compile time, since a pointer needs a reinterpret_cast and an integer
  // does not. The braces in the other branch make the compiler reject an integer type that would
  // be narrowed.
  if constexpr (std::is_pointer_v<A>)
    return reinterpret_cast<PTR_T>(arg);
  else
    return PTR_T{arg};
}

// A counter operation through the entry, or through the export of the same name when the
// entry does not route it.
template <class A>
void counter_call(const BoardSession& board, INT32U fid, const char* symbol, A arg) {
  INT32S rc = board.call(fid, as_param(arg));
  // Only the "not supported" status leads to the export; any other error from the entry is
  // reported as it is. The export receives the argument in its own type and not as the entry's
  // parameter. If the export is absent too, the original status stands.
  if (rc == ERR_FUNCTION_NOT_SUPPORTED && board.export_address(symbol) != nullptr) rc = board.call_export(symbol, arg);
  if (rc != 0) board.fail(fid, rc);
}

// An operation that only exists as an export.
template <class A>
void export_call(const BoardSession& board, const char* symbol, A arg) {
  // The symbol must start with the four characters "DLL_", because the error path skips them by
  // pointer arithmetic: "DLL_PWMStartRead" is reported as "PWMStartRead".
  const INT32S rc = board.call_export(symbol, arg);
  if (rc != 0) throw PluginFailure(symbol + 4, rc);  // the name without "DLL_"
}

// Starts the counter once, then polls it and prints the first count and every later change. The
// limit applies to printed lines and not to polls: polled counts 0, 0, 3, 3, 5 print 0, 3 and 5,
// and with --count 2 the loop ends after 3.
int count_events(const BoardSession& board, INT16U counter, long long poll_ms, long long lines, bool json) {
  PT_CounterEventStart start{counter, 0};
  counter_call(board, 30, "DLL_CounterEventStart", &start);
  catch_interrupt();
  bool first = true;
  INT32U last = 0;
  for (long long printed = 0; printed < lines && !interrupted();) {
    INT16U overflow = 0;
    INT32U count = 0;
    // The record carries the addresses of the two locals, so the call delivers its results
    // straight into them. They start from 0 again on each poll.
    PT_CounterEventRead read{counter, &overflow, &count};
    counter_call(board, 31, "DLL_CounterEventRead", &read);
    // Without first, a counter that starts at 0 would print nothing until its first pulse, because
    // last is 0 as well. Only the count is compared; the overflow flag is shown with a line but
    // does not cause one.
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
      // Leaves before the pause, so the command does not wait another polling interval after its
      // last line.
      if (printed >= lines) break;
    }
    if (!pause_ms(static_cast<long>(poll_ms))) break;
  }
  return 0;
}

// Starts the measurement, waits for the gate time and then reads once. If the wait is cut short,
// nothing is printed and the command still ends with status 0, since the measurement is
// incomplete.
int measure_frequency(const BoardSession& board, INT16U counter, long long gate_ms, bool json) {
  PT_CounterFreqStart start{counter, 0, 0};
  counter_call(board, 32, "DLL_CounterFreqStart", &start);
  catch_interrupt();
  if (!pause_ms(static_cast<long>(gate_ms))) return 0;
  // The read leaves the value alone when no pulse came: start from 0.
  FP32 freq = 0.0f;
  PT_CounterFreqRead read{counter, &freq};
  counter_call(board, 33, "DLL_CounterFreqRead", &read);
  if (json)
    std::fprintf(data_stdout(), "{\"counter\":%u,\"gate_ms\":%lld,\"frequency_hz\":%s}\n", counter, gate_ms,
                json_number(freq).c_str());
  else
    std::printf("%.4f Hz\n", static_cast<double>(freq));
  return 0;
}

// Outputs a square wave by making the high time half the period: a period of 0.001 s gives an
// UpCycle of 0.0005 s and is reported as 1000 Hz. The caller must pass a period above 0, because
// the report divides by it.
int start_pulse(const BoardSession& board, INT16U counter, double period, bool json) {
  PT_CounterPulseStart start{};
  start.counter = counter;
  start.period = static_cast<FP32>(period);
  start.UpCycle = static_cast<FP32>(period / 2);
  counter_call(board, 34, "DLL_CounterPulseStart", &start);
  if (json)
    std::fprintf(data_stdout(), "{\"counter\":%u,\"period_s\":%s,\"frequency_hz\":%s}\n", counter, json_number(period).c_str(),
                json_number(1.0 / period).c_str());
  else
    std::printf("counter %u: square wave, period %.6f s (%.4f Hz)\n", counter, period, 1.0 / period);
  return 0;
}

// Programs the timing first and enables the counter second, so the output starts with the settings
// in place. A pulses value of 0 stands for continuous output and leaves the period count out of
// the message.
int start_pwm(const BoardSession& board, INT16U counter, double period, double high, INT32U pulses) {
  PT_CounterPWMSetting setting{counter, static_cast<FP32>(period), static_cast<FP32>(high), pulses, 0};
  export_call(board, "DLL_CounterPWMSetting", &setting);
  // The enable export takes the counter number itself, widened to 32 bits, and not the address of
  // a record.
  export_call(board, "DLL_CounterPWMEnable", INT32U{counter});
  if (pulses)
    std::printf("counter %u: PWM, period %.6f s, high %.6f s, %u periods\n", counter, period, high,
                static_cast<unsigned>(pulses));
  else
    std::printf("counter %u: PWM, period %.6f s, high %.6f s\n", counter, period, high);
  return 0;
}

// The two times come back through the pointers in the record and are printed unconverted as
// microseconds.
int read_pwm(const BoardSession& board, INT16U counter) {
  FP32 high = 0, low = 0;
  PT_PWMStartRead read{counter, &high, &low};
  export_call(board, "DLL_PWMStartRead", &read);
  std::printf("high %.3f us, low %.3f us\n", static_cast<double>(high), static_cast<double>(low));
  return 0;
}

// Checks the mode and its options, opens the board and hands over to one function. Options that
// the chosen mode does not use are still range-checked, but otherwise have no effect.
int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"counter", true}, {"period", true}, {"high", true}, {"pulses", true}, {"ms", true},
                        {"count", true}, {"json", false}});
  if (args.help()) {
    std::fputs(kCounterCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 2, 2, "DEV, events|freq|pulse|pwm|pwm-in|reset");
  const std::string& mode = args.positionals()[1];
  if (mode != "events" && mode != "freq" && mode != "pulse" && mode != "pwm" && mode != "pwm-in" && mode != "reset")
    throw UsageError("expected events, freq, pulse, pwm, pwm-in or reset, not '" + mode + "'");
  const INT16U counter = static_cast<INT16U>(args.integer("counter", 0, 0, 0xFFFF));
  if ((mode == "pulse" || mode == "pwm") && !args.has("period")) throw UsageError(mode + " needs --period S");
  const double period = args.number("period", 0);
  // Written as a negated comparison so that a NaN, for which every ordering comparison is false,
  // is refused along with 0 and negative periods.
  if ((mode == "pulse" || mode == "pwm") && !(period > 0)) throw UsageError("--period must be above 0 seconds");
  // The default is half the period, so pwm without --high always passes the next check for
  // ordinary periods: 0.02 s gives 0.01 s.
  const double high = args.number("high", period / 2);
  if (mode == "pwm" && !(high > 0 && high < period)) throw UsageError("--high must be above 0 and below --period");
  const INT32U pulses = static_cast<INT32U>(args.integer("pulses", 0, 0, 0xFFFFFFFFLL));
  // One option serves two purposes: the gate time in freq mode and the polling interval in events
  // mode, hence the two defaults.
  const long long ms = args.integer("ms", mode == "freq" ? 1000 : 200, 1, 86400000);
  // Without --count the limit is the largest long long, which in practice means events runs until
  // it is interrupted.
  const long long lines = args.integer("count", 0x7FFFFFFFFFFFFFFFLL, 1, 0x7FFFFFFFFFFFFFFFLL);

  const bool json = args.has("json");
  if (json) claim_data_stdout();  // before the plug-in can print
  BoardSession board(device_node(args.positionals()[0]), options);
  if (mode == "events") return count_events(board, counter, ms, lines, json);
  if (mode == "freq") return measure_frequency(board, counter, ms, json);
  if (mode == "pulse") return start_pulse(board, counter, period, json);
  if (mode == "pwm") return start_pwm(board, counter, period, high, pulses);
  if (mode == "pwm-in") return read_pwm(board, counter);
  // Only reset reaches this point, because the mode word was checked above and the five other
  // modes have returned.
  counter_call(board, 35, "DLL_CounterReset", INT32U{counter});
  return 0;
}

}  // namespace

const Command kCounterCommand = {
    "counter", "count events, measure frequency, output pulses",
    "usage: lumdaq counter DEV events [--counter N] [--ms N] [--count N] [--json]\n"
    "       lumdaq counter DEV freq [--counter N] [--ms N] [--json]\n"
    "       lumdaq counter DEV pulse --period S [--counter N] [--json]\n"
    "       lumdaq counter DEV pwm --period S [--high S] [--pulses N] [--counter N]\n"
    "       lumdaq counter DEV pwm-in [--counter N]\n"
    "       lumdaq counter DEV reset [--counter N]\n"
    "\n"
    "events   start counting input pulses and print the count whenever it changes, checking\n"
    "         every --ms (default 200), until Ctrl+C or --count lines\n"
    "freq     measure the input frequency over --ms milliseconds (default 1000)\n"
    "pulse    output a square wave of period S seconds (it keeps running after lumdaq ends)\n"
    "pwm      output a PWM signal of period S seconds, high for --high seconds (default half the\n"
    "         period), continuously or for --pulses periods (boards with PWM counters)\n"
    "pwm-in   measure the high and low time of the signal at the counter pair's input\n"
    "reset    stop the counter\n"
    "\n"
    "--counter selects the counter (default 0); --json prints each result as a JSON object.\n",
    run};

}  // namespace lumdaq

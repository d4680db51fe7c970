// lumdaq ai: polled analog input, one channel (FIDs 3, 7, 5) or a block of channels (9, 11, 10).
#include <cstdio>
#include <vector>

#include "board_limits.h"
#include "board_session.h"
#include "cli_args.h"
#include "data_output.h"
#include "interrupt.h"
#include "json_text.h"

namespace lumdaq {

namespace {

// Turns the command line into one request record, programs the scan from it once, then converts
// and prints one line per reading until the count is reached or an interrupt ends the loop. The
// block flag picks between the single-channel and the multi-channel calls, both when configuring
// and when reading. Configuration and voltage conversion take start and gains from the same
// record, so both use the same codes. The labels can be filled only once the board is open,
// because a block's labels may depend on its channel count.
struct AiRequest {
  bool block = false;  // --start/--chans given: a block of channels
  INT16U start = 0;
  INT16U count = 1;
  // Holds exactly count entries once parse returns. The block records pass a bare pointer to it,
  // with count as the only length.
  std::vector<INT16U> gains;
  bool raw = false;
  bool json = false;
  std::vector<std::string> labels;  // the channels read, wrapped past the board's last one
  long long readings = 1;
  long long interval_ms = 0;
};

// Checks everything that needs no board, so a usage mistake is reported before any device is
// opened. It leaves labels empty for run to fill.
AiRequest parse(const ParsedArgs& args) {
  AiRequest r;
  // --gains alone also selects a block, which then has the defaults start 0 and one channel.
  r.block = args.has("start") || args.has("chans") || args.has("gains");
  if (r.block && (args.has("chan") || args.has("gain")))
    throw UsageError("use either --chan/--gain (one channel) or --start/--chans/--gains (a block)");
  if (!r.block && !args.has("chan")) throw UsageError("missing --chan N (or --start S --chans N for a block)");
  if (r.block) {
    r.start = static_cast<INT16U>(args.integer("start", 0, 0, 0xFFFF));
    r.count = static_cast<INT16U>(args.integer("chans", 1, 1, 256));
    std::vector<long long> gains = args.has("gains") ? parse_integer_list(*args.value("gains"), "--gains", 0, 0xFFFF)
                                                     : std::vector<long long>{0};
    // One gain code stands for all channels.
    if (gains.size() == 1) gains.assign(r.count, gains[0]);
    // With --chans 4, the list "2" has already grown to 2,2,2,2 and passes, while "0,1" still has
    // two entries and is refused.
    if (gains.size() != r.count)
      throw UsageError("--gains lists " + std::to_string(gains.size()) + " codes for " + std::to_string(r.count) +
                       " channels");
    for (long long g : gains) r.gains.push_back(static_cast<INT16U>(g));
  } else {
    // The single-channel form fills the same fields as a block of one: count keeps its initial 1
    // and gains gets one entry, so the print loops need no special case.
    r.start = static_cast<INT16U>(args.integer("chan", 0, 0, 0xFFFF));
    r.gains = {static_cast<INT16U>(args.integer("gain", 0, 0, 0xFFFF))};
  }
  r.raw = args.has("raw");
  r.json = args.has("json");
  r.readings = args.integer("count", 1, 1, 1000000000);
  // The default depends on readings, so --count has to be parsed first: --count 5 alone pauses
  // 1000 ms between readings, a single reading uses 0.
  r.interval_ms = args.integer("interval", r.readings > 1 ? 1000 : 0, 0, 86400000);
  return r;
}

// Configures the scan once; later readings only convert.
void configure(const BoardSession& board, AiRequest& r) {
  if (r.block) {
    PT_MAIConfig config{r.count, r.start, r.gains.data()};
    board.check(9, &config);
  } else {
    PT_AIConfig config{r.start, r.gains[0]};
    board.check(3, &config);
  }
}

// One line per reading: aligned columns, or one JSON object.
void read_once(const BoardSession& board, AiRequest& r, double seconds) {
  std::string line;
  char item[96];
  if (r.json) {
    // Only the time opens the object. Each channel then adds its own leading comma, so the text
    // stays valid JSON for one channel or many.
    std::snprintf(item, sizeof item, "{\"t\":%s", json_number(seconds).c_str());
    line = item;
  }
  if (r.raw) {
    // Sized to count because the block call gets only this pointer and the count. The
    // single-channel call fills element 0.
    std::vector<INT16U> codes(r.count, 0);
    if (r.block) {
      PT_MAIBinaryIn in{r.count, r.start, 0, codes.data()};
      board.check(10, &in);
    } else {
      PT_AIBinaryIn in{r.start, 0, codes.data()};
      board.check(5, &in);
    }
    // count is at most 256, so the 16-bit index cannot wrap. In text form the code 2748 appears as
    // " 2748 (0x0ABC)".
    for (INT16U i = 0; i < r.count; ++i) {
      if (r.json)
        std::snprintf(item, sizeof item, ",%s:%u", json_quote(r.labels[i]).c_str(), codes[i]);
      else
        std::snprintf(item, sizeof item, "%s%s: %5u (0x%04X)", i ? "  " : "", r.labels[i].c_str(), codes[i], codes[i]);
      line += item;
    }
  } else {
    std::vector<FP32> volts(r.count, 0.0f);
    if (r.block) {
      PT_MAIVoltageIn in{r.count, r.start, r.gains.data(), 0, volts.data()};
      board.check(11, &in);
    } else {
      PT_AIVoltageIn in{r.start, r.gains[0], 0, volts.data()};
      board.check(7, &in);
    }
    for (INT16U i = 0; i < r.count; ++i) {
      if (r.json)
        std::snprintf(item, sizeof item, ",%s:%s", json_quote(r.labels[i]).c_str(), json_number(volts[i]).c_str());
      else
        std::snprintf(item, sizeof item, "%s%s: %10.6f V", i ? "  " : "", r.labels[i].c_str(), static_cast<double>(volts[i]));
      line += item;
    }
  }
  if (r.json) line += "}";
  FILE* out = r.json ? data_stdout() : stdout;
  std::fprintf(out, "%s\n", line.c_str());
  // Flushed per reading, so a program reading from a pipe gets each line when it is taken and not
  // when the buffer fills.
  std::fflush(out);
}

int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"chan", true}, {"gain", true}, {"raw", false}, {"count", true}, {"interval", true},
                        {"start", true}, {"chans", true}, {"gains", true}, {"json", false}});
  if (args.help()) {
    std::fputs(kAiCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 1, 1, "DEV");
  AiRequest request = parse(args);
  // The claim comes before the session is opened, so that it is in place before plug-in code can
  // run.
  if (request.json) claim_data_stdout();
  BoardSession board(device_node(args.positionals()[0]), options);
  // Before the configuration: each conversion takes the next channel of the programmed scan, and
  // the channel-count probe converts.
  request.labels = channel_labels(request.start, request.count, request.block ? ai_channel_count(board) : std::nullopt);
  configure(board, request);
  catch_interrupt();
  const unsigned long long t0 = monotonic_usec();
  for (long long n = 0; n < request.readings && !interrupted(); ++n) {
    // Pauses fall only between readings: three readings have two pauses, with none after the last.
    // The pause starts when a reading is finished, so the time from one reading to the next is the
    // interval plus the conversion and printing.
    if (n > 0 && !pause_ms(static_cast<long>(request.interval_ms))) break;
    // The elapsed time is computed before the call, so "t" marks the moment just before the
    // conversion starts.
    read_once(board, request, static_cast<double>(monotonic_usec() - t0) / 1e6);
  }
  return 0;
}

}  // namespace

const Command kAiCommand = {
    "ai", "read analog inputs (polled)",
    "usage: lumdaq ai DEV --chan N [--gain G] [--raw] [--count N --interval MS] [--json]\n"
    "       lumdaq ai DEV --start S --chans N [--gains G0,G1,...] [--raw] [--count N --interval MS] [--json]\n"
    "\n"
    "Configures the channel (or the block of N channels from S) and reads it by software trigger,\n"
    "printing volts, or the raw converter codes with --raw.\n"
    "\n"
    "  --gain G        gain code of the board's gain table (default 0; on a Taviro 0 is +/-5 V)\n"
    "  --gains LIST    one gain code per channel, or one code for all (default 0)\n"
    "  --count N       take N readings (default 1); Ctrl+C stops early\n"
    "  --interval MS   pause between readings (default 1000 when --count > 1)\n"
    "  --json          one JSON object per reading: {\"t\": seconds, \"ch0\": value, ...}\n",
    run};

}  // namespace lumdaq

// lumdaq scan: paced acquisition of a channel scan (the work itself: scan_run.cpp).
#include <cstdio>
#include <optional>
#include <vector>

#include <time.h>

#include <algorithm>
#include <ctime>

#include "board_limits.h"
#include "board_session.h"
#include "cli_args.h"
#include "data_output.h"
#include "property_access.h"
#include "scan_plan.h"
#include "scan_run.h"

namespace lumdaq {

namespace {

// A long scan refills a buffer of about a quarter of a second of samples (at least this many).
constexpr uint32_t kMinRefillBuffer = 65536;

ScanRequest parse(const ParsedArgs& args) {
  ScanRequest r;
  if (!args.has("chans")) throw UsageError("missing --chans N");
  if (!args.has("rate")) throw UsageError("missing --rate R");
  if (!args.has("count")) throw UsageError("missing --count C");
  r.channels = static_cast<INT16U>(args.integer("chans", 1, 1, 256));
  r.start = static_cast<INT16U>(args.integer("start", 0, 0, 0xFFFF));
  r.rate = static_cast<INT32U>(args.integer("rate", 0, 1, 0xFFFFFFFFLL));
  r.cyclic = args.has("cyclic");
  r.dma = args.has("dma");
  r.count = static_cast<uint64_t>(args.integer("count", 0, 1, r.cyclic ? kMaxScanBuffer : 0x7FFFFFFFFFFFLL));
  std::vector<long long> gains =
      args.has("gains") ? parse_integer_list(*args.value("gains"), "--gains", 0, 0xFFFF) : std::vector<long long>{0};
  if (gains.size() == 1) gains.assign(r.channels, gains[0]);
  if (gains.size() != r.channels)
    throw UsageError("--gains lists " + std::to_string(gains.size()) + " codes for " + std::to_string(r.channels) +
                     " channels");
  for (long long g : gains) r.gains.push_back(static_cast<INT16U>(g));
  if (args.has("csv") && args.has("out")) throw UsageError("use either --csv FILE or --out FILE");
  r.out = args.has("csv") ? args.value("csv") : args.value("out");
  if (r.out && r.out->empty()) throw UsageError("--csv and --out need a file name ('-' for standard output)");
  if (args.has("format")) {
    if (args.has("csv")) throw UsageError("--csv writes CSV; use --out FILE with --format");
    if (!r.out) throw UsageError("--format needs --out FILE");
    r.format = parse_scan_format(*args.value("format"));
  }
  return r;
}

std::string utc_now() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  gmtime_r(&ts.tv_sec, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(ts.tv_nsec / 1000000) % 1000);
  return std::string(buf) + millis;
}

int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"chans", true}, {"start", true}, {"gains", true}, {"rate", true}, {"count", true},
                        {"cyclic", false}, {"dma", false}, {"csv", true}, {"out", true}, {"format", true}});
  if (args.help()) {
    std::fputs(kScanCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 1, 1, "DEV");
  ScanRequest request = parse(args);
  if (request.out && *request.out == "-") claim_data_stdout();  // before the plug-in can print
  BoardSession board(device_node(args.positionals()[0]), options);
  // --dma where the board has a DMA start, else the interrupt start
  if (request.dma) {
    if (std::optional<ScanRequest::DmaStart> start = board_dma_start(board)) {
      request.dma_start = *start;
      if (*start == ScanRequest::DmaStart::Plain && request.cyclic)
        throw UsageError("--cyclic: the DMA start of this board takes one buffer");
    } else {
      request.dma = false;
    }
  }
  // A plain DMA start takes one buffer: the whole count must fit it.
  const bool one_buffer = request.dma && request.dma_start == ScanRequest::DmaStart::Plain;

  // The kernel moves samples in half-FIFO blocks; boards without the property take single samples.
  uint32_t half_fifo = 1;
  if (std::optional<INT32U> fifo = get_u32_property(board, PROP_AI_FIFO_SIZE); fifo && *fifo >= 2) half_fifo = *fifo / 2;

  ScanPlan plan;
  const uint32_t refill_buffer = std::max<uint32_t>(kMinRefillBuffer, request.rate / 4);
  const uint32_t max_buffer = request.cyclic || one_buffer ? kMaxScanBuffer : std::min(refill_buffer, kMaxScanBuffer);
  if (!plan_scan(request.count, half_fifo, request.channels, max_buffer, kMaxScanBuffer, &plan))
    throw UsageError("--chans " + std::to_string(request.channels) + ": whole scans and FIFO halves of " +
                     std::to_string(half_fifo) + " samples need a buffer beyond the largest of " +
                     std::to_string(kMaxScanBuffer) + " samples");
  if (request.cyclic && plan.buffer_samples != request.count)
    std::fprintf(stderr, "lumdaq scan: buffer of %u samples (two halves of %u: whole FIFO halves of %u and whole scans)\n",
                 plan.buffer_samples, plan.half_samples, half_fifo);
  if (!request.cyclic && (request.dma || request.rate > kPerSampleInterruptRate) && request.count % half_fifo != 0)
    std::fprintf(stderr, "lumdaq scan: the board delivers blocks of %u samples at this rate: it acquires up to %llu, "
                 "the first %llu are kept\n", half_fifo,
                 static_cast<unsigned long long>((request.count + half_fifo - 1) / half_fifo * half_fifo),
                 static_cast<unsigned long long>(request.count));

  ScanHeader header;
  header.node = board.node();
  header.board = board_identity(board.devinfo());
  header.started = utc_now();
  header.rate = request.rate;
  header.rate_origin = "as requested";
  header.labels = channel_labels(request.start, request.channels, ai_channel_count(board));
  header.gains = request.gains;

  ScanResult result = run_scan(board, request, plan, half_fifo, header);
  print_scan_summary(request, header, result);
  if (result.lost > 0) {
    std::fprintf(stderr, "lumdaq scan: %llu samples lost in %u overrun%s (the output marks each gap)\n",
                 static_cast<unsigned long long>(result.lost), result.overruns, result.overruns == 1 ? "" : "s");
    return 1;
  }
  if (!result.stop_signal && !request.cyclic && result.samples < request.count) {
    std::fprintf(stderr, "lumdaq scan: the board ended the acquisition after %llu of %llu samples\n",
                 static_cast<unsigned long long>(result.samples), static_cast<unsigned long long>(request.count));
    return 1;
  }
  if (result.overruns > 0) {
    std::fprintf(stderr, "lumdaq scan: the board reported %u overrun%s\n", result.overruns, result.overruns == 1 ? "" : "s");
    return 1;
  }
  return 0;
}

}  // namespace

const Command kScanCommand = {
    "scan", "paced acquisition of a channel scan, with summary and CSV",
    "usage: lumdaq scan DEV --chans N [--start S] [--gains G0,G1,...] --rate R --count C\n"
    "                   [--cyclic] [--dma] [--csv FILE | --out FILE [--format csv|tsv|json-lines|raw]]\n"
    "\n"
    "Acquires C samples of the N channels from S (one after the other, R samples per second in\n"
    "all) into a buffer of two halves, copies each half out in volts as it becomes ready, and\n"
    "prints min/mean/max per channel and the number of overruns.\n"
    "\n"
    "  --gains LIST  one gain code per channel, or one for all (default 0)\n"
    "  --count C     samples in all: exactly C are written\n"
    "  --cyclic      refill the buffer endlessly until Ctrl+C (C is then the buffer length,\n"
    "                raised to whole FIFO halves and whole scans if needed)\n"
    "  --dma         acquire by DMA where the board can (the interrupt start otherwise): FID 101,\n"
    "                or FID 59 for one channel and 60 for a scan (one buffer, events polled);\n"
    "                a board without an interrupt start acquires by DMA in any case\n"
    "  --csv FILE    the same as --out FILE --format csv\n"
    "  --out FILE    write every sample in volts ('-' for standard output; the summary then\n"
    "                goes to standard error), after a header: board, start time, rate, channels\n"
    "  --format F    csv (default): '#' header lines, then time_s,ch<N>,... one row per scan;\n"
    "                tsv: the same with tabs; json-lines: one object per line;\n"
    "                raw: 32-bit little-endian floats, described in FILE.json\n"
    "\n"
    "A progress bar is shown on a terminal. Ctrl+C, SIGTERM and SIGHUP end any scan cleanly:\n"
    "every sample acquired so far is written and the file ends on a whole row. Samples lost\n"
    "in an overrun are counted, marked as a gap in the output, and make the exit status 1.\n",
    run};

}  // namespace lumdaq

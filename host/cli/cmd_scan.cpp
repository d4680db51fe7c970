// lumdaq scan: paced acquisition of a channel scan (the work itself: scan_run.cpp).
#include <cstdio>
#include <optional>
#include <vector>

#include "board_session.h"
#include "cli_args.h"
#include "property_access.h"
#include "scan_plan.h"
#include "scan_run.h"

namespace lumdaq {

namespace {

// Largest buffer the tool allocates (and locks in memory for the kernel): 32 MiB.
constexpr uint32_t kMaxBufferSamples = 16u * 1024u * 1024u;

// Turns the options into a request without needing the board. The three required options are
// tested by hand because integer() would otherwise fall back on its default.
ScanRequest parse(const ParsedArgs& args) {
  ScanRequest r;
  if (!args.has("chans")) throw UsageError("missing --chans N");
  if (!args.has("rate")) throw UsageError("missing --rate R");
  if (!args.has("count")) throw UsageError("missing --count C");
  r.channels = static_cast<INT16U>(args.integer("chans", 1, 1, 256));
  r.start = static_cast<INT16U>(args.integer("start", 0, 0, 0xFFFF));
  r.rate = static_cast<INT32U>(args.integer("rate", 0, 1, 0xFFFFFFFFLL));
  // The limit is 16777216 samples. Planning can raise the count afterwards, so the same limit is
  // handed to plan_scan again.
  r.count = static_cast<INT32U>(args.integer("count", 0, 1, kMaxBufferSamples));
  r.cyclic = args.has("cyclic");
  r.dma = args.has("dma");
  // Without --gains the list is a single 0. One code is repeated for all channels, so '--chans 4
  // --gains 2' becomes 2,2,2,2, while '--chans 4 --gains 1,2' is refused. After this there is
  // exactly one gain per channel.
  std::vector<long long> gains =
      args.has("gains") ? parse_integer_list(*args.value("gains"), "--gains", 0, 0xFFFF) : std::vector<long long>{0};
  if (gains.size() == 1) gains.assign(r.channels, gains[0]);
  if (gains.size() != r.channels)
    throw UsageError("--gains lists " + std::to_string(gains.size()) + " codes for " + std::to_string(r.channels) +
                     " channels");
  for (long long g : gains) r.gains.push_back(static_cast<INT16U>(g));
  // The optional stays empty when --csv is absent, which differs from an empty name; the latter is
  // refused.
  r.csv = args.value("csv");
  if (r.csv && r.csv->empty()) throw UsageError("--csv needs a file name");
  return r;
}

int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"chans", true}, {"start", true}, {"gains", true}, {"rate", true}, {"count", true},
                        {"cyclic", false}, {"dma", false}, {"csv", true}});
  if (args.help()) {
    std::fputs(kScanCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 1, 1, "DEV");
  ScanRequest request = parse(args);
  BoardSession board(device_node(args.positionals()[0]), options);
  // --dma where the board has a DMA start (a plug-in without one answers 27), else as today
  if (request.dma) {
    // The null argument makes this a probe: only the 'not supported' answer means that the
    // function is absent, and any other result, errors included, counts as present. FID 101 is
    // asked first, so the plain start is chosen only where the extended one is missing.
    if (board.call(101, PTR_T{0}) != ERR_FUNCTION_NOT_SUPPORTED) {
      request.dma_start = ScanRequest::DmaStart::Extended;
    } else if (board.call(60, PTR_T{0}) != ERR_FUNCTION_NOT_SUPPORTED) {
      request.dma_start = ScanRequest::DmaStart::Plain;
      // This conflict cannot be found while parsing, since the kind of DMA start is known only
      // once the board is open.
      if (request.cyclic) throw UsageError("--cyclic: the DMA start of this board takes one buffer");
    } else {
      // Clearing the flag lets the scan go on with the interrupt start; a missing DMA start is not
      // an error.
      request.dma = false;
    }
  }

  // The kernel moves samples in half-FIFO blocks; boards without the property take single samples.
  uint32_t half_fifo = 1;
  // A FIFO of 1024 samples gives blocks of 512. A reported size of 0 or 1 is ignored, because
  // halving it would give 0, and the block size must stay at least 1.
  if (std::optional<INT32U> fifo = get_u32_property(board, PROP_AI_FIFO_SIZE); fifo && *fifo >= 2) half_fifo = *fifo / 2;

  ScanPlan plan;
  if (!plan_scan(request.count, half_fifo, request.channels, kMaxBufferSamples, &plan))
    throw UsageError("--count " + std::to_string(request.count) + " does not fit a buffer of at most " +
                     std::to_string(kMaxBufferSamples) + " samples");
  // The user asked for a different count, so the change is announced. It goes to standard error
  // because standard output may be carrying the CSV.
  if (plan.rounded)
    std::fprintf(stderr, "lumdaq scan: buffer of %u samples (two halves of %u: whole FIFO halves of %u and whole scans)\n",
                 plan.buffer_samples, plan.half_samples, half_fifo);

  // The scan runs to its end while the argument is evaluated; the summary is printed from its
  // result.
  print_scan_summary(request, run_scan(board, request, plan, half_fifo));
  return 0;
}

}  // namespace

const Command kScanCommand = {
    "scan", "paced acquisition of a channel scan, with summary and CSV",
    "usage: lumdaq scan DEV --chans N [--start S] [--gains G0,G1,...] --rate R --count C\n"
    "                   [--cyclic] [--dma] [--csv FILE]\n"
    "\n"
    "Acquires C samples of the N channels from S (one after the other, R samples per second in\n"
    "all) into a buffer of two halves, copies each half out in volts as it becomes ready, and\n"
    "prints min/mean/max per channel and the number of overruns.\n"
    "\n"
    "  --gains LIST  one gain code per channel, or one for all (default 0)\n"
    "  --count C     samples in all; raised to whole FIFO halves and whole scans if needed\n"
    "  --cyclic      refill the buffer endlessly until Ctrl+C (C is then the buffer length)\n"
    "  --dma         acquire by DMA where the board can (the interrupt start otherwise): FID 101,\n"
    "                or FID 59 for one channel and 60 for a scan (one buffer, events polled)\n"
    "  --csv FILE    write every sample: a header ch<N>,... and one row per scan, in volts\n"
    "                ('-' for standard output; the summary then goes to standard error)\n"
    "\n"
    "A progress bar is shown on a terminal. Ctrl+C ends any scan cleanly.\n",
    run};

}  // namespace lumdaq

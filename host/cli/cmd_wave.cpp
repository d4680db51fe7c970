// lumdaq wave: a generated waveform played through an output board's waveform stream
// (FIDs 14, 72, 128, 77, 78, 73, 74 and 130).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "board_session.h"
#include "cli_args.h"
#include "interrupt.h"
#include "progress_bar.h"

namespace lumdaq {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr INT32U kLowPlayed = 0x2007, kHighPlayed = 0x2006, kUnderrun = 0x2005, kEnded = 0x2004;

// The order matters: the summary in run uses the enumerator's value as an index into its list of
// names.
enum class Shape { Sine, Square, Ramp };

Shape parse_shape(const std::string& s) {
  if (s == "sine") return Shape::Sine;
  if (s == "square") return Shape::Square;
  if (s == "ramp") return Shape::Ramp;
  throw UsageError("--shape must be sine, square or ramp, not '" + s + "'");
}

// One value of the shape at phase p (0 <= p < 1), in -1 .. 1.
double shape_at(Shape shape, double p) {
  // Square is high for the first half of the period. Ramp climbs from -1 towards 1, so phase 0.25
  // gives -0.5. Sine shares the default branch, so every value returns something.
  switch (shape) {
    case Shape::Square: return p < 0.5 ? 1.0 : -1.0;
    case Shape::Ramp: return 2.0 * p - 1.0;
    case Shape::Sine:
    default: return std::sin(2 * kPi * p);
  }
}

int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"chans", true}, {"start", true}, {"rate", true}, {"shape", true}, {"freq", true},
                        {"seconds", true}, {"amplitude", true}});
  if (args.help()) {
    std::fputs(kWaveCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 1, 1, "DEV");
  const unsigned chans = unsigned(args.integer("chans", 1, 1, 4));
  const unsigned first = unsigned(args.integer("start", 0, 0, 3));
  const INT32U rate = INT32U(args.integer("rate", 10000, 1, 10000000));
  const Shape shape = parse_shape(args.value("shape").value_or("sine"));
  const double freq = args.number("freq", 100.0);
  const double seconds = args.number("seconds", 1.0);
  const double amplitude = args.number("amplitude", 5.0);
  // Written as a negated comparison so that NaN is refused too; 'freq <= 0' would let it pass.
  if (!(freq > 0)) throw UsageError("--freq must be above 0");
  if (!(seconds > 0)) throw UsageError("--seconds must be above 0");
  if (!(amplitude > 0 && amplitude <= 10)) throw UsageError("--amplitude must lie in (0, 10] volts");

  // Each channel gets rate / chans updates per second; the buffer holds whole periods, enough
  // of them that a half lasts about a tenth of a second, so reloads keep up.
  const double per_chan = double(rate) / chans;
  // A group is one value for each output. The period is rounded to whole groups: 10000 updates per
  // second at 100 Hz give 100 groups, while 3000 Hz gives 3 groups and so plays at about 3333 Hz.
  const INT32U groups_per_period = INT32U(std::lround(per_chan / freq));
  if (groups_per_period < 2) throw UsageError("--freq is too high for --rate: under 2 points per period");
  // Two tenths of a second for the whole buffer, so one tenth for each half. The default 100 Hz
  // gives 20 periods of 100 groups, or 2000 groups.
  INT32U periods = INT32U(std::ceil(0.2 * freq));
  if (periods < 1) periods = 1;
  INT32U groups = groups_per_period * periods;
  // The buffer is split into two equal halves, so its length must be even. Doubling the groups
  // rather than adding one keeps whole periods, and the waveform still joins up when the buffer
  // wraps: 5 groups on one output become 10.
  if ((groups * chans) & 1u) groups *= 2;
  const INT32U count = groups * chans;
  if (count > 15999999u) throw UsageError("--freq is too low for --rate: the buffer would not fit");

  BoardSession board(device_node(args.positionals()[0]), options);
  std::vector<unsigned> channels;  // in the order the stream takes them: ascending
  // The masked difference is the distance from the first output, counted modulo 4, so the range
  // wraps: start 3 with 2 outputs selects 0 and 3. Scanning c upwards gives the ascending order.
  for (unsigned c = 0; c < 4; ++c)
    if (((c - first) & 3u) < chans) channels.push_back(c);

  std::vector<INT16U> buffer(count), reload(count);
  for (unsigned slot = 0; slot < chans; ++slot) {
    const INT16U ch = INT16U(channels[slot]);
    PT_AOConfig config{ch, 0, 10.0f, -10.0f};
    board.check(14, &config);
    std::vector<FP32> volts(groups);
    std::vector<INT16U> codes(groups);
    for (INT32U g = 0; g < groups; ++g) {
      // Each output is shifted by its share of a period: with 4 outputs the shifts are 0, 0.25,
      // 0.5 and 0.75. fmod brings the sum back below 1, as shape_at requires.
      double p = std::fmod(double(g) / groups_per_period + double(slot) / chans, 1.0);
      volts[g] = FP32(amplitude * shape_at(shape, p));
    }
    // The board call turns the volts into output codes; both vectors hold one entry per group,
    // matching the count passed.
    PT_FAOScale scale{ch, groups, volts.data(), codes.data()};
    board.check(72, &scale);
    // Interleaves the outputs by slot, not by channel number: with 2 outputs, group 3 of slot 1
    // goes to index 7.
    for (INT32U g = 0; g < groups; ++g) buffer[g * chans + slot] = codes[g];
  }
  // Reloads are taken from this separate copy, so the source of a load is not the buffer handed to
  // the board. The contents never change, because the buffer holds whole periods.
  reload = buffer;

  // Enabled before the start, so that the first half played can already be reported.
  for (INT32U type : {kLowPlayed, kHighPlayed, kUnderrun, kEnded}) {
    PT_EnableEvent enable{type, 1, 1};
    board.check(77, &enable);
  }
  PT_FAODmaExStart start{};
  start.SampleRate = rate;
  start.StartChan = INT16U(first);
  start.NumChans = INT16U(chans);
  // The samples are 16 bits wide although the field is a 32-bit pointer, and count is in 16-bit
  // samples. The vector must not be resized from here on, as the record points into it.
  start.buffer = reinterpret_cast<INT32U*>(buffer.data());
  start.count = count;
  start.CyclicMode = 1;
  start.PacerSource = 0;
  board.check(128, &start);

  catch_interrupt();
  // Counts samples over all outputs, not per output: 10000 per second for 1 second is 10000
  // however many outputs share them.
  const uint64_t total = uint64_t(std::llround(double(rate) * seconds));
  ProgressBar bar(total);
  unsigned reloads = 0, underruns = 0;
  uint64_t played = 0;
  const auto t0 = std::chrono::steady_clock::now();
  // With the default of 1 second the loop gives up after 7.
  const double give_up = seconds * 2 + 5;  // the board stopped pacing: do not wait for ever
  while (!interrupted()) {
    // The short wait of 100 ms lets the loop return to Ctrl+C, the status and the time limit even
    // when no event comes. A non-zero result is not treated as an error; the status check below
    // still runs.
    PT_CheckEvent wait{0, 100};
    if (board.call(78, &wait) == 0) {
      if (wait.EventType == kLowPlayed || wait.EventType == kHighPlayed) {
        const INT32U half = count / 2;
        // The half just played is the one refilled, while the other is playing. With 2000 samples,
        // a low event loads 0 to 999 and a high event loads 1000 to 1999. Source and target use
        // the same offset, so the interleaving stays aligned.
        const INT32U at = wait.EventType == kLowPlayed ? 0 : half;
        PT_FAOLoad load{0, reload.data() + at, at, half};
        board.check(73, &load);
        ++reloads;
      } else if (wait.EventType == kUnderrun) {
        ++underruns;
      }
    }
    // Read in every pass, event or not: the end is decided from this status, and kEnded itself has
    // no branch above.
    PT_FAOCheck status{};
    board.check(74, &status);
    played = status.CurrentCount;
    bar.update(played, underruns);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (played >= total || status.stopped || elapsed > give_up) break;
  }
  bar.finish();
  // Uses call rather than check so that a refused stop is noted in the summary instead of
  // replacing it.
  const INT32S stopped = board.call(130, PTR_T(0));
  std::string list;
  for (unsigned c : channels) list += (list.empty() ? "" : ",") + std::to_string(c);
  const char* names[] = {"sine", "square", "ramp"};
  std::printf("played %llu samples (%.3f s at %u S/s) on ao%s: %s, %.4g Hz, %.3g V peak; %u halves reloaded, "
              "%u underruns%s\n",
              static_cast<unsigned long long>(played), double(played) / rate, rate, list.c_str(),
              names[int(shape)], freq, amplitude, reloads, underruns, stopped ? " (stop refused)" : "");
  // 130 is the shell convention for a program ended by Ctrl+C: 128 plus signal number 2.
  return interrupted() ? 130 : 0;
}

}  // namespace

const Command kWaveCommand = {
    "wave", "play a generated waveform through the waveform stream",
    "usage: lumdaq wave DEV [--chans N] [--start C] [--rate R] [--shape sine|square|ramp] [--freq F]\n"
    "                  [--seconds S] [--amplitude A]\n"
    "\n"
    "Plays a waveform of F Hz (default 100) and A volts peak (default 5, range +/-10 V) on N\n"
    "outputs from output C on (default 1 output from 0), R samples per second in all (default\n"
    "10000; each output gets R/N), for S seconds (default 1). The outputs follow each other by a\n"
    "fraction of a period. The buffer plays cyclically; every half is reloaded as the board reports\n"
    "it played. Ctrl+C stops early.\n",
    run};

}  // namespace lumdaq

#include "board_limits.h"

#include <cmath>
#include <cstdio>

#include "board_capabilities.h"

namespace lumdaq {

namespace {

constexpr unsigned kMaxChannels = 256;
constexpr unsigned kMaxGainCodes = 64;
constexpr unsigned kMaxOutputs = 32;
constexpr unsigned kMaxCounters = 16;

bool not_served(INT32S rc) { return rc == ERR_FUNCTION_NOT_SUPPORTED || rc == ERR_BOARD_NOT_SUPPORTED; }

INT32S convert(const BoardSession& board, unsigned chan, unsigned gain) {
  FP32 volts = 0;
  PT_AIVoltageIn in{static_cast<INT16U>(chan), static_cast<INT16U>(gain), 0, &volts};
  return board.call(7, &in);
}

// The first value in [0, limit) for which `refused` holds, searched upwards in halves; `limit`
// when there is none. `refused` must hold for every value from that one on.
template <class Refused>
unsigned first_refused(unsigned limit, Refused refused) {
  unsigned lo = 0, hi = limit;  // every value below lo accepted; hi refused or the limit
  while (lo < hi) {
    const unsigned mid = lo + (hi - lo) / 2;
    if (refused(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// How many of 0..cap-1 the plug-in answers as it answers 0: the first index answered otherwise
// (ERR_INVALID_CHANNEL, or the plug-in's own code for it) ends the run. 0 when the function is
// not served; nothing when the answer does not change within `cap` (the limit is not found).
template <class Answer>
std::optional<unsigned> count_like_first(unsigned cap, Answer answer) {
  const INT32S first = answer(0);
  if (not_served(first)) return 0u;
  if (answer(cap - 1) == first) return std::nullopt;
  return first_refused(cap, [&](unsigned i) { return answer(i) != first; });
}

INT32S scale_output(const BoardSession& board, unsigned chan, float volts, INT16U* code) {
  PT_AOScale scale{static_cast<INT16U>(chan), volts, code};
  return board.call(17, &scale);
}

// A single-channel start (interrupt FID 57 or DMA FID 59) that the plug-in must refuse: it has
// no buffer. Which refusal comes first tells whether the rate is within the board's limit.
INT32S start_without_buffer(const BoardSession& board, INT32U fid, unsigned rate) {
  if (fid == 59) {
    PT_FAIDmaStart s{};
    s.SampleRate = rate;
    s.count = 2;
    return board.call(59, &s);
  }
  PT_FAIIntStart s{};
  s.SampleRate = rate;
  s.count = 2;
  s.IntrCount = 1;
  return board.call(57, &s);
}

bool is_ai_operation(INT32U fid) { return (fid >= 3 && fid <= 11) || (fid >= 57 && fid <= 60) || fid == 144 || fid == 145; }
bool is_ao_operation(INT32U fid) { return (fid >= 14 && fid <= 17) || fid == 92; }
bool is_counter_operation(INT32U fid) { return fid >= 30 && fid <= 35; }

// "this board has analog input channels 0-15", "... only counter 0", "... no counter"
std::string range_text(const std::string& one, unsigned count) {
  if (count == 0) return "this board has no " + one;
  if (count == 1) return "this board has only " + one + " 0";
  return "this board has " + one + "s 0-" + std::to_string(count - 1);
}

INT32S start_pulse(const BoardSession& board, unsigned counter, double period) {
  PT_CounterPulseStart start{};
  start.counter = static_cast<INT16U>(counter);
  start.period = static_cast<FP32>(period);
  start.UpCycle = static_cast<FP32>(period / 2);
  return board.call(34, &start);
}

// The edge between a refused period and an accepted one, found in halves of their ratio.
double period_edge(const BoardSession& board, unsigned counter, double refused, double accepted) {
  for (int i = 0; i < 48; ++i) {
    const double mid = std::sqrt(refused * accepted);
    if (start_pulse(board, counter, mid) == 0)
      accepted = mid;
    else
      refused = mid;
  }
  return accepted;
}

}  // namespace

std::optional<unsigned> ai_channel_count(const BoardSession& board) {
  return count_like_first(kMaxChannels, [&](unsigned c) { return convert(board, c, 0); });
}

std::vector<unsigned> ai_gain_codes(const BoardSession& board) {
  std::vector<unsigned> codes;
  for (unsigned g = 0; g < kMaxGainCodes; ++g) {
    INT32S rc = convert(board, 0, g);
    if (not_served(rc) || rc == ERR_INVALID_CHANNEL) break;
    if (rc != ERR_INVALID_GAIN) codes.push_back(g);
  }
  return codes;
}

std::optional<unsigned> ao_channel_count(const BoardSession& board) {
  INT16U code = 0;
  return count_like_first(kMaxOutputs, [&](unsigned c) { return scale_output(board, c, 0.0f, &code); });
}

std::optional<unsigned> ao_max_code(const BoardSession& board, unsigned chan, float max_volts) {
  INT16U code = 0;
  if (scale_output(board, chan, max_volts, &code) != 0) return std::nullopt;
  return code;
}

unsigned digital_port_count(const BoardSession& board, INT32U read_fid) {
  constexpr unsigned kMaxPorts = 64;
  auto read = [&](unsigned port) {
    INT8U byte = 0;
    lum_struct request{};
    request.portstart = port;
    request.portcount = 1;
    request.buffer = &byte;
    return board.call(read_fid, &request);
  };
  if (read(0) != 0) return 0;
  return first_refused(kMaxPorts, [&](unsigned p) { return read(p) != 0; });
}

std::optional<unsigned> counter_count(const BoardSession& board) {
  INT16U overflow = 0;
  INT32U count = 0;
  return count_like_first(kMaxCounters, [&](unsigned c) {
    PT_CounterEventRead r{static_cast<INT16U>(c), &overflow, &count};
    return board.call(31, &r);
  });
}

std::optional<unsigned> max_acquisition_rate(const BoardSession& board) {
  constexpr unsigned kCeiling = 100000000;  // 100 MS/s
  for (INT32U fid : {57u, 59u}) {
    if (start_without_buffer(board, fid, kCeiling) != ERR_INVALID_SAMPLE_RATE) continue;
    if (start_without_buffer(board, fid, 1) == ERR_INVALID_SAMPLE_RATE) continue;
    const unsigned first = first_refused(kCeiling, [&](unsigned r) {
      return r > 0 && start_without_buffer(board, fid, r) == ERR_INVALID_SAMPLE_RATE;
    });
    return first - 1;
  }
  return std::nullopt;
}

std::optional<std::pair<double, double>> pulse_periods(const BoardSession& board, unsigned counter) {
  std::optional<std::pair<double, double>> found;
  for (double p = 1e-9; p <= 1e4 && !found; p *= 10)
    if (start_pulse(board, counter, p) == 0) found = std::pair{p, p};
  if (found) {
    const double inside = found->first;
    found->first = period_edge(board, counter, 1e-12, inside);
    found->second = period_edge(board, counter, 1e6, inside);
  }
  // The probes leave the counter as the caller would find it after a refused start: stopped.
  board.call(35, PTR_T{counter});
  return found;
}

std::vector<std::string> channel_labels(unsigned start, unsigned count, std::optional<unsigned> board_channels) {
  std::vector<std::string> labels;
  for (unsigned i = 0; i < count; ++i) {
    unsigned chan = start + i;
    if (board_channels && *board_channels > 0 && start < *board_channels) chan %= *board_channels;
    labels.push_back("ch" + std::to_string(chan));
  }
  return labels;
}

std::string explain_refusal(const BoardSession& board, INT32U fid, INT32S result) {
  if (result == ERR_INVALID_CHANNEL) {
    std::optional<unsigned> n;
    std::string what;
    if (is_ai_operation(fid)) n = ai_channel_count(board), what = "analog input channel";
    if (is_ao_operation(fid)) n = ao_channel_count(board), what = "analog output channel";
    if (is_counter_operation(fid)) n = counter_count(board), what = "counter";
    if (n) return range_text(what, *n);
  }
  if (result == ERR_INVALID_GAIN && is_ai_operation(fid)) {
    std::vector<unsigned> codes = ai_gain_codes(board);
    if (!codes.empty()) return "gain codes on this board: " + code_list(codes);
  }
  if (result == ERR_INVALID_SAMPLE_RATE && is_ai_operation(fid))
    if (std::optional<unsigned> max = max_acquisition_rate(board))
      return "rates up to " + std::to_string(*max) + " S/s on this board";
  if ((result == ERR_VALUE_OUT_OF_RANGE || result == ERR_INVALID_PARAM) && fid == 34)
    if (std::optional<std::pair<double, double>> p = pulse_periods(board, 0)) {
      char text[96];
      std::snprintf(text, sizeof text, "pulse periods from %.4g to %.4g s on this board", p->first, p->second);
      return text;
    }
  if (not_served(result)) {
    const bool acquisition = (fid >= 57 && fid <= 60) || fid == 101;
    if (acquisition && ai_channel_count(board) != 0u) {
      return fid <= 58 ? "this board has no interrupt-driven acquisition" : "this board has no DMA acquisition";
    }
    if (is_ai_operation(fid) || acquisition) return "this board has no analog input";
    if (is_ao_operation(fid)) return "this board has no analog output";
    if (is_counter_operation(fid)) return "this board has no counter";
    if (fid >= 134 && fid <= 136) return "this board has no digital I/O";
  }
  return "";
}

}  // namespace lumdaq

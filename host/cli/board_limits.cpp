#include "board_limits.h"

#include <cstdio>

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

INT32S scale_output(const BoardSession& board, unsigned chan, float volts, INT16U* code) {
  PT_AOScale scale{static_cast<INT16U>(chan), volts, code};
  return board.call(17, &scale);
}

INT32S start_without_buffer(const BoardSession& board, unsigned rate) {
  PT_FAIIntStart s{};
  s.SampleRate = rate;
  s.count = 2;
  s.IntrCount = 1;
  s.buffer = nullptr;
  return board.call(57, &s);
}

bool is_ai_operation(INT32U fid) { return (fid >= 3 && fid <= 11) || (fid >= 57 && fid <= 60) || fid == 144 || fid == 145; }
bool is_ao_operation(INT32U fid) { return (fid >= 14 && fid <= 17) || fid == 92; }
bool is_counter_operation(INT32U fid) { return fid >= 30 && fid <= 35; }

std::string range_text(const char* what, unsigned count) {
  if (count == 0) return std::string("this board has no ") + what;
  if (count == 1) return std::string("this board has ") + what + " 0 only";
  return std::string("this board has ") + what + " 0-" + std::to_string(count - 1);
}

std::string list_text(const std::vector<unsigned>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    size_t j = i;
    while (j + 1 < values.size() && values[j + 1] == values[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(values[i]);
    if (j > i) out += "-" + std::to_string(values[j]);
    i = j;
  }
  return out;
}

}  // namespace

std::optional<unsigned> ai_channel_count(const BoardSession& board) {
  if (not_served(convert(board, 0, 0))) return std::nullopt;
  return first_refused(kMaxChannels, [&](unsigned c) { return convert(board, c, 0) == ERR_INVALID_CHANNEL; });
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

unsigned ao_channel_count(const BoardSession& board) {
  INT16U code = 0;
  if (not_served(scale_output(board, 0, 0.0f, &code))) return 0;
  return first_refused(kMaxOutputs, [&](unsigned c) { return scale_output(board, c, 0.0f, &code) == ERR_INVALID_CHANNEL; });
}

std::optional<unsigned> ao_max_code(const BoardSession& board) {
  if (ao_channel_count(board) == 0) return std::nullopt;
  // Configure a known range on channel 0 of this session: its top gives the highest code.
  PT_AOConfig config{0, 0, 10.0f, 0.0f};
  if (board.call(14, &config) != 0) return std::nullopt;
  INT16U code = 0;
  if (scale_output(board, 0, 10.0f, &code) != 0) return std::nullopt;
  return code;
}

unsigned counter_count(const BoardSession& board) {
  INT16U overflow = 0;
  INT32U count = 0;
  auto read = [&](unsigned c) {
    PT_CounterEventRead r{static_cast<INT16U>(c), &overflow, &count};
    return board.call(31, &r);
  };
  if (not_served(read(0))) return 0;
  return first_refused(kMaxCounters, [&](unsigned c) { return read(c) == ERR_INVALID_CHANNEL; });
}

std::optional<unsigned> max_acquisition_rate(const BoardSession& board) {
  constexpr unsigned kCeiling = 100000000;  // 100 MS/s
  if (start_without_buffer(board, kCeiling) != ERR_INVALID_SAMPLE_RATE) return std::nullopt;
  if (start_without_buffer(board, 1) == ERR_INVALID_SAMPLE_RATE) return std::nullopt;
  const unsigned first = first_refused(kCeiling, [&](unsigned r) {
    return r > 0 && start_without_buffer(board, r) == ERR_INVALID_SAMPLE_RATE;
  });
  return first - 1;
}

std::string explain_refusal(const BoardSession& board, INT32U fid, INT32S result) {
  if (result == ERR_INVALID_CHANNEL) {
    if (is_ai_operation(fid))
      if (std::optional<unsigned> n = ai_channel_count(board)) return range_text("analog input channels", *n);
    if (is_ao_operation(fid)) return range_text("analog output channels", ao_channel_count(board));
    if (is_counter_operation(fid)) return range_text("counters", counter_count(board));
  }
  if (result == ERR_INVALID_GAIN && is_ai_operation(fid)) {
    std::vector<unsigned> codes = ai_gain_codes(board);
    if (!codes.empty()) return "gain codes on this board: " + list_text(codes);
  }
  if (result == ERR_INVALID_SAMPLE_RATE && is_ai_operation(fid))
    if (std::optional<unsigned> max = max_acquisition_rate(board))
      return "rates up to " + std::to_string(*max) + " S/s on this board";
  if (result == ERR_INVALID_PARAM && fid == 15)
    if (std::optional<unsigned> max = ao_max_code(board)) return "output codes 0-" + std::to_string(*max);
  if (not_served(result)) {
    if (is_ai_operation(fid)) return "this board has no analog input";
    if (is_ao_operation(fid)) return "this board has no analog output";
    if (is_counter_operation(fid)) return "this board has no counter";
    if (fid >= 134 && fid <= 136) return "this board has no digital I/O";
  }
  return "";
}

}  // namespace lumdaq

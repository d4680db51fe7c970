// What a board can do, as 'info' shows it: gathered from the plug-in's answers (the probes of
// board_limits.h) and its properties, so that every board reports itself the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board_session.h"

namespace lumdaq {

struct OutputRangeEntry {
  float min = 0, max = 0;
  INT16U reference = 0;
  bool current = false;  // a current range (mA), else volts
};

// Counts are 0 when the board lacks the function, nothing when its plug-in does not show them.
struct BoardCapabilities {
  std::optional<unsigned> ai_channels;
  std::vector<unsigned> gain_codes;
  std::optional<unsigned> fifo_samples;
  std::optional<unsigned> max_rate;           // what the acquisition start accepts
  std::optional<unsigned> max_rate_property;  // PROP_MAX_AI_RATE
  std::optional<unsigned> ao_channels;
  std::vector<OutputRangeEntry> ao_ranges;    // PROP_AO_RANGE_LIST
  std::string ao_ranges_text;                 // the same in words
  unsigned di_ports = 0, do_ports = 0;
  std::optional<unsigned> counters;
  std::optional<uint32_t> feature_flags;
};

BoardCapabilities gather_capabilities(const BoardSession& board);

// Indented lines for the text of 'info'.
void print_capabilities(const BoardCapabilities& caps, const char* indent);
// A JSON object.
std::string capabilities_json(const BoardCapabilities& caps);

// "0-4, 6" for a list of codes; "35 (0x23: bits 0, 1, 5)" for flags.
std::string code_list(const std::vector<unsigned>& codes);
std::string flag_bits(uint32_t flags);

}  // namespace lumdaq

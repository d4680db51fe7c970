// Reading, writing and showing device properties (FIDs 109 and 108).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board_session.h"

namespace lumdaq {

struct PropertyReply {
  INT32S result = 0;
  std::vector<unsigned char> bytes;  // what the plug-in handed out (result 0 only)
};

// Gets a property into a generous buffer. `request` is copied into the buffer first, for the
// properties whose get takes a record (PROP_AO_CHAN_RANGE selects the channel that way).
PropertyReply get_property(const BoardSession& board, INT16U id, const std::vector<unsigned char>& request = {});
INT32S set_property(const BoardSession& board, INT16U id, std::vector<unsigned char> value);

// A 4-byte integer property, or nothing when the plug-in does not serve it.
std::optional<INT32U> get_u32_property(const BoardSession& board, INT16U id);

// The value in words: "1000000 S/s", "0xE800", "0..5 V internal, 0..10 V internal".
// `plugin`: the plug-in that answered (some hand a property out in another form), or null.
std::string format_property(INT16U id, const std::vector<unsigned char>& bytes, const char* plugin = nullptr);

// The display name of an identifier: "PROP_PACER_RATE" or "property 99".
std::string property_name(INT16U id);

// One AORANGESET for PROP_AO_CHAN_RANGE from "CHAN,RANGE" (RANGE as for 'ao --range').
AORANGESET parse_channel_range(const std::string& text);

// An output range: "0:10", "0:5" (internal reference) or "ext:MIN:MAX" (external reference).
struct OutputRange {
  INT16U reference = 0;  // 0 internal, 1 external
  float min = 0.0f, max = 10.0f;
};
OutputRange parse_output_range(const std::string& text);
std::string format_output_range(float min, float max, INT16U reference);

// Bytes for a set from text, by the property's kind: a number, a float, or a byte list.
std::vector<unsigned char> parse_property_value(INT16U id, const std::string& text);

}  // namespace lumdaq

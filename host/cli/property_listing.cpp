#include "property_listing.h"

#include <cstdio>
#include <cstring>

#include "property_access.h"

namespace lumdaq {

namespace {

// Channels asked for PROP_AO_CHAN_RANGE before the plug-in says "invalid channel".
constexpr INT16U kMaxOutputChannels = 32;

bool not_served(INT32S result) {
  return result == ERR_PROPERTY_NOT_SUPPORTED || result == ERR_FUNCTION_NOT_SUPPORTED ||
         result == ERR_BOARD_NOT_SUPPORTED;
}

void print_line(const char* indent, const std::string& name, INT16U id, const std::string& value) {
  std::printf("%s%-24s %4u  %s\n", indent, name.c_str(), static_cast<unsigned>(id), value.c_str());
}

std::string failure_text(INT32S result) {
  char text[LUM_ERROR_TEXT_SIZE];
  DRV_GetErrorMessage(result, text);
  return std::string("(") + text + ", code " + std::to_string(result) + ")";
}

// PROP_AO_CHAN_RANGE answers for one channel at a time, chosen in the request record.
int print_channel_ranges(const BoardSession& board, const char* indent) {
  int shown = 0;
  for (INT16U chan = 0; chan < kMaxOutputChannels; ++chan) {
    AORANGESET request{};
    request.usChan = chan;
    std::vector<unsigned char> bytes(sizeof request);
    std::memcpy(bytes.data(), &request, sizeof request);
    PropertyReply reply = get_property(board, PROP_AO_CHAN_RANGE, bytes);
    if (reply.result == ERR_INVALID_CHANNEL || not_served(reply.result)) break;
    std::string name = "PROP_AO_CHAN_RANGE[" + std::to_string(chan) + "]";
    print_line(indent, name, PROP_AO_CHAN_RANGE,
               reply.result == 0 ? format_property(PROP_AO_CHAN_RANGE, reply.bytes) : failure_text(reply.result));
    ++shown;
    if (reply.result != 0) break;
  }
  return shown;
}

}  // namespace

int print_properties(const BoardSession& board, const char* indent) {
  size_t count = 0;
  const lum_property_info* table = lum_property_table(&count);
  int shown = 0;
  for (size_t i = 0; i < count; ++i) {
    const lum_property_info& p = table[i];
    if (p.id == PROP_AO_CHAN_RANGE) {
      shown += print_channel_ranges(board, indent);
      continue;
    }
    PropertyReply reply = get_property(board, p.id);
    if (not_served(reply.result)) continue;
    print_line(indent, p.name, p.id,
               reply.result == 0 ? format_property(p.id, reply.bytes, board.plugin_name().c_str())
                                 : failure_text(reply.result));
    ++shown;
  }
  return shown;
}

}  // namespace lumdaq

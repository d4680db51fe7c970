/*
 * Asks the plug-in for each property in the table and renders the answers as lines of text or as
 * JSON. collect_properties() does the asking and builds the entries; the two output functions only
 * read them, so both show the same decoded values. A property that is not served leaves no entry,
 * while another failure becomes an entry whose value is the error text.
 */
#include "property_listing.h"

#include <cstdio>
#include <cstring>

#include "json_text.h"
#include "property_access.h"

namespace lumdaq {

namespace {

// Channels asked for PROP_AO_CHAN_RANGE before the plug-in says "invalid channel".
constexpr INT16U kMaxOutputChannels = 32;

// These results mean that the property does not exist here, as opposed to a read that went wrong.
bool not_served(INT32S result) {
  return result == ERR_PROPERTY_NOT_SUPPORTED || result == ERR_FUNCTION_NOT_SUPPORTED ||
         result == ERR_BOARD_NOT_SUPPORTED;
}

std::string failure_text(INT32S result) {
  char text[LUM_ERROR_TEXT_SIZE];
  DRV_GetErrorMessage(result, text);
  return std::string("(") + text + ", code " + std::to_string(result) + ")";
}

// `plugin` chooses how a property is read where plug-ins differ (format_property).
PropertyEntry entry(const std::string& name, INT16U id, PropertyReply reply, const std::string& plugin) {
  PropertyEntry e;
  e.name = name;
  e.id = id;
  e.result = reply.result;
  // Must come before the move below, which empties reply.bytes.
  e.value = reply.result == 0 ? format_property(id, reply.bytes, plugin.c_str()) : failure_text(reply.result);
  e.bytes = std::move(reply.bytes);
  return e;
}

// PROP_AO_CHAN_RANGE answers for one channel at a time, chosen in the request record.
void collect_channel_ranges(const BoardSession& board, std::vector<PropertyEntry>* out) {
  // The number of channels is not asked for; it shows when the plug-in refuses one. A board with
  // two outputs answers for 0 and 1 and refuses 2, which ends the loop without an entry.
  for (INT16U chan = 0; chan < kMaxOutputChannels; ++chan) {
    AORANGESET request{};
    request.usChan = chan;
    std::vector<unsigned char> bytes(sizeof request);
    std::memcpy(bytes.data(), &request, sizeof request);
    PropertyReply reply = get_property(board, PROP_AO_CHAN_RANGE, bytes);
    if (reply.result == ERR_INVALID_CHANNEL || not_served(reply.result)) break;
    // Kept aside because reply is moved into entry() by the next statement.
    const INT32S result = reply.result;
    out->push_back(entry("PROP_AO_CHAN_RANGE[" + std::to_string(chan) + "]", PROP_AO_CHAN_RANGE, std::move(reply),
                         board.plugin_name()));
    // Another failure is listed once and ends the loop, so a fault that affects all channels does
    // not fill 32 lines.
    if (result != 0) break;
  }
}

std::string hex_bytes(const std::vector<unsigned char>& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

}  // namespace

std::vector<PropertyEntry> collect_properties(const BoardSession& board) {
  size_t count = 0;
  const lum_property_info* table = lum_property_table(&count);
  std::vector<PropertyEntry> out;
  for (size_t i = 0; i < count; ++i) {
    const lum_property_info& p = table[i];
    // A plain get names no channel, so this property is expanded into one entry per channel at its
    // place in the table.
    if (p.id == PROP_AO_CHAN_RANGE) {
      collect_channel_ranges(board, &out);
      continue;
    }
    PropertyReply reply = get_property(board, p.id);
    if (not_served(reply.result)) continue;
    out.push_back(entry(p.name, p.id, std::move(reply), board.plugin_name()));
  }
  return out;
}

int print_properties(const std::vector<PropertyEntry>& entries, const char* indent) {
  for (const PropertyEntry& e : entries)
    std::printf("%s%-24s %4u  %s\n", indent, e.name.c_str(), static_cast<unsigned>(e.id), e.value.c_str());
  return static_cast<int>(entries.size());
}

std::string properties_json(const std::vector<PropertyEntry>& entries) {
  std::string out = "[";
  for (const PropertyEntry& e : entries) {
    // More than the opening bracket means that an entry is already there. With no entries the
    // result is "[]".
    if (out.size() > 1) out += ",";
    out += "{\"name\":" + json_quote(e.name) + ",\"id\":" + std::to_string(e.id);
    // The same value field holds either the decoded text or the error, so the result decides the
    // key. Both branches close the object.
    if (e.result == 0)
      out += ",\"value\":" + json_quote(e.value) + ",\"bytes\":" + json_quote(hex_bytes(e.bytes)) + "}";
    else
      out += ",\"error\":" + json_quote(e.value) + ",\"code\":" + std::to_string(e.result) + "}";
  }
  return out + "]";
}

}  // namespace lumdaq

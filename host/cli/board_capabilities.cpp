/*
 * Asks an open board what it can do and turns the answers into text lines or a JSON object.
 * gather_capabilities does all the talking to the plug-in, through the limit probes and property
 * reads, and fills one BoardCapabilities; the two renderers read only that struct. A missing
 * optional means the plug-in gave no answer, while 0 means the function is absent. Comparing a
 * missing count with 0u yields "not equal", so an unknown count is still probed further and
 * printed, and only a known 0 counts as none.
 */
#include "board_capabilities.h"

#include <cstdio>
#include <cstring>

#include "board_limits.h"
#include "json_text.h"
#include "property_access.h"

namespace lumdaq {

namespace {

std::optional<unsigned> u32_property(const BoardSession& board, INT16U id) {
  std::optional<INT32U> v = get_u32_property(board, id);
  if (!v) return std::nullopt;
  return static_cast<unsigned>(*v);
}

// Leaves both the entries and the text empty when the property cannot be read, which the printers
// take as no ranges to show.
void output_ranges(const BoardSession& board, BoardCapabilities* c) {
  PropertyReply reply = get_property(board, PROP_AO_RANGE_LIST);
  if (reply.result != 0) return;
  // Only whole records are taken: a reply of two and a half records gives two entries, and an
  // empty one gives none.
  for (size_t off = 0; off + sizeof(AORANGESET) <= reply.bytes.size(); off += sizeof(AORANGESET)) {
    AORANGESET r{};
    // The reply is plain bytes, so each record is copied out rather than read through a cast
    // pointer that might be misaligned.
    std::memcpy(&r, reply.bytes.data() + off, sizeof r);
    c->ao_ranges.push_back(OutputRangeEntry{r.fAOMin, r.fAOMax, r.usAOSource, r.usAOType == 1});
  }
  c->ao_ranges_text = format_property(PROP_AO_RANGE_LIST, reply.bytes, board.plugin_name().c_str());
}

std::string optional_json(const std::optional<unsigned>& v) { return v ? std::to_string(*v) : "null"; }

std::string array_json(const std::vector<unsigned>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
  return out + "]";
}

}  // namespace

// Joins runs of consecutive codes, so the list must be ascending. For 0, 1, 2, 3, 4, 6 the first
// run reaches index 4 and gives "0-4", then 6 stands alone. An empty list gives an empty string.
std::string code_list(const std::vector<unsigned>& codes) {
  std::string out;
  for (size_t i = 0; i < codes.size(); ++i) {
    size_t j = i;
    while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(codes[i]);
    if (j > i) out += "-" + std::to_string(codes[j]);
    // Stops on the last code of the run; the loop's own increment then moves to the next run.
    i = j;
  }
  return out;
}

std::string flag_bits(uint32_t flags) {
  char head[32];
  // The longest head, "4294967295 (0xFFFFFFFF", is 22 characters and fits the buffer.
  std::snprintf(head, sizeof head, "%u (0x%X", static_cast<unsigned>(flags), static_cast<unsigned>(flags));
  std::string bits;
  for (unsigned b = 0; b < 32; ++b)
    if (flags & (1u << b)) bits += (bits.empty() ? "" : ", ") + std::to_string(b);
  return std::string(head) + (bits.empty() ? ": none)" : ": bits " + bits + ")");
}

BoardCapabilities gather_capabilities(const BoardSession& board) {
  BoardCapabilities c;
  c.ai_channels = ai_channel_count(board);
  // The gain and rate probes are skipped only for a known 0; the count must therefore be gathered
  // first.
  if (c.ai_channels != 0u) {
    c.gain_codes = ai_gain_codes(board);
    c.max_rate = max_acquisition_rate(board);
  }
  c.fifo_samples = u32_property(board, PROP_AI_FIFO_SIZE);
  c.max_rate_property = u32_property(board, PROP_MAX_AI_RATE);
  c.ao_channels = ao_channel_count(board);
  if (c.ao_channels != 0u) output_ranges(board, &c);
  // Port counts are plain numbers: a port 0 that cannot be read gives 0, so an absent function and
  // a refused read look the same.
  c.di_ports = digital_port_count(board, 134);
  c.do_ports = digital_port_count(board, 136);
  c.counters = counter_count(board);
  if (std::optional<INT32U> f = get_u32_property(board, PROP_FEATURE_FLAGS)) c.feature_flags = *f;
  return c;
}

// "16 channels (0-15)", "1 (counter 0)"-style counts; "count not found" when unknown.
std::string count_text(const std::optional<unsigned>& n, const char* one, const char* many) {
  // Callers must keep 0 out, as the upper index *n - 1 would wrap around; a count of 16 gives
  // "(0-15)".
  if (!n) return std::string(many) + ": count not found";
  if (*n == 1) return std::string("1 ") + one + " (0)";
  return std::to_string(*n) + " " + many + " (0-" + std::to_string(*n - 1) + ")";
}

void print_capabilities(const BoardCapabilities& c, const char* indent) {
  if (c.ai_channels != 0u) {
    std::printf("%sanalog input:   %s, gain codes %s\n", indent, count_text(c.ai_channels, "channel", "channels").c_str(),
                c.gain_codes.empty() ? "none" : code_list(c.gain_codes).c_str());
    std::string rate = c.max_rate ? "up to " + std::to_string(*c.max_rate) + " S/s" : "rate limit not reported";
    // The property is mentioned only when it adds something: the probe found no limit, or found
    // another one. A probed 100000 with a property of 250000 shows both, equal values show one.
    if (c.max_rate_property && (!c.max_rate || *c.max_rate_property != *c.max_rate))
      rate += " (PROP_MAX_AI_RATE says " + std::to_string(*c.max_rate_property) + " S/s)";
    std::string fifo = c.fifo_samples ? ", FIFO of " + std::to_string(*c.fifo_samples) + " samples" : "";
    std::printf("%sacquisition:    %s%s\n", indent, rate.c_str(), fifo.c_str());
  } else {
    std::printf("%sanalog input:   none\n", indent);
  }
  if (c.ao_channels != 0u)
    std::printf("%sanalog output:  %s%s%s\n", indent, count_text(c.ao_channels, "channel", "channels").c_str(),
                c.ao_ranges_text.empty() ? "" : ", ranges ", c.ao_ranges_text.c_str());
  else
    std::printf("%sanalog output:  none\n", indent);
  if (c.di_ports || c.do_ports)
    std::printf("%sdigital I/O:    %u input port%s, %u output port%s\n", indent, c.di_ports, c.di_ports == 1 ? "" : "s",
                c.do_ports, c.do_ports == 1 ? "" : "s");
  else
    std::printf("%sdigital I/O:    none\n", indent);
  if (c.counters != 0u)
    std::printf("%scounters:       %s\n", indent, count_text(c.counters, "counter", "counters").c_str());
  else
    std::printf("%scounters:       none\n", indent);
  // Tests whether the flags were read, not their value, so flags of 0 still print as "0 (0x0:
  // none)".
  if (c.feature_flags) std::printf("%sfeature flags:  %s\n", indent, flag_bits(*c.feature_flags).c_str());
}

std::string capabilities_json(const BoardCapabilities& c) {
  std::string ranges = "[";
  // A size above 1 means something follows the opening bracket, so every entry but the first gets
  // a comma.
  for (const OutputRangeEntry& r : c.ao_ranges)
    ranges += std::string(ranges.size() > 1 ? "," : "") + "{\"min\":" + json_number(r.min) + ",\"max\":" +
              json_number(r.max) + ",\"unit\":" + json_quote(r.current ? "mA" : "V") + ",\"reference\":" +
              json_quote(r.reference == 1 ? "external" : "internal") + "}";
  ranges += "]";
  std::string flags = "null";
  if (c.feature_flags) {
    std::vector<unsigned> bits;
    for (unsigned b = 0; b < 32; ++b)
      if (*c.feature_flags & (1u << b)) bits.push_back(b);
    flags = "{\"value\":" + std::to_string(*c.feature_flags) + ",\"bits\":" + array_json(bits) + "}";
  }
  // Analog input becomes null only for a known 0; an unknown count keeps the object, with
  // "channels" null inside. Analog output stays an object in either case, with an empty range list
  // when there is nothing to list.
  return "{\"analog_input\":" +
         (c.ai_channels != 0u ? "{\"channels\":" + optional_json(c.ai_channels) + ",\"gain_codes\":" + array_json(c.gain_codes) +
                              ",\"max_rate\":" + optional_json(c.max_rate) + ",\"max_rate_property\":" +
                              optional_json(c.max_rate_property) + ",\"fifo_samples\":" + optional_json(c.fifo_samples) + "}"
                        : std::string("null")) +
         ",\"analog_output\":{\"channels\":" + optional_json(c.ao_channels) + ",\"ranges\":" + ranges + "}" +
         ",\"digital_io\":{\"input_ports\":" + std::to_string(c.di_ports) + ",\"output_ports\":" + std::to_string(c.do_ports) +
         "},\"counters\":" + optional_json(c.counters) + ",\"feature_flags\":" + flags + "}";
}

}  // namespace lumdaq

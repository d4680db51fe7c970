// lumdaq info: who the board is, what it occupies, what it can do, and what its plug-in reports
// about it.
#include <cstdio>

#include "board_capabilities.h"
#include "board_session.h"
#include "cli_args.h"
#include "data_output.h"
#include "json_text.h"
#include "property_listing.h"

namespace lumdaq {

namespace {

// Collects a board's identity, resources, capabilities and properties, then prints them either as
// one JSON object or as indented text. The gathering is shared and finished before any output, so
// both forms show the same data and a failure while gathering leaves no half-written report. In
// JSON mode the data stream is claimed before the board is opened and the object is written to it
// in one call.
std::string hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// Builds the identity and resource objects as strings first, then places them in the outer object.
// These parts and the results of capabilities_json and properties_json are inserted without
// quotes, so each must already be a complete JSON value.
void print_json(const BoardSession& board, const BoardCapabilities& caps, const std::vector<PropertyEntry>& props) {
  const lum_devinfo& d = board.devinfo();
  // Null when the device type is not in the board table; name and macro then become a JSON null,
  // while the numeric type is still reported.
  const lum_board_type* b = board.board();
  std::string identity = "{\"device_type\":" + std::to_string(d.deviceID) + ",\"device_type_hex\":" +
                         json_quote(hex(static_cast<unsigned>(d.deviceID))) + ",\"name\":" +
                         (b ? json_quote(b->name) : "null") + ",\"macro\":" + (b ? json_quote(b->macro) : "null") + "}";
  // Addresses are written in decimal, because JSON numbers have no hexadecimal form: an I/O base
  // of 0x300 appears as 768.
  std::string resources = "{\"iobase\":" + std::to_string(d.iobase) + ",\"iolength\":" + std::to_string(d.iolength) +
                          ",\"irq\":" + std::to_string(d.irq) + ",\"pci_bus\":" + std::to_string(d.pci_bus) +
                          ",\"pci_slot\":" + std::to_string(d.pci_slot) + ",\"switch\":" + std::to_string(d.switchID) +
                          ",\"dma_base\":" + std::to_string(d.ioDMAbase) + ",\"dma_length\":" +
                          std::to_string(d.ioDMAlength) + "}";
  std::fprintf(data_stdout(), "{\"node\":%s,\"board\":%s,\"plugin\":{\"name\":%s,\"path\":%s},\"resources\":%s,\"capabilities\":%s,"
              "\"properties\":%s}\n",
              json_quote(board.node()).c_str(), identity.c_str(), json_quote(board.plugin_name()).c_str(),
              json_quote(board.plugin_path()).c_str(), resources.c_str(), capabilities_json(caps).c_str(),
              properties_json(props).c_str());
}

int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"json", false}});
  if (args.help()) {
    std::fputs(kInfoCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 1, 1, "DEV");
  // Has to come before the session below, since opening the board brings in plug-in code that may
  // print on standard output.
  if (args.has("json")) claim_data_stdout();
  BoardSession board(device_node(args.positionals()[0]), options);
  const BoardCapabilities caps = gather_capabilities(board);
  const std::vector<PropertyEntry> props = collect_properties(board);
  if (args.has("json")) {
    print_json(board, caps, props);
    return 0;
  }
  const lum_devinfo& d = board.devinfo();
  std::printf("%s: %s\n", board.node().c_str(), board_identity(d).c_str());
  std::printf("plug-in:    %s (%s)\n", board.plugin_name().c_str(), board.plugin_path().c_str());
  std::printf("resources:  iobase 0x%X, iolength %u, irq %u, bus %u, slot %u, switch %u\n",
              static_cast<unsigned>(d.iobase), static_cast<unsigned>(d.iolength), static_cast<unsigned>(d.irq),
              static_cast<unsigned>(d.pci_bus), static_cast<unsigned>(d.pci_slot), static_cast<unsigned>(d.switchID));
  // The text form leaves the DMA line out when the window has no length; the JSON form always has
  // both DMA fields, with zeros if need be.
  if (d.ioDMAlength)
    std::printf("            DMA window 0x%X, length %u\n", static_cast<unsigned>(d.ioDMAbase),
                static_cast<unsigned>(d.ioDMAlength));
  std::printf("capabilities:\n");
  print_capabilities(caps, "  ");
  std::printf("properties:\n");
  // The heading is already printed, so a result of 0 is used to say that nothing follows it
  // instead of leaving the section blank.
  if (print_properties(props, "  ") == 0) std::printf("  (none served)\n");
  return 0;
}

}  // namespace

const Command kInfoCommand = {
    "info", "identity, resources, capabilities and properties of one board",
    "usage: lumdaq info DEV [--json]\n"
    "\n"
    "Shows the board behind DEV: its name and device type, the plug-in that serves it, the\n"
    "resources the kernel driver reports (I/O base and length, IRQ, PCI bus and slot, board-ID\n"
    "switch), what it can do as its plug-in answers (analog input channels and gain codes, the\n"
    "highest acquisition rate, analog outputs and their ranges, digital ports, counters,\n"
    "feature flags) and every property the plug-in answers, with its value.\n"
    "\n"
    "  --json   the same as one JSON object\n",
    run};

}  // namespace lumdaq

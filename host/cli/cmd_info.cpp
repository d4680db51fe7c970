// lumdaq info: who the board is, what it occupies, and what its plug-in reports about it.
#include <cstdio>

#include "board_session.h"
#include "cli_args.h"
#include "property_listing.h"

namespace lumdaq {

namespace {

int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {});
  if (args.help()) {
    std::fputs(kInfoCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 1, 1, "DEV");
  BoardSession board(device_node(args.positionals()[0]), options);
  const lum_devinfo& d = board.devinfo();

  std::printf("%s: %s\n", board.node().c_str(), board_identity(d).c_str());
  std::printf("plug-in:    %s (%s)\n", board.plugin_name().c_str(), board.plugin_path().c_str());
  std::printf("resources:  iobase 0x%X, iolength %u, irq %u, bus %u, slot %u, switch %u\n",
              static_cast<unsigned>(d.iobase), static_cast<unsigned>(d.iolength), static_cast<unsigned>(d.irq),
              static_cast<unsigned>(d.pci_bus), static_cast<unsigned>(d.pci_slot), static_cast<unsigned>(d.switchID));
  if (d.ioDMAlength)
    std::printf("            DMA window 0x%X, length %u\n", static_cast<unsigned>(d.ioDMAbase),
                static_cast<unsigned>(d.ioDMAlength));
  std::printf("properties:\n");
  if (print_properties(board, "  ") == 0) std::printf("  (none served)\n");
  return 0;
}

}  // namespace

const Command kInfoCommand = {
    "info", "identity, resources and properties of one board",
    "usage: lumdaq info DEV\n"
    "\n"
    "Shows the board behind DEV: its name and device type, the plug-in that serves it, the\n"
    "resources the kernel driver reports (I/O base and length, IRQ, PCI bus and slot, board-ID\n"
    "switch) and every property the plug-in answers, with its value.\n",
    run};

}  // namespace lumdaq

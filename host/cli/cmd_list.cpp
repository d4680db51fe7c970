// lumdaq list: the device nodes present, or the simulator's board models.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "board_session.h"
#include "cli_args.h"
#include "runtime_paths.h"
#include "simulator_launch.h"
#include "simulator_models.h"

namespace lumdaq {

namespace {

// /dev/lumdaq254 is the kernel driver's control node, not a board.
constexpr int kLastBoardNode = 253;

// Prints the simulator's model table only; it opens no device and does not start the simulator.
int list_models() {
  std::printf("%-12s %-12s %s\n", "MODEL", "DEVICE TYPE", "DESCRIPTION");
  for (const SimulatorModel& m : simulator_models()) {
    char type[16];
    std::snprintf(type, sizeof type, "0x%X", static_cast<unsigned>(m.device_type));
    std::printf("%-12s %-12s %s\n", m.name.c_str(), type, m.description.c_str());
  }
  return 0;
}

// Gives "-" for a board that is not in the table. Otherwise it names the plug-in the table
// assigns, and marks it when no file of that name with ".so" is found in dir.
std::string plugin_column(const lum_board_type* board, const std::string& dir) {
  if (!board) return "-";
  std::string name = board->plugin;
  if (!file_exists(dir + "/" + name + ".so")) name += " (not installed)";
  return name;
}

// The USB modules the kernel driver lists in its control node, with their board numbers
// (nothing when there is no control node).
void list_usb_modules() {
  int fd = open(LUM_CONTROL_NODE, O_RDWR);
  if (fd < 0) return;
  // Zeroed, so entries the driver does not fill have an empty name and are skipped by the loop
  // below.
  StruDevInfo table[LUM_USB_DEVTABLE_ENTRIES] = {};
  const bool ok = ioctl(fd, LUM_IOC_USB_DEVTABLE, table) == 0;
  // Closed before the result is tested, so the failure path does not leak the descriptor.
  close(fd);
  if (!ok) return;
  bool first = true;
  for (const StruDevInfo& e : table) {
    if (e.device_node_name[0] == '\0') continue;
    if (first) std::printf("\nUSB modules (%s):\n", LUM_CONTROL_NODE);
    first = false;
    // The precision stops after 100 characters, which also bounds the read if a name has no
    // terminator within them.
    std::printf("  %-.100s  board %u\n", e.device_node_name, static_cast<unsigned>(e.board_id));
  }
}

int list_nodes(const GlobalOptions& options) {
  // Must precede the probing, so that simulated nodes can answer in the loop.
  ensure_simulator();
  const std::string dir = plugin_dir(options.plugin_dir);
  int found = 0;
  for (int n = 0; n <= kLastBoardNode; ++n) {
    const std::string node = "/dev/lumdaq" + std::to_string(n);
    lum_devinfo info{};
    int rc = lum_probe_device(node.c_str(), &info);
    // These errors mean there is no device at this number, so it is passed over and not counted.
    // Any other error, such as -EACCES, counts as found and gets a row with its error text.
    if (rc == -ENOENT || rc == -ENXIO || rc == -ENODEV) continue;
    // The header waits for the first node found, so an empty system shows only the "no devices"
    // line.
    if (found++ == 0) std::printf("%-14s %-12s %-34s %s\n", "NODE", "DEVICE TYPE", "BOARD", "PLUG-IN");
    if (rc < 0) {
      std::printf("%-14s %s\n", node.c_str(), std::strerror(-rc));
      continue;
    }
    // Null for an unknown device type: the row still shows the type in hex, with "unknown" as the
    // board and "-" as the plug-in.
    const lum_board_type* board = lum_board_lookup(info.deviceID);
    char type[16];
    std::snprintf(type, sizeof type, "0x%X", static_cast<unsigned>(info.deviceID));
    std::string name = board ? std::string(board->name) + " (" + board->macro + ")" : "unknown";
    std::printf("%-14s %-12s %-34s %s\n", node.c_str(), type, name.c_str(), plugin_column(board, dir).c_str());
  }
  if (found == 0) std::printf("no devices found (/dev/lumdaq0 to /dev/lumdaq%d)\n", kLastBoardNode);
  list_usb_modules();
  return 0;
}

// Takes no positionals, so even a device name is a usage error. With --models no node is probed.
int run(const GlobalOptions& options, const CommandArgs& raw) {
  ParsedArgs args(raw, {{"models", false}});
  if (args.help()) {
    std::fputs(kListCommand.usage, stdout);
    return 0;
  }
  expect_positionals(args, 0, 0, "");
  return args.has("models") ? list_models() : list_nodes(options);
}

}  // namespace

const Command kListCommand = {
    "list", "the device nodes present with their board and plug-in",
    "usage: lumdaq list [--models]\n"
    "\n"
    "Lists the device nodes /dev/lumdaq0 to /dev/lumdaq253 that answer, with the board's device\n"
    "type, its name and the plug-in that serves it. With --sim, the simulated nodes.\n"
    "\n"
    "  --models   list the board models of the simulator instead (names for --sim)\n",
    run};

}  // namespace lumdaq

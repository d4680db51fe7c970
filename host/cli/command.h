// The commands of lumdaq: one table entry per command, one source file per command.
#pragma once

#include <string>
#include <vector>

namespace lumdaq {

// Options that come before the command name.
struct GlobalOptions {
  std::string plugin_dir;       // --plugin-dir (empty: LUMDAQ_PLUGIN_DIR or next to the program)
  std::string plugin_override;  // --plugin: use this plug-in whatever the device type
};

using CommandArgs = std::vector<std::string>;

struct Command {
  const char* name;
  const char* summary;  // one line for the command list
  const char* usage;    // the full help text, starting with the "usage:" line
  int (*run)(const GlobalOptions&, const CommandArgs&);
};

const std::vector<Command>& commands();
const Command* find_command(const std::string& name);

// One object per command, defined next to its code (cmd_<name>.cpp).
extern const Command kListCommand, kInfoCommand, kPortCommand, kAiCommand, kPropsCommand, kPropCommand,
    kScanCommand, kDioCommand, kWaitCommand, kAoCommand, kCounterCommand, kCalibrateCommand, kEepromCommand;
extern const Command kWaveCommand;  // waveform stream of the output boards
extern const Command kTempCommand;  // thermocouple readings of the Ostrav module

}  // namespace lumdaq

/*
 * Holds the command table, built on the first call and shared afterwards, and looks commands up in
 * it by exact name, giving null for an unknown one.
 */
#include "command.h"

namespace lumdaq {

const std::vector<Command>& commands() {
  static const std::vector<Command> all = {
      kListCommand, kInfoCommand,  kPropsCommand,   kPropCommand,     kPortCommand, kAiCommand,
      kScanCommand, kAoCommand,    kDioCommand,     kCounterCommand,  kWaitCommand, kCalibrateCommand,
      kEepromCommand,
      kWaveCommand, kTempCommand,
  };
  return all;
}

const Command* find_command(const std::string& name) {
  for (const Command& c : commands())
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace lumdaq

// The two ways a command fails after its arguments were accepted (exit status 1).
#pragma once

#include <stdexcept>
#include <string>

#include "lumcpu.h"

namespace lumdaq {

// A plug-in operation returned a result code other than 0.
struct PluginFailure : std::runtime_error {
  PluginFailure(std::string operation, INT32S code);
  std::string operation;
  INT32S code;
  std::string limit;  // what the board allows instead ("this board has counters 0 only"), or ""
};

// Anything else: a node that cannot be opened, a missing plug-in, a file that cannot be written.
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "lumdaq: <operation>: <text> (code N)", then "; <limit>" when one is known
std::string describe(const PluginFailure& failure);

}  // namespace lumdaq

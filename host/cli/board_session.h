// One board opened through its plug-in for the length of a command.
#pragma once

#include <string>

#include "command.h"
#include "failures.h"
#include "lumhost.h"

namespace lumdaq {

// "3" is short for /dev/lumdaq3; anything else is taken as the node path.
std::string device_node(const std::string& arg);

// Identifies the board behind `node`, loads its plug-in and opens the device (FID 0); the
// destructor closes it (FID 1) and unloads the plug-in.
class BoardSession {
 public:
  BoardSession(const std::string& node, const GlobalOptions& options);
  ~BoardSession();
  BoardSession(const BoardSession&) = delete;
  BoardSession& operator=(const BoardSession&) = delete;

  // The plug-in's result, whatever it is.
  INT32S call(INT32U fid, PTR_T param2) const;
  template <class T>
  INT32S call(INT32U fid, T* record) const {
    return call(fid, reinterpret_cast<PTR_T>(record));
  }
  // The same, but a result other than 0 throws PluginFailure named after the operation.
  void check(INT32U fid, PTR_T param2) const;
  template <class T>
  void check(INT32U fid, T* record) const {
    check(fid, reinterpret_cast<PTR_T>(record));
  }

  const std::string& node() const { return node_; }
  const lum_devinfo& devinfo() const { return devinfo_; }
  const lum_board_type* board() const { return board_; }  // null for a type outside the table
  const std::string& plugin_name() const { return plugin_name_; }
  std::string plugin_path() const { return lum_plugin_path(plugin_); }
  // An exported symbol of the plug-in (helpers no FID routes), or null; and the open handle.
  void* symbol(const char* name) const { return lum_plugin_symbol(plugin_, name); }
  PTR_T handle() const { return handle_; }

 private:
  std::string node_;
  lum_devinfo devinfo_{};
  const lum_board_type* board_ = nullptr;
  std::string plugin_name_;
  lum_plugin* plugin_ = nullptr;
  lum_entry_fn entry_ = nullptr;
  PTR_T handle_ = 0;
};

// "Taviro (BOARD_TAVIRO, device type 0xC301)" or "unknown board (device type 0x1234)"
std::string board_identity(const lum_devinfo& info);

// Names the operation of a FID for messages.
std::string operation_name(INT32U fid);

// Probes a node; a failure becomes a HostError that names the node.
lum_devinfo probe_or_throw(const std::string& node);

}  // namespace lumdaq

/*
 * Opens a board through its plug-in and keeps it open for the life of a session object. The
 * constructor probes the node, chooses and loads the plug-in, then opens the device; after that
 * each request goes through the plug-in's single entry function with the stored handle. Failures
 * before the open are thrown as HostError, a refused open as PluginFailure.
 */
#include "board_session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime_paths.h"
#include "simulator_launch.h"

namespace lumdaq {

std::string device_node(const std::string& arg) {
  // An empty argument is not a number and comes back unchanged, as does "3a".
  bool digits = !arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos;
  return digits ? "/dev/lumdaq" + arg : arg;
}

std::string operation_name(INT32U fid) {
  const char* name = lum_fid_name(fid);
  return name ? name : "FID " + std::to_string(fid);
}

std::string board_identity(const lum_devinfo& info) {
  char type[16];
  std::snprintf(type, sizeof type, "0x%X", static_cast<unsigned>(info.deviceID));
  const lum_board_type* b = lum_board_lookup(info.deviceID);
  if (!b) return std::string("unknown board (device type ") + type + ")";
  return std::string(b->name) + " (" + b->macro + ", device type " + type + ")";
}

lum_devinfo probe_or_throw(const std::string& node) {
  lum_devinfo info{};
  int rc = lum_probe_device(node.c_str(), &info);
  // The probe reports failure as a negative errno value, hence the sign change for strerror below.
  if (rc == -ENOENT) throw HostError(node + ": no such device node (see 'lumdaq list')");
  if (rc < 0) throw HostError(node + ": cannot read the device information: " + std::strerror(-rc));
  return info;
}

BoardSession::BoardSession(const std::string& node, const GlobalOptions& options) : node_(node) {
  ensure_simulator();
  devinfo_ = probe_or_throw(node_);
  board_ = lum_board_lookup(devinfo_.deviceID);
  // The override comes first, so it also opens a board outside the table; board_ then stays null.
  if (!options.plugin_override.empty()) {
    plugin_name_ = options.plugin_override;
  } else if (board_) {
    plugin_name_ = board_->plugin;
  } else {
    throw HostError(node_ + ": " + board_identity(devinfo_) +
                    " has no plug-in; name one with --plugin NAME");
  }

  const std::string dir = plugin_dir(options.plugin_dir);
  char error[512];
  plugin_ = lum_plugin_load(dir.c_str(), plugin_name_.c_str(), error, sizeof error);
  if (!plugin_) throw HostError("cannot load plug-in " + plugin_name_ + ": " + error);
  entry_ = lum_plugin_entry(plugin_);

  // Opening passes the address of handle_ for the plug-in to fill, where later calls pass the
  // handle itself.
  INT32S rc = entry_(0, reinterpret_cast<PTR_T>(&handle_), reinterpret_cast<PTR_T>(node_.c_str()));
  if (rc != 0) {
    // Some plug-ins store the handle before a failing information request: release it.
    if (handle_) entry_(1, reinterpret_cast<PTR_T>(&handle_), 0);
    // The destructor does not run when the constructor throws, so the plug-in is unloaded here.
    lum_plugin_unload(plugin_);
    throw PluginFailure("DeviceOpen " + node_, rc);
  }
  if (lum_board_typed_by_property(devinfo_.deviceID)) {
    // the plug-in starts as one fixed module: tell it which one this node holds
    INT8U type = static_cast<INT8U>(devinfo_.deviceID);
    PT_DeviceSetParam set{};
    set.nID = PROP_BOARD_TYPE;
    set.Length = 1;
    set.pData = &type;
    call(108, &set);
  }
}

BoardSession::~BoardSession() {
  // Close before unloading: entry_ points into the plug-in's code.
  if (handle_) entry_(1, reinterpret_cast<PTR_T>(&handle_), 0);
  lum_plugin_unload(plugin_);
}

INT32S BoardSession::call(INT32U fid, PTR_T param2) const { return entry_(fid, handle_, param2); }

void BoardSession::check(INT32U fid, PTR_T param2) const {
  INT32S rc = call(fid, param2);
  if (rc != 0) throw PluginFailure(operation_name(fid), rc);
}

}  // namespace lumdaq

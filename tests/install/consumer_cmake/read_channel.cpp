// An out-of-tree host in C++, built with find_package(lumdaq): configures a simulated board
// itself, reads channel 0 through the plug-in and checks that the board saw the requests.
#include <cstdio>
#include <cstring>
#include <string>

#include <lumdaq/host.h>
#include <lumdaq/lumsim.h>

int main() {
  std::string error;
  // The comma expression prints the message and then yields 1 as the exit status.
  if (!lumsim::configure("/dev/lumdaq3=taviro", &error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
  // PLUGIN_DIR comes from the build, so this compares the directory known to the library with the
  // one the package reports.
  if (std::strcmp(lum_plugin_dir(), PLUGIN_DIR) != 0)
    return std::fprintf(stderr, "plug-in dir %s, package says %s\n", lum_plugin_dir(), PLUGIN_DIR), 1;
  lum_devinfo info{};
  if (lum_probe_device("/dev/lumdaq3", &info) != 0) return 1;
  const lum_board_type* board = lum_board_lookup(info.deviceID);
  if (board == nullptr) return 1;
  char text[256];
  lum_plugin* plugin = lum_plugin_load(lum_plugin_dir(), board->plugin, text, sizeof text);
  if (plugin == nullptr) return std::fprintf(stderr, "%s\n", text), 1;
  lum_entry_fn entry = lum_plugin_entry(plugin);
  PTR_T handle = 0;
  INT32S rc = lum_device_open(entry, "/dev/lumdaq3", &handle);
  // No valid reading is this low, so a call that reports success without storing a sample fails
  // the -20 V check at the end.
  FP32 volts = -100.0f;
  PT_AIVoltageIn read{0, 0, 0, &volts};
  // After a failed open the read is skipped and rc keeps the open error.
  if (rc == ERR_NONE) rc = lum_call(entry, LUM_FID_AIVoltageIn, handle, &read);
  // Counted before the close, whose own requests must not satisfy the check.
  const size_t seen = lumsim::requests().size();
  lum_device_close(entry, &handle);
  lum_plugin_unload(plugin);
  std::printf("%s: rc %d, %.4f V, %zu requests\n", board->name, static_cast<int>(rc), static_cast<double>(volts), seen);
  return rc == ERR_NONE && seen > 0 && volts > -20.0f ? 0 : 1;
}

/* An out-of-tree host in C, built with pkg-config against an installed tree: opens the
 * simulated board behind /dev/lumdaq0, reads channel 0 and asks for a channel it does not have. */
#include <stdio.h>
#include <string.h>

#include <lumdaq/host.h>

int main(void) {
  const char* node = "/dev/lumdaq0";
  lum_devinfo info;
  if (lum_probe_device(node, &info) != 0) return fprintf(stderr, "probe failed\n"), 1;
  const lum_board_type* board = lum_board_lookup(info.deviceID);
  if (board == NULL) return fprintf(stderr, "no plug-in for type %u\n", (unsigned)info.deviceID), 1;
  char error[256];
  lum_plugin* plugin = lum_plugin_load(lum_plugin_dir(), board->plugin, error, sizeof error);
  if (plugin == NULL) return fprintf(stderr, "%s\n", error), 1;
  lum_entry_fn entry = lum_plugin_entry(plugin);

  PTR_T handle = 0;
  INT32S rc = lum_device_open(entry, node, &handle);
  if (rc != ERR_NONE) return fprintf(stderr, "open: %d\n", (int)rc), 1;
  FP32 volts = -100.0f;
  PT_AIVoltageIn read = {0, 0, 0, &volts};
  rc = lum_call(entry, LUM_FID_AIVoltageIn, handle, &read);
  char text[LUM_ERROR_TEXT_SIZE];
  PT_AIVoltageIn bad = {99, 0, 0, &volts};
  INT32S bad_rc = lum_call(entry, LUM_FID_AIVoltageIn, handle, &bad);
  DRV_GetErrorMessage(bad_rc, text);
  INT32S close_rc = lum_device_close(entry, &handle);
  printf("plugin %s\nchannel 0: rc %d, %.4f V\nchannel 99: rc %d, %s\nclose: rc %d\n", lum_plugin_path(plugin),
         (int)rc, (double)volts, (int)bad_rc, text, (int)close_rc);
  lum_plugin_unload(plugin);
  return rc == ERR_NONE && bad_rc == ERR_INVALID_CHANNEL && close_rc == ERR_NONE && volts > -20.0f ? 0 : 1;
}

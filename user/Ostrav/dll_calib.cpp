/*
 * Ostrav calibration utility (FID 146). The firmware measures and stores its own zero and full
 * scale corrections; the utility only says which range to calibrate, when to keep the result,
 * and measures the cold-junction correction of a thermocouple held at its standard temperature.
 * Menus are tables of lines; the result of the last choice stays under the menu until the next
 * key. Exit ('5') ends the process from the main menu; Back leaves every submenu.
 */
#include <stdio.h>

#include "Ostrav.h"
#include "console.h"

namespace lum::ostrav {
namespace {

constexpr const char* kMainTitle = "Lumetric: Ostrav Calibration Utility\n";
constexpr const char* kMainLines[] = {
    "You need to calibrate only one channel (AI0).\n",
    "The other channels of Ostrav will be calibrated automatically.\n",
    ("NOTE: Please make sure that the JP1 on Ostrav is set to voltage input mode before you start voltage input "
     "calibrating.\n"),
    "Please select your operation:\n",
    "1) A/D zero range calibration\n",
    "2) A/D full range calibration\n",
    "3) Save A/D Calibration\n",
    "4) CJC ERROR Temperature Calibration\n",
    "5) Exit\n",
};

constexpr const char* kRangeTitle = "Lumetric: Ostrav A/D Calibrating\n";
constexpr const char* kRangeLines[] = {
    "You need to calibrate only one channel (AI0).\n",
    "The other channels of Ostrav will be calibrated automatically.\n",
    "NOTE: Please make sure that the JP1 on Ostrav is set to voltage.\n",
    "input mode before you start voltage input calibrating.\n",
    "Please select your operation:\n",
    "1) 0-0.015V\n", "2) 0-0.050V\n", "3) 0-0.100V\n", "4) 0-0.500V\n",
    "5) 0-1.0V\n",   "6) 0-2.5V\n",   "7) 0-20mA\n",   "8) 4-20mA\n",
    "9) Back \n",
};
constexpr INT16U kRangeGains[] = {0x08, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x8000, 0x8001};

constexpr const char* kCjcTitle = "Lumetric: Ostrav CJC ERROR Temperature Calibration\n";
constexpr const char* kChannelLines[] = {
    "Please input the channel:\n", "0) channel 0\n", "1) channel 1\n", "2) channel 2\n", "3) channel 3\n",
    "4) channel 4\n", "5) channel 5\n", "6) channel 6\n", "7) channel 7\n", "8) Back \n",
};
constexpr const char* kTypeLines[] = {
    "Please input the thermocouple type :\n", "0) J\n", "1) K\n", "2) S\n", "3) T\n",
    "4) B\n", "5) R\n", "6) E\n", "7) Back\n",
};

struct Screen {
  const char* title;
  const char* const* lines;
  INT16U nlines;
};
template <size_t N>
constexpr Screen screen(const char* title, const char* const (&lines)[N]) {
  return {title, lines, static_cast<INT16U>(N)};
}
constexpr Screen kMain = screen(kMainTitle, kMainLines);
constexpr Screen kRange = screen(kRangeTitle, kRangeLines);
constexpr Screen kChannels = screen(kCjcTitle, kChannelLines);
constexpr Screen kTypes = screen(kCjcTitle, kTypeLines);

/* What the last choice printed, shown under the menu until the next key. */
struct Notice {
  char text[96];
};

/* draws a menu with the notice under it; waits for one key */
INT32S ask(const Screen& s, const Notice& notice) {
  lum_header(s.title, 0);
  for (INT16U i = 0; i < s.nlines; ++i) lum_puts(s.lines[i]);
  lum_puts(notice.text);
  lum_emit(top_clrtobot);
  fflush(stdout);
  return lum_wait_key();
}

void say(Notice* n, const char* text) { snprintf(n->text, sizeof n->text, "%s", text); }

/* '1'..'8' calibrate the range of that line at AI0, '9' goes back */
VOID RangeMenu(DEVICE_DATA* dev) {
  Notice notice{};
  clrscr();
  for (;;) {
    const INT32S key = ask(kRange, notice);
    if (key == '9') return;
    if (key < '1' || key > '8') continue;
    dev->calib_gain = kRangeGains[key - '1'];
    const bool zero = dev->calib_type == 0;
    const INT32S rc = zero ? CAI_ZeroCalibration(dev, dev->calib_gain) : CAI_FullCalibration(dev, dev->calib_gain);
    (zero ? dev->zerostate : dev->fullstate) = rc == 0 ? 1 : 0;
    if (rc == 0)
      say(&notice, zero ? "Zero Calibration success!\n" : "Full Calibration success!\n");
    else
      say(&notice, zero ? "Zero Calibration failed!Check your setup and retry!\n"
                        : "Full Calibration failed!Check your setup and retry!\n");
    clrscr();
  }
}

/* the verdict of '3' */
const char* SaveCalibration(DEVICE_DATA* dev) {
  if (dev->zerostate == 1 && dev->fullstate == 1)
    return Complete_Calibration(dev) == 0 ? "AI Calibration success!\n"
                                          : "AI Calibration failed!Check your setup and retry!\n";
  if (dev->zerostate == 1) return "Please check your Full Calibration!\n";
  if (dev->fullstate == 1) return "Please check your Zero Calibration!\n";
  return "Please check your All Calibration!\n";
}

/* the type menu of one input: false when a measurement failed (back to the main menu) */
bool TypeMenu(DEVICE_DATA* dev) {
  Notice notice{};
  clrscr();
  for (;;) {
    const INT32S key = ask(kTypes, notice);
    if (key == '7') return true;
    if (key < '0' || key > '6') continue;
    dev->CJCcalib_type = static_cast<INT16U>(key - '0');
    if (MeasureCJCError(dev, dev->CJCcalib_type, dev->CJCcalib_chan, &dev->CJCError) != 0) return false;
    snprintf(notice.text, sizeof notice.text, "CJC Error is %f\nCJC Error Calibration success!\n",
             static_cast<double>(dev->CJCError));
    clrscr();
  }
}

VOID CjcMenu(DEVICE_DATA* dev) {
  const Notice none{};
  clrscr();
  for (;;) {
    const INT32S key = ask(kChannels, none);
    if (key == '8') return;
    if (key < '0' || key > '7') continue;
    dev->CJCcalib_chan = static_cast<INT16U>(key - '0');
    if (!TypeMenu(dev)) return;
    clrscr();
  }
}

}  // namespace

extern "C" DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T handle) {
  if (handle == 0) return ERR_INVALID_HANDLE;
  DEVICE_DATA* dev = device_of(handle);
  const INT32S rc = lum_console_begin(&lum_profile.console);
  if (rc != ERR_NONE) return rc;
  Notice notice{};
  for (;;) {
    const INT32S key = ask(kMain, notice);
    notice = Notice{};
    switch (key) {
      case '1':
      case '2':
        dev->calib_type = key == '1' ? 0 : 1;
        RangeMenu(dev);
        break;
      case '3': say(&notice, SaveCalibration(dev)); break;
      case '4': CjcMenu(dev); break;
      case '5': lum_console_exit();
      default: continue;
    }
    clrscr();
  }
}

}  // namespace lum::ostrav

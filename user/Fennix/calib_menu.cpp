/* The calibration utility's entry and top menu (FID 146). */
#include "calib.h"

namespace lum::fennix {

INT32S g_cal_fd = -1;
pthread_mutex_t cal_mutex = PTHREAD_MUTEX_INITIALIZER;

namespace {

constexpr const char* kMenuItems[] = {"Please select your operation:\n", "1) Start Calibration\t", "2) Exit\n"};

INT32S RunProcedure(PTR_T handle, CalProcedure p) {
  switch (p) {
    case CalProcedure::Potentiometers: return DA_DeviceCalibrate_Fennix(handle);
    case CalProcedure::Automatic: return DA_DeviceCalibrate_Hestrel(handle);
    case CalProcedure::Manual: return DA_DeviceCalibrate_Ivaro(handle);
    case CalProcedure::None: break;
  }
  return ERR_BOARD_NOT_SUPPORTED;
}

}  // namespace

}  // namespace lum::fennix

using namespace lum;
using namespace lum::fennix;

extern "C" {

/* 0 while a Hestrel run is in progress, 1 once it has ended; whoever sets it stops a run */
DLL_EXPORT unsigned char DASTOPFlag = 0;

DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T handle) {
  DEVICE_DATA* dev = device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  g_cal_fd = fd_of(dev);
  if (INT32S rc = lum_console_terminfo()) return rc;
  /* a board without a procedure is refused before the terminal is touched */
  const Variant* v = FindVariant(dev->device_id);
  if (v == nullptr || v->cal == CalProcedure::None) return ERR_BOARD_NOT_SUPPORTED;
  if (INT32S rc = lum_console_begin(&lum_profile.console)) return rc;

  char title[64];
  std::snprintf(title, sizeof title, "%s\n", v->cal_title);
  const LumMenu menu{title, 4, 30, kMenuItems, 3};
  for (;;) {
    lum_menu_draw(&menu);
    switch (PollKey()) {
      case '1':
        RunProcedure(handle, v->cal);
        clrscr();
        break;
      case '2': lum_console_exit();
      default: break;
    }
  }
}

}  // extern "C"

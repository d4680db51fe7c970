/* The calibration utility (FID 146). */
#include "ULorvek.h"

extern "C" DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T phandle) {
  if (phandle == 0) return ERR_INVALID_HANDLE;
  return ERR_FUNCTION_NOT_SUPPORTED;
}

/* Calibration utility (FID 146). */
#include "UEskran.h"

namespace lum::eskran {
INT32S AD_DeviceCalibrate(DEVICE_DATA*) { return ERR_NONE; }
INT32S DA_DeviceCalibrate(DEVICE_DATA*) { return ERR_NONE; }
}  // namespace lum::eskran

extern "C" DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T handle) {
  (void)handle;
  return ERR_FUNCTION_NOT_SUPPORTED;
}

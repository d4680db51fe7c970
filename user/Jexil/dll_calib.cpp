/* Calibration utility of drv_jexil (FID 146). */
#include "jexil_variant.h"

namespace lum::taviro {

/* the automatic calibration is not part of this build yet */
DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T phandle) {
  (void)phandle;
  return ERR_FUNCTION_NOT_SUPPORTED;
}

}  // namespace lum::taviro

/* Device open and close through the frame. */
#include "taviro_core.h"

namespace lum::taviro {

DLL_EXPORT INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle) {
  return lum_device_open(&lum_profile, filename, phandle, sizeof(DEVICE_DATA));
}

DLL_EXPORT INT32S DLL_DeviceClose(PTR_T* phandle) { return lum_device_close(phandle); }

}  // namespace lum::taviro

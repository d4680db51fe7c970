/* Digital I/O ports (rows in frame_profile.cpp). */
#include "fennix_core.h"

using namespace lum;

extern "C" {

// The three port calls add only lum_profile, which carries this board's port rows. Handle, port
// range and buffer are passed on unchecked, and the frame's result is returned as it is.
DLL_EXPORT INT32S DLL_DioReadDIPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_di(&lum_profile, handle, portstart, portcount, buffer);
}

DLL_EXPORT INT32S DLL_DioWriteDOPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_write_do(&lum_profile, handle, portstart, portcount, buffer);
}

DLL_EXPORT INT32S DLL_DioReadDOPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_do(&lum_profile, handle, portstart, portcount, buffer);
}

}  // extern "C"

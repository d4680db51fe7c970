/* Digital I/O ports (rows in frame_profile.cpp). */
#include "taviro_core.h"

namespace lum::taviro {

// Forwards digital port reads, writes and output read-back to the frame together with this board's
// lum_profile. Handle, port range and buffer are passed on as given, and the frame's result code
// is returned unchanged.
DLL_EXPORT INT32S DLL_DioReadDIPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_di(&lum_profile, phandle, portstart, portcount, buffer);
}

DLL_EXPORT INT32S DLL_DioWriteDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_write_do(&lum_profile, phandle, portstart, portcount, buffer);
}

DLL_EXPORT INT32S DLL_DioReadDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_do(&lum_profile, phandle, portstart, portcount, buffer);
}

}  // namespace lum::taviro

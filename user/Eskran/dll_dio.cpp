/* Digital I/O ports and events: the frame's operations with this plug-in's rows (frame_profile.cpp). */
#include "UEskran.h"

namespace lum::eskran {

// Hands the call to the shared frame with this plug-in's lum_profile, whose kDio row supplies the
// port registers and error codes. The raw handle is passed on, so nothing is checked at this
// level.
extern "C" DLL_EXPORT INT32S DLL_DioReadDIPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_di(&lum_profile, handle, portstart, portcount, buffer);
}

extern "C" DLL_EXPORT INT32S DLL_DioWriteDOPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_write_do(&lum_profile, handle, portstart, portcount, buffer);
}

// Returns what was last written, from do_last_status, as the kDio row sets up.
extern "C" DLL_EXPORT INT32S DLL_DioReadDOPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_do(&lum_profile, handle, portstart, portcount, buffer);
}

// Event calls take only the policy lum_profile.event points to, not the whole profile as the port
// calls do.
extern "C" DLL_EXPORT INT32S DLL_EnableEvent(PTR_T handle, PT_EnableEvent* lpEnableEvent) {
  return lum_enable_event(lum_profile.event, handle, lpEnableEvent);
}

extern "C" DLL_EXPORT INT32S DLL_CheckEvent(PTR_T handle, PT_CheckEvent* lpCheckEvent) {
  return lum_check_event(lum_profile.event, handle, lpCheckEvent);
}

extern "C" DLL_EXPORT INT32S DLL_ClearFlag(PTR_T handle, INT32U ID) { return lum_clear_flag(lum_profile.event, handle, ID); }

}  // namespace lum::eskran

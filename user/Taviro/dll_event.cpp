/* Event operations (policy in taviro_events.cpp). */
#include "taviro_core.h"

namespace lum::taviro {

// Forwards event calls to the frame with the policy held in lum_profile.event. Arguments are
// passed on as given and the frame's result code is returned unchanged.
DLL_EXPORT INT32S DLL_EnableEvent(PTR_T phandle, PT_EnableEvent* lpEnableEvent) {
  return lum_enable_event(lum_profile.event, phandle, lpEnableEvent);
}

DLL_EXPORT INT32S DLL_CheckEvent(PTR_T phandle, PT_CheckEvent* lpCheckEvent) {
  return lum_check_event(lum_profile.event, phandle, lpCheckEvent);
}

DLL_EXPORT INT32S DLL_ClearFlag(PTR_T phandle, INT32U ID) { return lum_clear_flag(lum_profile.event, phandle, ID); }

}  // namespace lum::taviro

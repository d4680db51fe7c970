/* Events: any type is passed to the kernel driver; a check asks at once, without waiting. */
#include "Ostrav.h"

namespace lum::ostrav {

extern "C" DLL_EXPORT INT32S DLL_EnableEvent(PTR_T phandle, PT_EnableEvent* lpEnableEvent) {
  return lum_enable_event(lum_profile.event, phandle, lpEnableEvent);
}

extern "C" DLL_EXPORT INT32S DLL_CheckEvent(PTR_T phandle, PT_CheckEvent* lpCheckEvent) {
  return lum_check_event(lum_profile.event, phandle, lpCheckEvent);
}

}  // namespace lum::ostrav

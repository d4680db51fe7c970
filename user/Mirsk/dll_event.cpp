/* Events: any type is passed to the kernel driver; the policy is the plug-in's (its dialect). */
#include "Mirsk.h"

namespace lum::usbdaq {

LumEventPolicy usb_event_policy(const char* fail_fmt) {
  LumEventPolicy p{};
  p.enable = {.types = LUM_TYPES_ANY, .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_ENABLE_EVENT_FAILED,
              .fail_nonzero = 0, .fail_fmt = fail_fmt};
  p.check = {.types = LUM_TYPES_ANY, .fail_kind = LUM_EVT_FAIL_IOCTL_RET, .fail = 0, .fail_nonzero = 0,
             .fail_fmt = fail_fmt};
  p.clear = {.types = LUM_TYPES_ANY, .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_DRIVER_IO, .fail_nonzero = 0,
             .fail_fmt = fail_fmt};
  p.wait_map = LUM_WAIT_MAP_ALL_100; /* any failed wait is an interrupted one */
  return p;
}

extern "C" DLL_EXPORT INT32S DLL_EnableEvent(PTR_T phandle, PT_EnableEvent* lpEnableEvent) {
  return lum_enable_event(lum_profile.event, phandle, lpEnableEvent);
}

extern "C" DLL_EXPORT INT32S DLL_CheckEvent(PTR_T phandle, PT_CheckEvent* lpCheckEvent) {
  return lum_check_event(lum_profile.event, phandle, lpCheckEvent);
}

extern "C" DLL_EXPORT INT32S DLL_ClearFlag(PTR_T phandle, INT32U ID) { return lum_clear_flag(lum_profile.event, phandle, ID); }

}  // namespace lum::usbdaq

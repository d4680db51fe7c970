/* Raw register access for the host (FIDs 26 to 29) and events (77, 78, 118) through the frame,
 * with this plug-in's rows. */
#include "ULorvek.h"

using namespace lum;
using namespace lum::lorvek;

extern "C" {

// The four port operations hand over the whole lum_profile, while the event operations further
// down pass only its event row.
DLL_EXPORT INT32S DLL_WritePortByte(PTR_T phandle, PT_WritePortByte* lpWritePortByte) {
  return lum_write_port_byte(&lum_profile, phandle, lpWritePortByte);
}

DLL_EXPORT INT32S DLL_WritePortWord(PTR_T phandle, PT_WritePortWord* lpWritePortWord) {
  return lum_write_port_word(&lum_profile, phandle, lpWritePortWord);
}

DLL_EXPORT INT32S DLL_ReadPortByte(PTR_T phandle, PT_ReadPortByte* lpReadPortByte) {
  return lum_read_port_byte(&lum_profile, phandle, lpReadPortByte);
}

DLL_EXPORT INT32S DLL_ReadPortWord(PTR_T phandle, PT_ReadPortWord* lpReadPortWord) {
  return lum_read_port_word(&lum_profile, phandle, lpReadPortWord);
}

// The row behind lum_profile.event is kEvents, which accepts any event type and answers a failed
// enable or check with the request's own value.
DLL_EXPORT INT32S DLL_EnableEvent(PTR_T phandle, PT_EnableEvent* lpEnableEvent) {
  return lum_enable_event(lum_profile.event, phandle, lpEnableEvent);
}

DLL_EXPORT INT32S DLL_CheckEvent(PTR_T phandle, PT_CheckEvent* lpCheckEvent) {
  return lum_check_event(lum_profile.event, phandle, lpCheckEvent);
}

// ID arrives by value, not in a record. A failed clear answers the fixed ERR_DRIVER_IO.
DLL_EXPORT INT32S DLL_ClearFlag(PTR_T phandle, INT32U ID) { return lum_clear_flag(lum_profile.event, phandle, ID); }

}  // extern "C"

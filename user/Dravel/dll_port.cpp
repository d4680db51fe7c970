/* Raw register access for the host (FIDs 26 to 29), digital ports (134 to 136) and events
 * (77, 78, 118) through the frame, with this plug-in's rows. */
#include "UDravel.h"

using namespace lum;
using namespace lum::dravel;

extern "C" {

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

DLL_EXPORT INT32S DLL_DioReadDIPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_di(&lum_profile, phandle, portstart, portcount, buffer);
}

DLL_EXPORT INT32S DLL_DioWriteDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_write_do(&lum_profile, phandle, portstart, portcount, buffer);
}

DLL_EXPORT INT32S DLL_DioReadDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_do(&lum_profile, phandle, portstart, portcount, buffer);
}

DLL_EXPORT INT32S DLL_EnableEvent(PTR_T phandle, PT_EnableEvent* lpEnableEvent) {
  return lum_enable_event(lum_profile.event, phandle, lpEnableEvent);
}

/* The end of an acquisition stops it here, from whichever thread waits for events, unless the
 * caller has stopped it already. */
DLL_EXPORT INT32S DLL_CheckEvent(PTR_T phandle, PT_CheckEvent* lpCheckEvent) {
  INT32S rc = lum_check_event(lum_profile.event, phandle, lpCheckEvent);
  if (rc != ERR_NONE || lpCheckEvent->EventType != EVT_AI_TERMINATED) return rc;
  DEVICE_DATA* dev = Dev(phandle);
  if (__atomic_load_n(&dev->fai_stopped, __ATOMIC_ACQUIRE) == 0) (void)DLL_FAIStop(phandle);
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_ClearFlag(PTR_T phandle, INT32U ID) { return lum_clear_flag(lum_profile.event, phandle, ID); }

}  // extern "C"

// Raw ports, digital I/O and events: the frame's operations with drv_pendrak's profile, plus the
// event wait's two board rules (no timed wait once a DMA start ran; the stop at the end).
#include "dll_ops.h"

namespace lum::pendrak {

extern "C" DLL_EXPORT INT32S DLL_WritePortByte(PTR_T phandle, PT_WritePortByte* p) {
  return lum_write_port_byte(&lum_profile, phandle, p);
}
extern "C" DLL_EXPORT INT32S DLL_WritePortWord(PTR_T phandle, PT_WritePortWord* p) {
  return lum_write_port_word(&lum_profile, phandle, p);
}
extern "C" DLL_EXPORT INT32S DLL_ReadPortByte(PTR_T phandle, PT_ReadPortByte* p) {
  return lum_read_port_byte(&lum_profile, phandle, p);
}
extern "C" DLL_EXPORT INT32S DLL_ReadPortWord(PTR_T phandle, PT_ReadPortWord* p) {
  return lum_read_port_word(&lum_profile, phandle, p);
}

extern "C" DLL_EXPORT INT32S DLL_DioReadDIPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_di(&lum_profile, phandle, portstart, portcount, buffer);
}
extern "C" DLL_EXPORT INT32S DLL_DioWriteDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_write_do(&lum_profile, phandle, portstart, portcount, buffer);
}
extern "C" DLL_EXPORT INT32S DLL_DioReadDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_do(&lum_profile, phandle, portstart, portcount, buffer);
}

extern "C" DLL_EXPORT INT32S DLL_EnableEvent(PTR_T phandle, PT_EnableEvent* p) {
  return lum_enable_event(lum_profile.event, phandle, p);
}

extern "C" DLL_EXPORT INT32S DLL_CheckEvent(PTR_T phandle, PT_CheckEvent* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  // the DMA acquisition's kernel side cannot be waited on with a time-out
  if (d->dmaflag && p->Milliseconds != 0) return ERR_INVALID_PARAM;
  const INT32S rc = lum_check_event(lum_profile.event, phandle, p);
  if (rc == ERR_NONE && p->EventType == EVT_AI_TERMINATED && d->cyclic != 1) (void)DLL_FAIStop(phandle);
  return rc;
}

}  // namespace lum::pendrak

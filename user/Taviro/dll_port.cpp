/* Raw register access for the host (FIDs 26 to 29). */
#include "taviro_core.h"

namespace lum::taviro {

// Forwards each raw port read or write to the lum_ routine of the same direction and width, adding
// the plug-in's lum_profile; handle and record go through unchecked and the routine's result comes
// back unchanged.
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

}  // namespace lum::taviro

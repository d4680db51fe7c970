/* Raw register access for the host (FIDs 26 to 29), bounded by the board's I/O window. */
#include "fennix_core.h"

using namespace lum;

extern "C" {

DLL_EXPORT INT32S DLL_WritePortByte(PTR_T handle, PT_WritePortByte* lpWritePortByte) {
  return lum_write_port_byte(&lum_profile, handle, lpWritePortByte);
}

DLL_EXPORT INT32S DLL_WritePortWord(PTR_T handle, PT_WritePortWord* lpWritePortWord) {
  return lum_write_port_word(&lum_profile, handle, lpWritePortWord);
}

DLL_EXPORT INT32S DLL_ReadPortByte(PTR_T handle, PT_ReadPortByte* lpReadPortByte) {
  return lum_read_port_byte(&lum_profile, handle, lpReadPortByte);
}

DLL_EXPORT INT32S DLL_ReadPortWord(PTR_T handle, PT_ReadPortWord* lpReadPortWord) {
  return lum_read_port_word(&lum_profile, handle, lpReadPortWord);
}

}  // extern "C"

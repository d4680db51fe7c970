/* Open and close through the frame; register reads whose failure a read-modify-write must see. */
#include <cstring>
#include <sys/ioctl.h>
#include "gorvath_ops.h"

namespace lum::gorvath {

namespace {
/* one port read request; false when the kernel refuses it */
bool ReadPort(INT32S fd, INT16U reg, INT32U width, INT32U* value) {
  // Zeroed because a one-byte read fills only scratch[0]: the result is built from two bytes
  // either way, so scratch[1] must be 0 then. For a word, bytes 0x34, 0x12 give 0x1234. A width
  // above 2 would lose its upper bytes.
  INT8U scratch[4] = {0, 0, 0, 0};
  PT_PortOperation op;
  // Fields not set below reach the kernel as zero instead of stack contents.
  std::memset(&op, 0, sizeof op);
  op.PortType = INT32S(width);
  op.PortNumber = reg;
  op.DataBuffer = scratch;
  op.DataLength = width;
  // Returns before *value is written, so a refusal can't pass for a register that reads 0.
  if (ioctl(fd, LUM_IOC_PORT_READ, &op) < 0) return false;
  *value = INT32U(scratch[0]) | INT32U(scratch[1]) << 8;
  return true;
}
}  // namespace

// On false *reg* contents are unknown and *value keeps what the caller put there. CalLine and
// DLL_FAODmaExStart stop at that point, since writing back a made-up word would change bits they
// mean to preserve.
bool ReadWord(INT32S fd, INT16U reg, INT16U* value) {
  INT32U v = 0;
  if (!ReadPort(fd, reg, 2, &v)) return false;
  *value = INT16U(v);
  return true;
}

// ModifyByte depends on the false return to skip its write and answer ERR_DRIVER_IO.
bool ReadByte(INT32S fd, INT16U reg, INT8U* value) {
  INT32U v = 0;
  if (!ReadPort(fd, reg, 1, &v)) return false;
  *value = INT8U(v);
  return true;
}

extern "C" DLL_EXPORT INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle) {
  // The size covers the whole DEVICE_DATA, including the event counts and stream fields the
  // counter and waveform calls keep between calls.
  return lum_device_open(&lum_profile, filename, phandle, sizeof(DEVICE_DATA));
}

extern "C" DLL_EXPORT INT32S DLL_DeviceClose(PTR_T* phandle) { return lum_device_close(phandle); }

/* raw register access for the host (FIDs 26 to 29) */
extern "C" DLL_EXPORT INT32S DLL_WritePortByte(PTR_T phandle, PT_WritePortByte* lpWritePortByte) {
  return lum_write_port_byte(&lum_profile, phandle, lpWritePortByte);
}
extern "C" DLL_EXPORT INT32S DLL_WritePortWord(PTR_T phandle, PT_WritePortWord* lpWritePortWord) {
  return lum_write_port_word(&lum_profile, phandle, lpWritePortWord);
}
extern "C" DLL_EXPORT INT32S DLL_ReadPortByte(PTR_T phandle, PT_ReadPortByte* lpReadPortByte) {
  return lum_read_port_byte(&lum_profile, phandle, lpReadPortByte);
}
extern "C" DLL_EXPORT INT32S DLL_ReadPortWord(PTR_T phandle, PT_ReadPortWord* lpReadPortWord) {
  return lum_read_port_word(&lum_profile, phandle, lpReadPortWord);
}

/* digital ports (row in frame_profile.cpp) */
extern "C" DLL_EXPORT INT32S DLL_DioReadDIPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_di(&lum_profile, phandle, portstart, portcount, buffer);
}
extern "C" DLL_EXPORT INT32S DLL_DioWriteDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_write_do(&lum_profile, phandle, portstart, portcount, buffer);
}
extern "C" DLL_EXPORT INT32S DLL_DioReadDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_do(&lum_profile, phandle, portstart, portcount, buffer);
}

/* events of the output family (policy in frame_profile.cpp) */
extern "C" DLL_EXPORT INT32S DLL_EnableEvent(PTR_T phandle, PT_EnableEvent* lpEnableEvent) {
  return lum_enable_event(lum_profile.event, phandle, lpEnableEvent);
}
extern "C" DLL_EXPORT INT32S DLL_CheckEvent(PTR_T phandle, PT_CheckEvent* lpCheckEvent) {
  return lum_check_event(lum_profile.event, phandle, lpCheckEvent);
}
extern "C" DLL_EXPORT INT32S DLL_ClearFlag(PTR_T phandle, INT32U ID) {
  // DLL_FAOLoad clears the flag of the half it refilled by its own ioctl, so a refill needs no
  // extra call here.
  return lum_clear_flag(lum_profile.event, phandle, ID);
}

}  // namespace lum::gorvath

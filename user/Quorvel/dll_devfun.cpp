// Open and close (close ends the measurement threads before the record goes), raw ports,
// events, digital I/O and properties, through the frame.
#include "quorvel_ops.h"

namespace lum::quorvel {

// Exports the device's general calls as thin wrappers that pass lum_profile, or its event part, to
// the shared lum_ functions. Only open, close and the property calls add work of their own.
// Opening sets up the mutex guarding the frequency outputs once the record exists, and closing
// ends the measurement threads before that mutex and the record go.
extern "C" DLL_EXPORT INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle) {
  const INT32S rc = lum_device_open(&lum_profile, filename, phandle, sizeof(DEVICE_DATA));
  if (rc == ERR_NONE) pthread_mutex_init(&Device(*phandle)->out_mu, nullptr);
  return rc;
}

extern "C" DLL_EXPORT INT32S DLL_DeviceClose(PTR_T* phandle) {
  // A null pointer or zero handle skips the cleanup and is left to lum_device_close to judge.
  if (phandle != nullptr && *phandle != 0) {
    DEVICE_DATA* dev = Device(*phandle);
    // No thread may outlive the record: end them all (the registers stay as they are).
    for (unsigned c = 0; c < kCounters; c += 2) {
      // Thread slots belong to the even counter of each pair, which is why the loop steps by two.
      const INT32S rc = StopPairThreads(dev, c);
      // Gives up with the device still open and the mutex intact, because a thread that could not
      // be ended may still use both.
      if (rc != ERR_NONE) return rc;
    }
    // Only after every thread is joined, since they lock this mutex when they change an output.
    pthread_mutex_destroy(&dev->out_mu);
  }
  return lum_device_close(phandle);
}

extern "C" DLL_EXPORT INT32S DLL_WritePortByte(PTR_T handle, PT_WritePortByte* lpWritePortByte) {
  return lum_write_port_byte(&lum_profile, handle, lpWritePortByte);
}
extern "C" DLL_EXPORT INT32S DLL_WritePortWord(PTR_T handle, PT_WritePortWord* lpWritePortWord) {
  return lum_write_port_word(&lum_profile, handle, lpWritePortWord);
}
extern "C" DLL_EXPORT INT32S DLL_ReadPortByte(PTR_T handle, PT_ReadPortByte* lpReadPortByte) {
  return lum_read_port_byte(&lum_profile, handle, lpReadPortByte);
}
extern "C" DLL_EXPORT INT32S DLL_ReadPortWord(PTR_T handle, PT_ReadPortWord* lpReadPortWord) {
  return lum_read_port_word(&lum_profile, handle, lpReadPortWord);
}

extern "C" DLL_EXPORT INT32S DLL_EnableEvent(PTR_T handle, PT_EnableEvent* lpEnableEvent) {
  return lum_enable_event(lum_profile.event, handle, lpEnableEvent);
}
extern "C" DLL_EXPORT INT32S DLL_CheckEvent(PTR_T handle, PT_CheckEvent* lpCheckEvent) {
  return lum_check_event(lum_profile.event, handle, lpCheckEvent);
}

extern "C" DLL_EXPORT INT32S DLL_DioReadDIPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_di(&lum_profile, handle, portstart, portcount, buffer);
}
extern "C" DLL_EXPORT INT32S DLL_DioWriteDOPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_write_do(&lum_profile, handle, portstart, portcount, buffer);
}
extern "C" DLL_EXPORT INT32S DLL_DioReadDOPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_do(&lum_profile, handle, portstart, portcount, buffer);
}

namespace {

// Eight channels in one port; inputs and outputs report the same numbers.
constexpr INT32U kDioChannels = 8, kDioPorts = 1;

// Every property is returned as a 4-byte value, with the caller's buffer and Length handed to
// SetUserBuf.
INT32S Out32(const PT_DeviceGetParam* p, INT32U value) { return SetUserBuf(p->pData, p->Length, 4, &value); }

}  // namespace

extern "C" DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T handle, PT_DeviceGetParam* lpDeviceGetParam) {
  const DEVICE_DATA* dev = Device(handle);
  const PT_DeviceGetParam* p = lpDeviceGetParam;
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  // Only Length is checked here; pData goes on to SetUserBuf as it is.
  if (p == nullptr || p->Length == nullptr) return ERR_INVALID_PARAM;
  switch (p->nID) {
    case PROP_BOARD_ID: return Out32(p, dev->devinfo.switchID);
    case PROP_IO_BASE: return Out32(p, dev->devinfo.iobase);
    case PROP_IRQ: return Out32(p, dev->devinfo.irq);
    case PROP_DI_CHAN_COUNT:
    case PROP_DO_CHAN_COUNT: return Out32(p, kDioChannels);
    case PROP_DI_PORT_COUNT:
    case PROP_DO_PORT_COUNT: return Out32(p, kDioPorts);
    default: return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

extern "C" DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T handle, PT_DeviceSetParam* lpDeviceSetParam) {
  const PT_DeviceSetParam* p = lpDeviceSetParam;
  if (Device(handle) == nullptr) return ERR_INVALID_HANDLE;
  if (p == nullptr) return ERR_INVALID_PARAM;
  if (p->pData == nullptr) return ERR_NULL_POINTER;
  // No property can be set, so even a well-formed request ends here; the checks above only decide
  // which error a bad call gets.
  return ERR_PROPERTY_NOT_SUPPORTED;
}

}  // namespace lum::quorvel

/* Device properties: the board number from the kernel, burn-out and disconnect settings, port
 * counts, the firmware text and the user words of the module's memory. */
#include <string.h>
#include <sys/ioctl.h>

#include "Ostrav.h"

namespace lum::ostrav {

// One user byte is kept per memory word, so the 32 bytes occupy word addresses 768 to 799.
constexpr INT16U kUserWordsFirst = 768, kUserWords = 32;
// Eight inputs of four bytes give 32, the same size as the user bytes; DLL_DeviceSetProperty
// relies on this when it checks both lengths against this one constant.
constexpr INT32U kSettingsSize = kInputs * sizeof(INT32U);

// Handles its own size query and short buffer because the text goes straight into the caller's
// memory instead of through the union in DLL_DeviceGetProperty. The caller has already checked
// that length is not null.
static INT32S firmware_version(DEVICE_DATA* dev, VOID* data, INT32U* length) {
  if (data == nullptr) { /* a size query: nothing is asked of the module */
    *length = kUsbVersionLength;
    return ERR_NONE;
  }
  if (*length < kUsbVersionLength) {
    *length = kUsbVersionLength;
    return ERR_INVALID_PARAM;
  }
  SemaHold lock(dev->usb.semid);
  if (!lock.held()) return ERR_INVALID_HANDLE;
  const INT32S rc = USBCtrlIn(&dev->usb, usbreq::kVersion.group, usbreq::kVersion.command, 0,
                              static_cast<INT8U*>(data), kUsbVersionLength);
  if (rc != ERR_NONE) return rc;
  *length = kUsbVersionLength;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T handle, PT_DeviceGetParam* lpDeviceGetParam) {
  if (handle == 0) return ERR_INVALID_HANDLE;
  if (lpDeviceGetParam == nullptr || lpDeviceGetParam->Length == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(handle);
  const PT_DeviceGetParam& p = *lpDeviceGetParam;
  // Both views start at the same address, so the single copy at the end serves settings, counts
  // and user bytes alike.
  union {
    INT32U words[kInputs];
    INT8U bytes[kUserWords];
  } value;
  memset(&value, 0, sizeof value);
  INT32U size = 4;
  switch (p.nID) {
    // Leaves the function at once, so the size query and length checks after the switch do not
    // apply to this property.
    case PROP_BOARD_ID:
      /* the kernel fills the caller's buffer itself */
      return ioctl(static_cast<int>(dev->fd), LUM_IOC_GET_PARAM, lpDeviceGetParam) != 0 ? ERR_USB_TRANSFER : ERR_NONE;
    case PROP_BURNOUT_DETECT:
    case PROP_DISCONNECT_ACTION: {
      // The answer lands in the handle's own copy first. DLL_TCMuxRead takes its burn-out choice
      // from that copy, so reading the property also refreshes what later temperature readings do;
      // a failed request leaves the copy as it was.
      INT32U* cache = p.nID == PROP_BURNOUT_DETECT ? dev->dwBurnOutEnable : dev->dwCurrentDisAction;
      const INT16U code = p.nID == PROP_BURNOUT_DETECT ? CHL_STATUS_BURNOUT_ENABLE : CHL_STATUS_DISCONNECT_ACTION;
      if (GetChannelStatus(dev, code, 0, kInputs, cache) != 0) return ERR_USB_TRANSFER;
      memcpy(value.words, cache, kSettingsSize);
      size = kSettingsSize;
      break;
    }
    case PROP_DI_CHAN_COUNT:
    case PROP_DO_CHAN_COUNT: value.words[0] = 8; break;
    case PROP_DI_PORT_COUNT:
    case PROP_DO_PORT_COUNT: value.words[0] = 1; break;
    case PROP_FIRMWARE_VERSION: return firmware_version(dev, p.pData, p.Length);
    case PROP_USER_EEPROM:
      // Each word is a separate locked exchange, and only its low byte is kept: 0x00000141 yields
      // 0x41. A failure midway leaves the caller's buffer untouched.
      for (INT16U i = 0; i < kUserWords; ++i) {
        INT32U word = 0;
        if (DirectReadEEData(dev, static_cast<INT16U>(kUserWordsFirst + i), &word) != ERR_NONE) return ERR_USB_TRANSFER;
        value.bytes[i] = static_cast<INT8U>(word);
      }
      size = kUserWords;
      break;
    default: return ERR_PROPERTY_NOT_SUPPORTED;
  }
  // A size query gets here only after the switch, so for settings and user bytes the module has
  // already been asked and its failure is reported instead of the size.
  if (p.pData == nullptr) {
    *p.Length = size;
    return ERR_NONE;
  }
  if (*p.Length < size) {
    *p.Length = size;
    return ERR_INVALID_PARAM;
  }
  // The tail of a larger buffer is cleared too: with 64 bytes offered, 32 are filled, 32 become
  // zero and the length comes back as 32.
  memset(p.pData, 0, *p.Length);
  memcpy(p.pData, &value, size);
  *p.Length = size;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T handle, PT_DeviceSetParam* lpDeviceSetParam) {
  if (handle == 0) return ERR_INVALID_HANDLE;
  if (lpDeviceSetParam == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(handle);
  const PT_DeviceSetParam& p = *lpDeviceSetParam;
  if (p.nID != PROP_BURNOUT_DETECT && p.nID != PROP_DISCONNECT_ACTION && p.nID != PROP_USER_EEPROM)
    return ERR_PROPERTY_NOT_SUPPORTED;
  if (p.pData == nullptr) return ERR_NULL_POINTER;
  // Data beyond the first 32 bytes is accepted but ignored.
  if (p.Length < kSettingsSize) return ERR_VALUE_OUT_OF_RANGE;
  if (p.nID == PROP_USER_EEPROM) {
    INT8U bytes[kUserWords];
    memcpy(bytes, p.pData, kUserWords);
    // Words are written one at a time, so an error leaves the earlier ones already changed.
    for (INT16U i = 0; i < kUserWords; ++i)
      if (DirectWriteEEData(dev, static_cast<INT16U>(kUserWordsFirst + i), bytes[i]) != ERR_NONE)
        return ERR_USB_TRANSFER;
    return ERR_NONE;
  }
  INT32U* cache = p.nID == PROP_BURNOUT_DETECT ? dev->dwBurnOutEnable : dev->dwCurrentDisAction;
  memcpy(cache, p.pData, kSettingsSize);
  const INT16U code = p.nID == PROP_BURNOUT_DETECT ? CHL_STATUS_BURNOUT_ENABLE : CHL_STATUS_DISCONNECT_ACTION;
  return SetChannelStatus(dev, code, 0, kInputs, cache) != 0 ? ERR_USB_TRANSFER : ERR_NONE;
}

}  // namespace lum::ostrav

/* Digital ports over USB: one input and one output port, exactly one port per call. The module
 * puts a port byte into the first two bytes of the answer's data word, as a big-endian 16-bit value. */
#include <stddef.h>

#include "Ostrav.h"

namespace lum::ostrav {

/* an ask/answer pair under the lock: the lock failure code is the caller's */
static INT32S port_answer(DEVICE_DATA* dev, UsbRequest ask, UsbRequest answer, INT32S lock_fail, INT8U* byte) {
  SemaHold lock(dev->usb.semid);
  if (!lock.held()) return lock_fail;
  USB_DI_TX tx{0, LE2BE_Word(1)};
  if (USBCtrlOut(&dev->usb, ask.group, ask.command, 0, reinterpret_cast<INT8U*>(&tx), sizeof tx) != ERR_NONE)
    return ERR_USB_TRANSFER;
  USB_DI_RX rx{};
  if (USBCtrlIn(&dev->usb, answer.group, answer.command, 0, reinterpret_cast<INT8U*>(&rx), sizeof rx) != ERR_NONE)
    return ERR_USB_TRANSFER;
  if (LE2BE_Word(rx.usSize) != 1 || rx.ulRetCode != 0) return ERR_DRIVER_IO;
  const INT8U* data = reinterpret_cast<const INT8U*>(&rx.ulData);
  *byte = data[1]; /* the low byte of the big-endian 16-bit value */
  return ERR_NONE;
}

static INT32S DioReadDI(PTR_T handle, INT32U, INT8U* byte) {
  return port_answer(device_of(handle), usbreq::kDiAsk, usbreq::kDiAnswer, ERR_INVALID_HANDLE, byte);
}

static INT32S DioReadDO(PTR_T handle, INT32U, INT8U* byte) {
  return port_answer(device_of(handle), usbreq::kDoReadAsk, usbreq::kDoReadAnswer, ERR_DRIVER_IO, byte);
}

static INT32S DioWriteDO(PTR_T handle, INT32U, INT8U byte) {
  USB_DO rec{0, LE2BE_Word(1), LE2BE_DWord(byte)};
  const INT32S rc = OstravCommand(device_of(handle), usbreq::kDoWrite, &rec, sizeof rec, true);
  if (rc == ERR_DRIVER_IO || rc == ERR_NONE) return rc; /* the lock, or done */
  return ERR_USB_TRANSFER;                               /* a failed transfer or a refusing module */
}

constexpr LumUsbPorts ostrav_ports = {&DioReadDI, &DioWriteDO, &DioReadDO};

extern "C" DLL_EXPORT INT32S DLL_DioReadDIPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_di(&lum_profile, phandle, portstart, portcount, buffer);
}

extern "C" DLL_EXPORT INT32S DLL_DioWriteDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_write_do(&lum_profile, phandle, portstart, portcount, buffer);
}

extern "C" DLL_EXPORT INT32S DLL_DioReadDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  return lum_dio_read_do(&lum_profile, phandle, portstart, portcount, buffer);
}

}  // namespace lum::ostrav

/* Digital ports over USB: one input and one output port, one request per port. */
#include <stddef.h>

#include "Mirsk.h"

namespace lum::usbdaq {

// Supplies the USB side of the shared digital port code: three functions that each move one port's
// byte in one request, and a row that describes the ports and points to those functions. The
// exported calls add lum_profile to their arguments and leave the rest to the shared code. The
// port functions use the device without a null test, so the handle must be checked before they
// run.
static INT32S DioReadDI(PTR_T handle, INT32U port, INT8U* byte) {
  DEVICE_DATA* dev = device_of(handle);
  USB_DI_TX tx{Swab16(&dev->usb, port), Swab16(&dev->usb, 1)};
  USB_DI_RX rx{};
  INT32S rc = UsbCmdAnswer(&dev->usb, usbreq::kDiAsk, &tx, sizeof tx, usbreq::kDiAnswer, &rx, sizeof rx);
  if (rc != ERR_NONE) return rc;
  // The size must match the 1 that was asked for; otherwise the caller's byte stays unwritten.
  if (Swab16(&dev->usb, rx.usSize) != 1) return ERR_USB_TRANSFER;
  *byte = static_cast<INT8U>(Swab32(&dev->usb, rx.ulData));
  return ERR_NONE;
}

static INT32S DioWriteDO(PTR_T handle, INT32U port, INT8U byte) {
  DEVICE_DATA* dev = device_of(handle);
  // The byte is widened to 32 bits before the swap, so 0x5A goes out as 0x5A000000 when the orders
  // differ.
  USB_DO rec{Swab16(&dev->usb, port), Swab16(&dev->usb, 1), Swab32(&dev->usb, byte)};
  return UsbCmdStatus(&dev->usb, usbreq::kDoWrite, &rec, sizeof rec);
}

static INT32S DioReadDO(PTR_T handle, INT32U port, INT8U* byte) {
  DEVICE_DATA* dev = device_of(handle);
  USB_DO_READ_TX tx{Swab16(&dev->usb, port), Swab16(&dev->usb, 1)};
  USB_DO_READ_RX rx{};
  INT32S rc = UsbCmdAnswer(&dev->usb, usbreq::kDoReadAsk, &tx, sizeof tx, usbreq::kDoReadAnswer, &rx, sizeof rx);
  if (rc != ERR_NONE) return rc;
  const INT32U ret = Swab32(&dev->usb, rx.ulRetCode);
  if (ret != 0) return static_cast<INT32S>(ret); /* the firmware's code, in host order */
  if (Swab16(&dev->usb, rx.usSize) != 1) return ERR_USB_BAD_REPLY;
  *byte = static_cast<INT8U>(Swab32(&dev->usb, rx.ulData));
  return ERR_NONE;
}

// The order must follow the members of LumUsbPorts. The two read functions share one signature, so
// exchanging them would still compile.
constexpr LumUsbPorts usb_ports = {&DioReadDI, &DioWriteDO, &DioReadDO};

LumDioRow usb_dio_row(LumTypeSet types, bool count0_reads_ok) {
  LumDioRow row{};
  row.types = types;
  row.nports_in = 1;
  row.nports_out = 1;
  row.di_form = LUM_DI_USB;
  row.do_form = LUM_DO_USB;
  row.rb_form = LUM_RB_USB;
  row.shadow_offset = static_cast<INT32S>(offsetof(DEVICE_DATA, do_prestate));
  row.check_handle = 1;
  row.null_di = ERR_INVALID_HANDLE; /* handle or buffer missing */
  row.null_do = ERR_INVALID_PARAM;
  row.null_rb = ERR_INVALID_PARAM;
  // The flag settles an empty request for both kinds of read, while writes are fixed at 1.
  row.count0_ok_di = count0_reads_ok;
  row.count0_ok_do = 1;
  row.count0_ok_rb = count0_reads_ok;
  // The table has static storage, so the pointer stays valid in every copy of the returned row.
  row.usb = &usb_ports;
  return row;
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

}  // namespace lum::usbdaq

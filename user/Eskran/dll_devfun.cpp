/*
 * Open and close, the one register-access routine PortOp with its byte, word and double-word
 * helpers, and the raw port operations for the host (FIDs 26 to 29, 110, 111).
 */
#include "UEskran.h"
#include "fai_request.h"

namespace lum::eskran {

// All register access ends here. The offset is cut to 16 bits, and the direction flag is turned
// round for lum_port_op: a read passes 0, a write 1. Any negative result is reported as
// ERR_INVALID_PORT.
INT32S PortOp(const DEVICE_DATA* dev, INT32U offset, VOID* pdata, INT32U len, INT32U read) {
  const INT32S rc = lum_port_op(&lum_profile.port, static_cast<INT32S>(dev->fd), static_cast<INT16U>(offset), len,
                                read ? 0 : 1, pdata);
  return rc < 0 ? ERR_INVALID_PORT : ERR_NONE;
}

namespace {

// The type T sets the access width: 1, 2 or 4 bytes. The error code is dropped, so a caller of
// uInp cannot tell a refused read from a register that holds 0; code that needs the error must
// call PortOp.
template <class T>
T PortRead(const DEVICE_DATA* dev, INT16U offset) {
  T v = 0; /* a refused read gives 0 */
  (VOID) PortOp(dev, offset, &v, sizeof v, 1);
  return v;
}

template <class T>
VOID PortWrite(const DEVICE_DATA* dev, INT16U offset, T data) {
  (VOID) PortOp(dev, offset, &data, sizeof data, 0);
}

/* the whole access lies inside the board's I/O window */
bool InWindow(const DEVICE_DATA* dev, INT16U port, INT32U width) {
  // The port is compared first, so the subtraction cannot drop below 1. With a window of 16 bytes,
  // a 4-byte access at port 12 passes and one at 13 is refused, as only 3 bytes are left.
  return port < dev->io_length && width <= dev->io_length - port;
}

/* a raw access after the checks: the record, the result pointer, the handle, the window */
template <class T>
INT32S RawRead(PTR_T handle, INT16U port, T* result, INT32U width) {
  // The port is an offset into the board's window, not an absolute address. The width is passed
  // separately from T because the record's pointer type need not have the size of the access.
  if (result == nullptr) return ERR_NULL_POINTER;
  const DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (!InWindow(dev, port, width)) return ERR_INVALID_PORT;
  return PortOp(dev, port, result, width, 1);
}

template <class T>
INT32S RawWrite(PTR_T handle, INT16U port, T data, INT32U width) {
  // data is a local copy, so its address can be handed to PortOp without touching the caller's
  // record.
  const DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (!InWindow(dev, port, width)) return ERR_INVALID_PORT;
  return PortOp(dev, port, &data, width, 0);
}

/* what the board starts with, after the kernel's device information has arrived */
VOID DeviceInit(DEVICE_DATA* dev) {
  // Relies on lum_device_open having filled devinfo and device_type.
  const lum_devinfo& info = dev->devinfo;
  dev->io_base = info.iobase;
  dev->io_length = info.iolength;
  dev->io_dma_base = info.ioDMAbase;
  dev->io_dma_length = info.ioDMAlength;
  dev->board_id = info.switchID;
  dev->pci_slot = info.pci_slot;
  dev->pci_bus = info.pci_bus;
  dev->irq = info.irq;
  dev->di_max_port_num = 2;
  dev->do_max_port_num = 2;
  dev->ai_chan_config = 0;
  // The input checks compare against this count and the gain limit below, so both must be set
  // before any input call.
  dev->max_ai_chan_num = 16;
  dev->max_ai_gain_code = OpenVariant(dev->device_type).max_gain_code;
  dev->ao_setting[0].usAOSource = 0;
  // An output range of 0 to 5 V is in place from the start, so voltages can be written before
  // DLL_AOConfig is called.
  dev->ao_setting[0].fAOMaxVol = 5.0f;
  dev->ao_setting[0].fAOMinVol = 0.0f;
  dev->half_fifo_size = HALF_FIFO;
  dev->timer_clock = 1000000;
}

}  // namespace

INT8U uInp(const DEVICE_DATA* dev, INT16U offset) { return PortRead<INT8U>(dev, offset); }
INT16U uInpw(const DEVICE_DATA* dev, INT16U offset) { return PortRead<INT16U>(dev, offset); }
INT32U uInpdw(const DEVICE_DATA* dev, INT16U offset) { return PortRead<INT32U>(dev, offset); }
VOID uOutp(const DEVICE_DATA* dev, INT16U offset, INT8U data) { PortWrite(dev, offset, data); }
VOID uOutpw(const DEVICE_DATA* dev, INT16U offset, INT16U data) { PortWrite(dev, offset, data); }
VOID uOutpdw(const DEVICE_DATA* dev, INT16U offset, INT32U data) { PortWrite(dev, offset, data); }

extern "C" DLL_EXPORT INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle) {
  PTR_T opened = 0;
  // The size passed is that of the whole DEVICE_DATA, which Device() later finds behind the
  // handle.
  INT32S rc = lum_device_open(&lum_profile, filename, &opened, sizeof(DEVICE_DATA));
  if (rc != ERR_NONE) return rc;
  // Runs before the handle is given out, so the caller never gets a device with unset limits. On a
  // failed open, phandle is left alone.
  DeviceInit(Device(opened));
  *phandle = opened;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_DeviceClose(PTR_T* phandle) {
  // A null or zero handle skips the unlock but still goes to lum_device_close, which supplies the
  // return code.
  if (phandle != nullptr && *phandle != 0) {
    /* the kernel stops a running acquisition when the node closes; its buffer is unlocked here */
    DEVICE_DATA* dev = Device(*phandle);
    // Must come before the close, while the device data that holds the buffer's address and length
    // can still be used.
    UnlockOnce(dev->ubuffer, dev->convert_num, &dev->buffer_locked);
  }
  return lum_device_close(phandle);
}

extern "C" DLL_EXPORT INT32S DLL_ReadPortByte(PTR_T handle, PT_ReadPortByte* rec) {
  if (rec == nullptr) return ERR_INVALID_PARAM;
  return RawRead(handle, rec->port, rec->ByteData, 1); /* one byte, at the lower address */
}

extern "C" DLL_EXPORT INT32S DLL_ReadPortWord(PTR_T handle, PT_ReadPortWord* rec) {
  if (rec == nullptr) return ERR_INVALID_PARAM;
  return RawRead(handle, rec->port, rec->WordData, 2);
}

extern "C" DLL_EXPORT INT32S DLL_ReadPortDword(PTR_T handle, PT_ReadPortDword* rec) {
  if (rec == nullptr) return ERR_INVALID_PARAM;
  return RawRead(handle, rec->port, rec->DWordData, 4);
}

extern "C" DLL_EXPORT INT32S DLL_WritePortByte(PTR_T handle, PT_WritePortByte* rec) {
  if (rec == nullptr) return ERR_INVALID_PARAM;
  // The cast makes the value one byte wide, so the byte sent is the low one of ByteData whatever
  // the field's own width.
  return RawWrite(handle, rec->port, static_cast<INT8U>(rec->ByteData), 1);
}

extern "C" DLL_EXPORT INT32S DLL_WritePortWord(PTR_T handle, PT_WritePortWord* rec) {
  if (rec == nullptr) return ERR_INVALID_PARAM;
  return RawWrite(handle, rec->port, rec->WordData, 2);
}

extern "C" DLL_EXPORT INT32S DLL_WritePortDword(PTR_T handle, PT_WritePortDword* rec) {
  if (rec == nullptr) return ERR_INVALID_PARAM;
  // All four bytes must lie in the window, so the last port accepted is io_length - 4.
  return RawWrite(handle, rec->port, rec->DWordData, 4);
}

}  // namespace lum::eskran

/* Open and close: board look-up, board lock, the node, and the module's form and clock. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Mirsk.h"
#include "scope.h"

namespace lum::usbdaq {

/* The second half of the open: identity, form, wire order and board clock. */
static INT32S DeviceInit(DEVICE_DATA* dev) {
  INT32S rc = ioctl(static_cast<int>(dev->fd), LUM_IOC_DEVINFO, &dev->devinfo);
  if (rc < 0) {
    if (usb_traits.info_fail_msg == nullptr) return rc;
    printf("%s", usb_traits.info_fail_msg);
    return ERR_DRIVER_IO;
  }
  dev->device_type = dev->devinfo.deviceID;
  dev->usb_speed = dev->devinfo.usb_speed;
  dev->form = FindForm(dev->device_type);
  if (ServedForm(dev) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  dev->usb.byte_order = dev->form->byte_order;
  if (!dev->form->reads_clock) return ERR_NONE; /* the first Mirsk form keeps base_clk 0 */
  INT32U clk = 0;
  rc = UsbReadPlain(&dev->usb, usbreq::kBoardClock, &clk, sizeof clk, usb_traits.clock_locked);
  if (rc != ERR_NONE) return rc;
  dev->base_clk = Swab32(&dev->usb, clk);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle) {
  if (phandle == nullptr) return ERR_INVALID_HANDLE;
  *phandle = 0;
  INT32U board_id = 0;
  if (GetDeviceBoardID(filename, &board_id) != 0) return ERR_INVALID_HANDLE;
  INT32S semid = -1;
  INT32S rc = CreateSema(&semid, usb_sema_key(usb_traits.sema_key_base, board_id));
  if (rc != ERR_NONE) return rc;
  int fd = -1;
  {
    SemaHold lock(semid);
    if (!lock.held()) return ERR_DRIVER_IO;
    fd = open(reinterpret_cast<const char*>(filename), O_RDWR);
  }
  if (fd < 0) return ERR_INVALID_HANDLE;
  ScopeExit close_fd{[&] { close(fd); }};
  DEVICE_DATA* dev = static_cast<DEVICE_DATA*>(lum_calloc(1, sizeof(DEVICE_DATA)));
  if (dev == nullptr) return usb_traits.alloc_fail;
  ScopeExit free_dev{[&] { lum_free(dev); }};
  dev->fd = static_cast<INT32U>(fd);
  dev->usb.fd = fd;
  dev->usb.semid = semid;
  rc = DeviceInit(dev);
  if (rc != ERR_NONE) return rc; /* the caller is left without a handle */
  dev->device_type2 = dev->device_type;
  close_fd.release();
  free_dev.release();
  *phandle = reinterpret_cast<PTR_T>(dev);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_DeviceClose(PTR_T* phandle) {
  if (phandle == nullptr || *phandle == 0) return ERR_INVALID_HANDLE;
  DEVICE_DATA* dev = device_of(*phandle);
  close(dev->usb.fd);
  lum_free(dev);
  *phandle = 0; /* the board's semaphore stays: other handles and processes share it */
  return ERR_NONE;
}

}  // namespace lum::usbdaq

/* Open and close. The module type is fixed, so the kernel is not asked for the device information;
 * every Ostrav module shares one board lock. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "Ostrav.h"
#include "scope.h"

namespace lum::ostrav {

static INT32S DeviceInit(DEVICE_DATA* dev) {
  dev->device_type = BOARD_OSTRAV;
  dev->LittleEndian = 0;
  dev->usb.byte_order = 1;
  dev->usCJCErrorCali = 0;
  INT32S semid = -1;
  if (CreateSema(&semid, kSemaKey) != ERR_NONE) return ERR_INVALID_HANDLE;
  for (INT16U& mark : dev->usThermoCouple) mark = 0;
  for (FP32& i : dev->last_current) i = 4.0f; /* an open loop read before any valid one holds 4 mA */
  dev->semid = semid;
  dev->usb.semid = semid;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle) {
  if (phandle == nullptr) return ERR_INVALID_HANDLE;
  DEVICE_DATA* dev = static_cast<DEVICE_DATA*>(lum_calloc(1, sizeof(DEVICE_DATA)));
  if (dev == nullptr) return ERR_DRIVER_IO;
  ScopeExit free_dev{[&] { lum_free(dev); }};
  const int fd = filename == nullptr ? -1 : open(reinterpret_cast<const char*>(filename), O_RDWR);
  if (fd < 0) {
    printf("%s Error!\n", "DLL_DeviceOpen");
    return ERR_DRIVER_IO;
  }
  ScopeExit close_fd{[&] { close(fd); }};
  dev->fd = static_cast<INT32U>(fd);
  dev->usb.fd = fd;
  const INT32S rc = DeviceInit(dev);
  if (rc != ERR_NONE) return rc;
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
  *phandle = 0; /* no dangling handle; the shared lock stays for other handles and processes */
  return ERR_NONE;
}

}  // namespace lum::ostrav

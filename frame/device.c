/*
 * Device open and close. The plug-in's open policy says in which order the node is opened and
 * the record allocated and what each failure answers. Whatever fails, everything acquired so far
 * is released and the caller's handle is written only on success.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include "frame.h"

static VOID print_error(const char* name) {
  if (name) printf("%s Error!\n", name);
}

INT32S lum_device_open(const LumProfile* prof, INT8S* filename, PTR_T* phandle, size_t record_size) {
  const LumOpenPolicy* pol = &prof->open;
  LUM_DEVICE_HEAD* dev = NULL;
  int fd = -1;

  if (phandle == NULL) return ERR_INVALID_HANDLE;
  if (record_size < sizeof(LUM_DEVICE_HEAD)) return ERR_GENERAL_FAILURE;

  if (pol->alloc_first) {
    dev = (LUM_DEVICE_HEAD*)lum_calloc(1, record_size);
    if (dev == NULL) return pol->alloc_fail;
  }
  fd = filename ? open((const char*)filename, O_RDWR) : -1;
  if (fd < 0) {
    print_error(pol->node_fail_name);
    lum_free(dev);
    return pol->node_fail;
  }
  if (!pol->alloc_first) {
    dev = (LUM_DEVICE_HEAD*)lum_calloc(1, record_size);
    if (dev == NULL) {
      close(fd);
      return pol->alloc_fail;
    }
  }
  dev->fd = (INT32U)fd;

  if (pol->query_info) {
    int rc = ioctl(fd, LUM_IOC_DEVINFO, &dev->devinfo);
    if (rc < 0) {
      print_error(pol->info_fail_name);
      close(fd);
      lum_free(dev);
      return pol->info_fail_is_ioctl ? (INT32S)rc : pol->info_fail;
    }
  }
  dev->device_type = dev->devinfo.deviceID;
  dev->card_id = dev->devinfo.deviceID;
  *phandle = (PTR_T)dev;
  return ERR_NONE;
}

INT32S lum_device_close(PTR_T* phandle) {
  if (phandle == NULL || *phandle == 0) return ERR_INVALID_HANDLE;
  LUM_DEVICE_HEAD* dev = lum_head(*phandle);
  close((int)dev->fd);
  lum_free(dev);
  *phandle = 0;
  return ERR_NONE;
}

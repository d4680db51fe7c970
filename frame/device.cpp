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
#include "scope.h"

namespace lum {

static VOID print_error(const char* name) {
  if (name) printf("%s Error!\n", name);
}

INT32S lum_device_open(const LumProfile* prof, INT8S* filename, PTR_T* phandle, size_t record_size) {
  const LumOpenPolicy* pol = &prof->open;
  if (phandle == nullptr) return ERR_INVALID_HANDLE;
  if (record_size < sizeof(LUM_DEVICE_HEAD)) return ERR_GENERAL_FAILURE;

  /* whatever fails below gives back the record and the descriptor taken so far */
  LUM_DEVICE_HEAD* dev = nullptr;
  int fd = -1;
  ScopeExit free_record{[&] { lum_free(dev); }};
  ScopeExit close_node{[&] {
    if (fd >= 0) close(fd);
  }};
  auto allocate = [&] { return (dev = static_cast<LUM_DEVICE_HEAD*>(lum_calloc(1, record_size))) != nullptr; };

  if (pol->alloc_first && !allocate()) return pol->alloc_fail;
  fd = filename ? open(reinterpret_cast<const char*>(filename), O_RDWR) : -1;
  if (fd < 0) {
    print_error(pol->node_fail_name);
    return pol->node_fail;
  }
  if (!pol->alloc_first && !allocate()) return pol->alloc_fail;
  dev->fd = static_cast<INT32U>(fd);

  if (pol->query_info) {
    const int rc = ioctl(fd, LUM_IOC_DEVINFO, &dev->devinfo);
    if (rc < 0) {
      print_error(pol->info_fail_name);
      return pol->info_fail_is_ioctl ? static_cast<INT32S>(rc) : pol->info_fail;
    }
  }
  dev->device_type = dev->devinfo.deviceID;
  dev->card_id = dev->devinfo.deviceID;
  *phandle = reinterpret_cast<PTR_T>(dev);
  free_record.release();
  close_node.release();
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

}  // namespace lum

/*
 * Event operations. The wait uses poll() on the device node's descriptor, so any descriptor
 * number works; the time-out is the caller's Milliseconds (Milliseconds / 1000 s plus
 * (Milliseconds % 1000) * 1000 us), 0 polls once. One thread may wait here while another issues
 * calls on the same handle: nothing here keeps state.
 */
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include "event.h"

namespace lum {

// Enables events, waits for them and clears their flags through requests to the kernel driver,
// with the plug-in's LumEventPolicy deciding what is accepted and how failures are answered. Each
// operation checks the type against its own set before it looks at the handle, so an unserved type
// on a null handle reports the type. Request failures go through op_failure and failed waits
// through lum_wait_error.
static int request_failed(const LumEvtOp* op, int rc) { return op->fail_nonzero ? rc != 0 : rc < 0; }

// err is passed in as a value because printf may change errno before the switch reads it.
static INT32S op_failure(const LumEvtOp* op, const char* name, int rc, int err) {
  if (op->fail_fmt) printf(op->fail_fmt, name);
  switch (op->fail_kind) {
    case LUM_EVT_FAIL_IOCTL_RET: return (INT32S)rc;
    case LUM_EVT_FAIL_ERRNO: return err == EFAULT ? ERR_BAD_ADDRESS : err == EINVAL ? ERR_INVALID_EVENT_TYPE : ERR_DRIVER_IO;
    case LUM_EVT_FAIL_CODE:
    default: return op->fail;
  }
}

INT32S lum_wait_error(LumWaitMap map, int err) {
  switch (map) {
    case LUM_WAIT_MAP_ALL_100: return ERR_INTERRUPTED;
    case LUM_WAIT_MAP_ALL_101: return ERR_DRIVER_IO;
    default: break;
  }
  // Runs before the common switch so that EINVAL becomes ERR_INVALID_EVENT_TYPE here instead of
  // ERR_INVALID_PARAM; other errors fall through.
  if (map == LUM_WAIT_MAP_ERRNO) {
    if (err == EFAULT) return ERR_BAD_ADDRESS;
    if (err == EINVAL) return ERR_INVALID_EVENT_TYPE;
  }
  switch (err) {
    case EBADF: return ERR_INVALID_HANDLE;
    case EINTR: return ERR_INTERRUPTED;
    case ENOMEM: return ERR_MEMORY_ALLOC;
    case EINVAL: return ERR_INVALID_PARAM;
    default: return map == LUM_WAIT_MAP_STANDARD_63 ? ERR_CHECK_EVENT_FAILED : ERR_DRIVER_IO;
  }
}

INT32S lum_enable_event(const LumEventPolicy* pol, PTR_T handle, PT_EnableEvent* rec) {
  if (rec == NULL) return ERR_INVALID_PARAM;
  if (!lum_type_in(&pol->enable.types, rec->EventType)) return ERR_INVALID_EVENT_TYPE;
  const LUM_DEVICE_HEAD* dev = lum_head(handle);
  if (dev == NULL) return ERR_INVALID_HANDLE;
  int rc = ioctl((int)dev->fd, LUM_IOC_ENABLE_EVENT, rec);
  if (request_failed(&pol->enable, rc)) return op_failure(&pol->enable, "DLL_EnableEvent", rc, errno);
  return pol->enable_returns_value ? (INT32S)rc : ERR_NONE;
}

/* Waits until the descriptor is readable: 1 ready, 0 timed out, -1 failed (errno set). */
static int wait_readable(int fd, INT32U milliseconds) {
  // A wait of 3000000000 ms runs as 2147483647 and then 852516353. A wait of 0 polls once and
  // returns 0 if nothing is ready.
  INT32U left = milliseconds;
  for (;;) {
    /* poll takes an int: a longer wait is made of several */
    int chunk = left > (INT32U)INT_MAX ? INT_MAX : (int)left;
    struct pollfd p = {.fd = fd, .events = POLLIN, .revents = 0};
    int n = poll(&p, 1, chunk);
    // A signal ends the whole wait with EINTR; the remaining time is not resumed.
    if (n < 0) return -1;
    if (n > 0) {
      // poll reports a descriptor that is not open through revents and a positive count, so it is
      // turned into an errno failure that lum_wait_error can map.
      if (p.revents & POLLNVAL) {
        errno = EBADF;
        return -1;
      }
      return 1;
    }
    left -= (INT32U)chunk;
    if (left == 0) return 0;
  }
}

INT32S lum_check_event(const LumEventPolicy* pol, PTR_T handle, PT_CheckEvent* rec) {
  if (rec == NULL) return ERR_INVALID_PARAM;
  if (!lum_type_in(&pol->check.types, rec->EventType)) return ERR_INVALID_EVENT_TYPE;
  const LUM_DEVICE_HEAD* dev = lum_head(handle);
  if (dev == NULL) return ERR_INVALID_HANDLE;
  int fd = (int)dev->fd;
  if (!pol->check_no_wait) {
    int ready = wait_readable(fd, rec->Milliseconds);
    if (ready == 0) {
      // A time-out is a success, told apart only by EventType. The field is also the input of the
      // type check, so a caller reusing the record must set it again.
      rec->EventType = EVT_NONE;
      return ERR_NONE;
    }
    if (ready < 0) {
      int err = errno;
      if (pol->zero_type_on_fail) rec->EventType = 0;
      return lum_wait_error(pol->wait_map, err);
    }
  }
  int rc = ioctl(fd, LUM_IOC_CHECK_EVENT, rec);
  if (request_failed(&pol->check, rc)) {
    int err = errno;
    if (pol->zero_type_on_fail) rec->EventType = 0;
    return op_failure(&pol->check, "DLL_CheckEvent", rc, err);
  }
  return ERR_NONE;
}

INT32S lum_clear_flag(const LumEventPolicy* pol, PTR_T handle, INT32U id) {
  if (!lum_type_in(&pol->clear.types, id)) return ERR_INVALID_EVENT_TYPE;
  const LUM_DEVICE_HEAD* dev = lum_head(handle);
  if (dev == NULL) return ERR_INVALID_HANDLE;
  INT32U flag = id;
  // ioctl is variadic, so the value is widened to the unsigned long expected in that argument.
  int rc = pol->clear_by_value ? ioctl((int)dev->fd, LUM_IOC_CLEAR_FLAG, (unsigned long)id)
                               : ioctl((int)dev->fd, LUM_IOC_CLEAR_FLAG, &flag);
  if (request_failed(&pol->clear, rc)) return op_failure(&pol->clear, "DLL_ClearFlag", rc, errno);
  return ERR_NONE;
}

}  // namespace lum

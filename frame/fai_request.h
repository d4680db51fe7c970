/*
 * Handing a background acquisition to the kernel driver (requests 0x6105, 0x6106, 0x6107): the
 * buffer is locked for as long as the kernel owns it, a request the kernel refuses gives the lock
 * back at once, and the DMA request's record is filled from one small set of parameters.
 * Shared by the plug-ins whose boards acquire by DMA.
 */
#ifndef LUM_FAI_REQUEST_H
#define LUM_FAI_REQUEST_H

#include <errno.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include "lumdevice.h"

namespace lum {

/* Locks `samples` 16-bit samples at `buf`, issues `code` with `record` and returns the request's
 * own value; a non-zero value unlocks the buffer again. *locked becomes 1 while the kernel owns
 * the buffer (set atomically: a stop from another thread reads it). errno is the request's. */
template <class Record>
int LockedRequest(INT32S fd, unsigned long code, Record* record, INT16U* buf, INT32U samples, INT32U* locked) {
  const size_t bytes = (size_t)samples * sizeof(INT16U);
  mlock(buf, bytes); /* a buffer that cannot be locked still works; the kernel copes */
  int rc = ioctl(fd, code, record);
  if (rc != 0) {
    const int err = errno; /* the refusal's reason outlives the unlock */
    munlock(buf, bytes);
    errno = err;
    *locked = 0;
  } else {
    __atomic_store_n(locked, 1u, __ATOMIC_RELEASE);
  }
  return rc;
}

/* Gives the lock of an acquisition's buffer back, once: of a stop from the event thread and one
 * from the caller, only the first unlocks. */
inline void UnlockOnce(INT16U* buf, INT32U samples, INT32U* locked) {
  if (__atomic_exchange_n(locked, 0u, __ATOMIC_ACQ_REL) && buf != nullptr) munlock(buf, (size_t)samples * sizeof(INT16U));
}

/* The kernel's DMA request for an acquisition into `buf`: every field the board does not use
 * stays 0. Boards with a channel list in the request add it after the call. */
struct DmaParams {
  INT16U* buf;
  INT32U count;        /* samples */
  INT16U trig_src;
  INT16U cyclic;
  INT16U clocksrc;
  INT32U samplerate;
  INT16U half_fifo;
  INT16U divisor1, divisor2;
};

inline lum_dma_user DmaRecord(const DmaParams& p) {
  lum_dma_user u;
  __builtin_memset(&u, 0, sizeof u);
  u.userptr = p.buf;
  u.datacnt = p.count;
  u.trig_src = p.trig_src;
  u.cyclic = p.cyclic;
  u.clocksrc = p.clocksrc;
  u.samplerate = p.samplerate;
  u.half_fifo_size = p.half_fifo;
  u.divisor1 = p.divisor1;
  u.divisor2 = p.divisor2;
  return u;
}

}  // namespace lum

#endif

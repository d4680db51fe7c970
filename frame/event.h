/*
 * Event operations: enable an event in the kernel driver, wait for one with a time-out and learn
 * which occurred, clear a latched flag. One LumEventPolicy per plug-in says which types each
 * operation serves and how failures are reported.
 */
#ifndef LUM_EVENT_H
#define LUM_EVENT_H

#include "frame.h"

namespace lum {

typedef enum LumEvtFail {
  LUM_EVT_FAIL_CODE = 0,   /* the fixed code `fail` */
  LUM_EVT_FAIL_IOCTL_RET,  /* the request's own return value */
  LUM_EVT_FAIL_ERRNO       /* EFAULT 67, EINVAL 40, else 101 */
} LumEvtFail;

struct LumEvtOp {
  LumTypeSet types{};       /* types served (others: 40) */
  LumEvtFail fail_kind{};
  INT32S fail{};
  INT8U fail_nonzero{};     /* any non-zero return of the request is a failure (else negative) */
  const char* fail_fmt{};   /* printed with the operation's name when the request fails, or NULL */
};

typedef enum LumWaitMap {
  LUM_WAIT_MAP_STANDARD = 0, /* EBADF 3, EINTR 100, ENOMEM 1, EINVAL 10, else 101 */
  LUM_WAIT_MAP_ALL_100,      /* every failure 100 */
  LUM_WAIT_MAP_ALL_101,      /* every failure 101 */
  LUM_WAIT_MAP_STANDARD_63,  /* as standard, but others 63 */
  LUM_WAIT_MAP_ERRNO         /* as standard, plus EFAULT 67 and EINVAL 40 */
} LumWaitMap;

struct LumEventPolicy {
  LumEvtOp enable{};
  LumEvtOp check{};
  LumEvtOp clear{};
  INT8U enable_returns_value{}; /* a successful enable returns the request's value (else 0) */
  INT8U check_no_wait{};        /* request 0x6602 at once, without waiting */
  LumWaitMap wait_map{};
  INT8U zero_type_on_fail{};    /* a failed wait or check sets EventType to 0 */
  INT8U clear_by_value{};       /* request 0x6901 takes the type itself (else a pointer to it) */
};

INT32S lum_enable_event(const LumEventPolicy* pol, PTR_T handle, PT_EnableEvent* rec);
INT32S lum_check_event(const LumEventPolicy* pol, PTR_T handle, PT_CheckEvent* rec);
INT32S lum_clear_flag(const LumEventPolicy* pol, PTR_T handle, INT32U id);

/* the result of a failed wait with error number `err` */
INT32S lum_wait_error(LumWaitMap map, int err);

}  // namespace lum

#endif

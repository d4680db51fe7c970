/*
 * The calibration utility (FID 146): the top menu and the three procedures. Module state is one
 * copy per process; the screen is drawn under cal_mutex (the Hestrel run draws from its worker).
 */
#pragma once

#include <pthread.h>

#include <cstdio>
#include <unistd.h>

#include "console.h"
#include "fennix_core.h"

namespace lum::fennix {

/* the device being calibrated (set by DLL_DeviceCalibrate, used by the register routines) */
extern INT32S g_cal_fd;
extern pthread_mutex_t cal_mutex;

/* one key of the operator: the byte, or LUM_NO_KEY after Sleeptime */
inline INT32S PollKey() { return lum_wait_key(); }

INT32S DA_DeviceCalibrate_Fennix(PTR_T handle);
INT32S DA_DeviceCalibrate_Ivaro(PTR_T handle);
INT32S DA_DeviceCalibrate_Hestrel(PTR_T handle);

/* the rule under every header */
inline constexpr char kRule[] = "========================================\n";

}  // namespace lum::fennix

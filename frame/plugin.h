/*
 * Included by a plug-in's own sources: binds the frame helpers to the plug-in's profile under
 * the names the board code uses (uInp, SetUserBuf, GetPacerRate ...).
 */
#ifndef LUM_PLUGIN_H
#define LUM_PLUGIN_H

#include "frame.h"
#include "dio.h"
#include "event.h"

namespace lum {

/* defined once per plug-in in user/<Board>/frame_profile.cpp */
extern LUM_HIDDEN const LumProfile lum_profile;

static inline INT8U uInp(INT32S fd, INT16U addr) { return (INT8U)lum_port_read(&lum_profile.port, fd, addr, 1); }
static inline INT16U uInpw(INT32S fd, INT16U addr) { return (INT16U)lum_port_read(&lum_profile.port, fd, addr, 2); }
static inline INT32U uInpdw(INT32S fd, INT16U addr) { return lum_port_read(&lum_profile.port, fd, addr, 4); }
static inline VOID uOutp(INT32S fd, INT16U addr, INT8U data) { lum_port_write(&lum_profile.port, fd, addr, 1, data); }
static inline VOID uOutpw(INT32S fd, INT16U addr, INT16U data) { lum_port_write(&lum_profile.port, fd, addr, 2, data); }
static inline VOID uOutpdw(INT32S fd, INT16U addr, INT32U data) { lum_port_write(&lum_profile.port, fd, addr, 4, data); }

/* hand a property value out to the caller's buffer */
static inline INT32S SetUserBuf(VOID* buffer, INT32U* length, INT32U size, const VOID* item) {
  return lum_prop_out(&lum_profile.prop, buffer, length, size, item);
}
/* take a property value in from the caller's buffer; copies exactly `size` bytes */
static inline INT32S GetUserBuf(VOID* buffer, INT32U length, INT32U size, VOID* item) {
  return lum_prop_in(buffer, length, size, item);
}

static inline VOID GetPacerRate(INT16U clock, INT32U rate, INT16U* divisor1, INT16U* divisor2) {
  lum_pacer_rate(lum_profile.pacer.search, clock, rate, divisor1, divisor2);
}

/* load the pacer counters: the parking pair when `arg` selects it, else divisor1 and divisor2 */
static inline VOID LoadPacer(INT32S fd, INT32S arg, INT16U divisor1, INT16U divisor2) {
  lum_pacer_setup(&lum_profile, fd, arg, divisor1, divisor2);
}

}  // namespace lum

#endif

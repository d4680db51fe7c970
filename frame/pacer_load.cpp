/*
 * Loading the pacer counters (8254-compatible timer, mode 2 or 3, binary, low byte then high
 * byte). The profile gives the registers, the control words, the port width of the timer writes
 * and what happens to the board's control register first.
 */
#include "frame.h"

namespace lum {

static VOID timer_write(const LumProfile* prof, INT32S fd, INT16U reg, INT32U value) {
  lum_port_write(&prof->port, fd, reg, prof->pacer.width == 8 ? 1u : 2u, value & 0xFFu);
}

static VOID load_counter(const LumProfile* prof, INT32S fd, INT16U reg, INT16U divisor) {
  timer_write(prof, fd, reg, divisor & 0xFFu);
  timer_write(prof, fd, reg, (INT32U)divisor >> 8);
}

VOID lum_pacer_load(const LumProfile* prof, INT32S fd, INT16U divisor1, INT16U divisor2) {
  const LumPacerProfile* p = &prof->pacer;
  if (p->ctrl_reg >= 0) {
    /* stop pacing: keep only the bits named, the conversion source among the others is cleared */
    INT32U ctrl = lum_port_read(&prof->port, fd, (INT16U)p->ctrl_reg, 2);
    lum_port_write(&prof->port, fd, (INT16U)p->ctrl_reg, 2, ctrl & p->ctrl_keep);
  }
  if (p->preclear_reg >= 0) timer_write(prof, fd, (INT16U)p->preclear_reg, 0);
  if (p->control_words_first) {
    timer_write(prof, fd, p->timer_ctrl, p->cw_d1);
    timer_write(prof, fd, p->timer_ctrl, p->cw_d2);
    load_counter(prof, fd, p->reg_d1, divisor1);
    load_counter(prof, fd, p->reg_d2, divisor2);
  } else {
    timer_write(prof, fd, p->timer_ctrl, p->cw_d1);
    load_counter(prof, fd, p->reg_d1, divisor1);
    timer_write(prof, fd, p->timer_ctrl, p->cw_d2);
    load_counter(prof, fd, p->reg_d2, divisor2);
  }
}

static INT8U parks(LumPacerPark park, INT32S arg) {
  switch (park) {
    case LUM_PARK_ARG_MINUS1: return arg == -1;
    case LUM_PARK_LOWBYTE_0: return (arg & 0xFF) == 0;
    case LUM_PARK_ARG_255:
    default: return arg == 255;
  }
}

VOID lum_pacer_setup(const LumProfile* prof, INT32S fd, INT32S arg, INT16U divisor1, INT16U divisor2) {
  if (parks(prof->pacer.park, arg))
    lum_pacer_load(prof, fd, 2, 0); /* the parking pair */
  else
    lum_pacer_load(prof, fd, divisor1, divisor2);
}

}  // namespace lum

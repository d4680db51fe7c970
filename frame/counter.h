/*
 * The user counter of an 8254-compatible timer: counter 0 counting down through its 16 bits.
 *
 * Three services are built on it, the same on every board that has one:
 * - event counting, extended in software to 32 bits by counting the counter's wraps;
 * - frequency measurement, pulses between two readings against the wall clock;
 * - square-wave pulse output, a divisor of the counter's internal clock.
 *
 * The algorithms are pure state updates on small records (no register access), so that each
 * board keeps the state where its device record has it and does the register work itself.
 * The byte protocol of the timer (commands, loads, latched reads) is given for one timer
 * whose offsets the board passes in.
 */
#ifndef LUM_COUNTER_H
#define LUM_COUNTER_H

#include <sys/time.h>
#include "frame.h"

namespace lum {

/* ---------------------------------------------------------------- timer commands (counter 0) */
#define LUM_8254_C0_LATCH 0x00     /* latch the count of counter 0 */
#define LUM_8254_C0_MODE0 0x30     /* mode 0 (interrupt on terminal count), LSB then MSB, binary */
#define LUM_8254_C0_MODE3 0x36     /* mode 3 (square wave), LSB then MSB, binary */
#define LUM_8254_C0_MODE4_BCD 0x39 /* mode 4, LSB then MSB, BCD: parks the counter */
#define LUM_8254_READBACK_C0 0xC2  /* read-back: latch count and status of counter 0 */
#define LUM_8254_STATUS_MODE 0x0E  /* status bits 1 to 3: the counter's mode */

/* the largest divisor: a counter loaded with 0 divides by 65536 */
#define LUM_8254_MODULUS 65536u

/* One timer as a board wires it. */
struct LumTimer {
  INT16U ctrl{};      /* timer control register */
  INT16U counter{};   /* data register of the user counter */
  FP32 clock_hz{};    /* the counter's internal clock while it generates pulses */
};

/* ---------------------------------------------------------------- event counting
 * The counter is loaded with 0xFFFF and counts the input down. Until its first wrap the events
 * are the distance from the start value (`err`); from then on every wrap seen adds 65536. */
struct LumEventState {
  INT32U first{};     /* 1 from the start until the counter's first wrap */
  INT32U pre{};       /* counter value at the previous reading */
  INT32U err{};       /* events accumulated before the first wrap */
  INT32U overflow{};  /* wraps seen after the first one */
};

/* a new count from the latched start value */
VOID lum_event_start(LumEventState* s, INT16U latched);

/* one reading of the counter value `current`: the 32-bit count into *count; the overflow flag
 * (1 once the wraps exceed 0xFFFF) into *overflow, except while the first phase lasts, when the
 * caller's flag is left as it was */
VOID lum_event_update(LumEventState* s, INT16U current, INT32U* count, INT16U* overflow);

/* the count of a counter that has left event mode (pulse output, reset): the last count read,
 * with the overflow flag; the state is not changed */
VOID lum_event_frozen(const LumEventState* s, INT32U* count, INT16U* overflow);

/* ---------------------------------------------------------------- frequency measurement
 * The counter is loaded with 0 and counts the input down modulo 65536; a reading is the pulses
 * since the previous reading over the wall-clock time between them. */
struct LumFreqState {
  INT32U precount{};        /* counter value at the previous reading */
  struct timeval pretick{}; /* time of the previous reading */
};

VOID lum_freq_start(LumFreqState* s, INT16U latched, const struct timeval* now);

/* 1: *freq holds the new frequency in Hz and the reading is stored; 0: no pulse since the
 * previous reading, or no time has passed (a clock that stood still or stepped back): nothing
 * is written and the previous reading stays the reference */
INT8U lum_freq_update(LumFreqState* s, INT16U current, const struct timeval* now, FP32* freq);

/* ---------------------------------------------------------------- pulse output
 * divisor = period x clock in single precision, rounded half up. 1 with *divisor set when it
 * lies in [2, max_divisor]; 0 otherwise (a NaN or infinite period included), *divisor untouched. */
INT8U lum_pulse_divisor(FP32 period, FP32 clock_hz, INT32U max_divisor, INT32U* divisor);

/* ---------------------------------------------------------------- byte protocol (8-bit accesses) */
static inline VOID lum_timer_command(const LumPortPolicy* pol, INT32S fd, const LumTimer* t, INT8U cmd) {
  lum_port_write(pol, fd, t->ctrl, 1, cmd);
}

/* any counter of the timer: its control word, then its count low byte first (65536 as 0, 0) */
static inline VOID lum_timer_set(const LumPortPolicy* pol, INT32S fd, INT16U ctrl, INT16U counter, INT8U cmd,
                                 INT32U value) {
  lum_port_write(pol, fd, ctrl, 1, cmd);
  lum_port_write(pol, fd, counter, 1, value & 0xFFu);
  lum_port_write(pol, fd, counter, 1, (value >> 8) & 0xFFu);
}

/* low byte, then high byte; the modulus 65536 is loaded as 0, 0 */
static inline VOID lum_timer_load(const LumPortPolicy* pol, INT32S fd, const LumTimer* t, INT32U value) {
  lum_port_write(pol, fd, t->counter, 1, value & 0xFFu);
  lum_port_write(pol, fd, t->counter, 1, (value >> 8) & 0xFFu);
}

/* a latched count: low byte, then high byte */
static inline INT16U lum_timer_read(const LumPortPolicy* pol, INT32S fd, const LumTimer* t) {
  INT32U lo = lum_port_read(pol, fd, t->counter, 1) & 0xFFu;
  INT32U hi = lum_port_read(pol, fd, t->counter, 1) & 0xFFu;
  return (INT16U)(lo | (hi << 8));
}

static inline INT16U lum_timer_latch_read(const LumPortPolicy* pol, INT32S fd, const LumTimer* t) {
  lum_timer_command(pol, fd, t, LUM_8254_C0_LATCH);
  return lum_timer_read(pol, fd, t);
}

/* read-back of counter 0: the status byte (the latched count stays for the next reads) */
static inline INT8U lum_timer_status(const LumPortPolicy* pol, INT32S fd, const LumTimer* t) {
  lum_timer_command(pol, fd, t, LUM_8254_READBACK_C0);
  return (INT8U)lum_port_read(pol, fd, t->counter, 1);
}

}  // namespace lum

#endif

/* Event counting, frequency and pulse divisors of an 8254 user counter: pure state updates. */
#include <math.h>
#include "counter.h"

namespace lum {

VOID lum_event_start(LumEventState* s, INT16U latched) {
  s->overflow = 0;
  s->first = 1;
  s->err = 0;
  s->pre = latched;
}

/* count after the first phase: the wraps, the events before the first wrap, and the distance
 * of the counter from 0xFFFF (32-bit arithmetic, as the host reads it) */
static INT32U EventCount(const LumEventState* s, INT32U current) {
  return s->overflow * 65536u + s->err - current + 0xFFFFu;
}

VOID lum_event_update(LumEventState* s, INT16U current, INT32U* count, INT16U* overflow) {
  INT32U c = current;
  INT32U p = s->pre;

  if (s->first) {
    if (c == p) {
      *count = s->err;
      return;
    }
    if (c < p && p != 0xFFFFu) {
      s->err += p - c;
      s->pre = c;
      *count = s->err;
      return;
    }
    /* The first phase ends: the counter has wrapped, or it started at 0xFFFF. A wrap from a
     * start value below 0xFFFF passed p events down to 0 and one more to 0xFFFF; they belong
     * to the count as well. */
    if (c > p) s->err += p + 1u;
    s->first = 0;
    s->pre = p = 0xFFFFu;
  }

  if (p < c) s->overflow++; /* wrapped since the previous reading */
  *overflow = s->overflow > 0xFFFFu ? 1 : 0;
  *count = EventCount(s, c);
  s->pre = c;
}

VOID lum_event_frozen(const LumEventState* s, INT32U* count, INT16U* overflow) {
  *overflow = s->overflow > 0xFFFFu ? 1 : 0;
  *count = s->first ? s->err : EventCount(s, s->pre);
}

VOID lum_freq_start(LumFreqState* s, INT16U latched, const struct timeval* now) {
  s->precount = latched;
  s->pretick = *now;
}

INT8U lum_freq_update(LumFreqState* s, INT16U current, const struct timeval* now, FP32* freq) {
  INT32U c = current;
  INT32U p = s->precount & 0xFFFFu;
  if (c == p) return 0;

  /* 64-bit microseconds: no wrap between readings far apart, and a clock that stood still or
   * stepped back is seen as such */
  int64_t elapsed = ((int64_t)now->tv_sec - (int64_t)s->pretick.tv_sec) * 1000000 +
                    ((int64_t)now->tv_usec - (int64_t)s->pretick.tv_usec);
  if (elapsed <= 0) return 0;

  /* the counter runs modulo 65536 (loaded with 0), so a wrap adds 65536 */
  INT32U pulses = c < p ? p - c : p + LUM_8254_MODULUS - c;
  long double hz = (long double)pulses / ((long double)elapsed / 1000000.0L);
  *freq = (FP32)hz;
  s->precount = c;
  s->pretick = *now;
  return 1;
}

INT8U lum_pulse_divisor(FP32 period, FP32 clock_hz, INT32U max_divisor, INT32U* divisor) {
  FP32 product = period * clock_hz;
  /* rounded half up, the divisor lies in [2, max] exactly when the product lies in
   * [1.5, max + 0.5); compared before converting, so NaN and huge values never convert */
  if (!(product >= 1.5f && (FP64)product < (FP64)max_divisor + 0.5)) return 0;
  *divisor = (INT32U)floor((FP64)product + 0.5);
  return 1;
}

}  // namespace lum

/*
 * The divisor pair of the two cascaded pacer counters for a rate: time base / (d1 * d2) = rate.
 * All arithmetic is in double precision. Rounding is truncation of x + 0.5 into a 64-bit integer
 * of which the low 32 bits are kept. A value that fits no 64-bit integer (infinite, NaN, huge)
 * converts to 0, as the processor's own conversion leaves it, so every input, rate 0 included,
 * has a defined result.
 */
#include <math.h>
#include "frame.h"

namespace lum {

#define LUM_TWO63 9223372036854775808.0

static INT32U trunc32(double x) {
  if (!(x >= -LUM_TWO63 && x < LUM_TWO63)) return 0;
  return (INT32U)(uint64_t)(int64_t)x;
}
static INT32U round32(double x) { return trunc32(x + 0.5); }
static uint64_t capped(uint64_t v, int caps) { return (caps && v > 65535u) ? 65535u : v; }

/* the best first divisor for a small ratio: an exact split, or the smallest relative error */
static INT32U search_split(double ratio, INT32U start, int exact_stop) {
  INT32U best = start;
  double best_err = 1.0;
  INT32U whole = round32(ratio);
  INT32U limit = round32(sqrt(ratio));
  for (INT32U i = 2; i <= limit; ++i) {
    INT32U q = round32(ratio / i);
    INT32U product = i * q; /* 32-bit product */
    if (exact_stop && product == whole) return i;
    double err = fabs((double)product - ratio) / ratio;
    if (err < best_err) {
      best = i;
      best_err = err;
    }
  }
  return best;
}

static VOID standard_pair(double ratio, int exact_stop_and_caps, INT16U* divisor1, INT16U* divisor2) {
  INT32U d = round32(ratio / 65535.0);
  uint64_t d1, d2;
  if (d >= 2) {
    d1 = capped((uint64_t)d + 1u, exact_stop_and_caps);
    d2 = capped(trunc32(ratio / (double)d1), exact_stop_and_caps);
  } else {
    d1 = search_split(ratio, d, exact_stop_and_caps);
    d2 = d1 ? round32(ratio / (double)d1) : 0;
  }
  *divisor1 = (INT16U)d1;
  *divisor2 = (INT16U)d2;
}

static VOID truncating_pair(double ratio, INT16U* divisor1, INT16U* divisor2) {
  INT32U whole = trunc32(ratio);
  INT32U d = whole / 65535u;
  uint64_t d1 = d <= 1 ? 2u : (uint64_t)d + 1u;
  *divisor1 = (INT16U)d1;
  *divisor2 = (INT16U)(whole / d1);
}

VOID lum_pacer_rate(LumPacerSearch search, INT16U clock, INT32U rate, INT16U* divisor1, INT16U* divisor2) {
  double ratio = rate ? (double)clock * 1000000.0 / (double)rate : INFINITY;
  switch (search) {
    case LUM_PACER_TRUNCATING:
      truncating_pair(ratio, divisor1, divisor2);
      break;
    case LUM_PACER_NO_EXACT_NO_CAPS:
      standard_pair(ratio, 0, divisor1, divisor2);
      break;
    case LUM_PACER_STANDARD:
    default:
      standard_pair(ratio, 1, divisor1, divisor2);
      break;
  }
}

}  // namespace lum

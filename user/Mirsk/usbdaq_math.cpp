/*
 * Turns channel masks, converter codes, rates and pulse periods into the numbers the modules work
 * with, and back. Nothing here keeps state or touches a device, so the functions can be called in
 * any order. Those that can refuse input return an error code and write their outputs only on
 * success. In the channel masks a differential pair is an even input and the odd one above it.
 */
#include "usbdaq_math.h"

#include <math.h>

namespace lum::usbdaq {

bool GainValid(const FP32* max_volt, INT32U highest, INT32U code) {
  return code <= highest && code < 32 && max_volt[code] != 0.0f;
}

INT32U LogicalChannels(INT16U sd_mask) {
  INT32U pairs = 0;
  for (INT32U k = 0; k < 16; k += 2)
    if ((sd_mask >> k & 3u) == 3u) ++pairs;
  return 16 - pairs;
}

// Marking either half is enough: 0x0008 (input 3) becomes 0x000C.
INT16U CompletePairs(INT16U sd_mask) {
  INT16U out = sd_mask;
  for (INT32U n = 0; n < 16; ++n) {
    if (!(out >> n & 1u)) continue;
    if (n % 2 == 0) {
      out = static_cast<INT16U>(out | 1u << (n + 1));
      ++n; /* the partner is done */
    } else {
      out = static_cast<INT16U>(out | 1u << (n - 1));
    }
  }
  return out;
}

ScanSpan ScanBounds(INT16U sd_mask, INT16U start, INT16U num) {
  const INT16U s = PairBase(sd_mask, start);
  INT32U stop = s;
  for (INT32U k = 0; k < num; ++k) {
    if (sd_mask >> (stop & 15u) & 1u) ++stop;
    ++stop;
  }
  // stop is one past the last input here. With mask 0x000C, start 3 and num 1, s is 2 and stop
  // runs to 4, then 3, and the next line steps back to the even input 2.
  stop = (stop - 1u) & 15u;
  if (sd_mask >> stop & 1u) --stop;
  return {s, static_cast<INT16U>(stop)};
}

INT32S AIScale(INT16U raw, FP32 max_volt, INT16U max_count, INT16U gain_offset, FP32* volts) {
  if (max_count == gain_offset) return ERR_INVALID_SCALE;
  // Count 4095 with offset 2048 gives 2048, so on a 10 V range code 3072 reads 5 V and code 0
  // reads -10 V.
  const INT32S denominator = INT32S(max_count) - INT32S(gain_offset) + 1;
  if (denominator == 0) return ERR_INVALID_SCALE; /* an offset one above the count */
  *volts = static_cast<FP32>((FP64(raw) - FP64(gain_offset)) * FP64(max_volt) / FP64(denominator));
  return ERR_NONE;
}

INT32S AOScaleValue(FP32 value, FP32 min, FP32 max, bool clamp, FP64 steps, INT32U max_code, INT16U* code) {
  // NaN fails every comparison, so it would pass the limit checks below and reach the integer
  // cast.
  if (isnan(value)) return ERR_VALUE_OUT_OF_RANGE;
  if (!clamp && (value > max || value < min)) return ERR_VALUE_OUT_OF_RANGE;
  if (max == min) {
    *code = 0;
    return ERR_NONE;
  }
  FP64 v = value;
  if (v > max) v = max;
  if (v < min) v = min;
  FP64 x = floor((v - FP64(min)) * steps / (FP64(max) - FP64(min)));
  if (x < 0) x = 0;
  // With 65536 steps the upper limit itself computes to 65536, one more than sixteen bits hold.
  if (x > FP64(max_code)) x = FP64(max_code);
  *code = static_cast<INT16U>(x);
  return ERR_NONE;
}

VOID GetActualRate(INT16U clock, INT32U rate, INT16U* divisor, INT32U* actual_rate) {
  const FP64 f = FP64(clock) * 1000000.0;
  if (rate == 0) { /* no rate: nothing to divide by */
    *divisor = 0;
    *actual_rate = 0;
    return;
  }
  const FP64 q = f / FP64(rate);
  FP64 n = floor(q);
  FP64 N = (q - n > 0.5) ? n + 1 : n;
  if (N < 1) N = 1; /* rates above the clock: the fastest the pacer runs */
  FP64 div = N - 1;
  FP64 actual = floor(f / N);
  // At clock 10 and rate 100 the divisor would be 99999, so it becomes the period in milliseconds,
  // 10. Rate 150 rounds to 6 ms, or 166, which is above 152, so the divisor becomes 65358 and the
  // rate 153.
  if (div > 65535) { /* the slow form */
    FP64 d = floor(1000.0 / FP64(rate));
    if (d < 1) d = 1;
    actual = floor(1000.0 / d);
    div = d;
    if (actual > 152) {
      d = floor(f / 153.0) - 1;
      actual = floor(f / (d + 1));
      div = d;
    }
  }
  *divisor = static_cast<INT16U>(static_cast<INT32U>(div));
  *actual_rate = static_cast<INT32U>(actual);
}

INT32S PulseDivisors(INT32U clk, FP32 period, bool needs_cycle, PulseCounts* out) {
  if (clk == 0 || isnan(period)) return ERR_VALUE_OUT_OF_RANGE;
  const FP64 f = clk;
  if (FP64(period) > 16777216.0 / f || FP64(period) < 2.0 / f) return ERR_VALUE_OUT_OF_RANGE;
  // Clock 1000000 and period 0.1 give n = 100000, p_full 1, d 2 and N 50000.
  const FP32 n = static_cast<FP32>(clk) * period;
  const INT32U p_full = static_cast<INT32U>(n / 65536.0f);
  if (p_full > 255) return ERR_VALUE_OUT_OF_RANGE; /* the prescaler has eight bits */
  const INT32U d = p_full + 1;
  const INT32U N = static_cast<INT32U>(FP64(n) / FP64(d) + 0.5);
  if (N > 65535) return ERR_VALUE_OUT_OF_RANGE; /* the counter has sixteen */
  if (needs_cycle && N <= 1) return ERR_VALUE_OUT_OF_RANGE;
  out->prescale = p_full & 0xFFu;
  out->half = N / 2;
  out->cycle = N;
  return ERR_NONE;
}

FP32 FreqFromWords(INT32U clk, INT32U c0, INT32U c1, INT32U c2) {
  if (c0 == 0) return 0.0f;
  const FP64 f = clk;
  // c2 picks the formula: zero takes c0 over c1, otherwise c1 and the low half of c0 form one
  // 32-bit count.
  if (c2 == 0) return static_cast<FP32>(f * FP64(c0) / (FP64(c1) + 245.0));
  return static_cast<FP32>(f / ((FP64(c1) * 65536.0 + FP64(c0 & 0xFFFFu)) + 1.5));
}

}  // namespace lum::usbdaq

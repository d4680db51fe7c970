/*
 * Arithmetic of the Gorvath outputs, free of registers: volts or milliamperes to converter
 * codes, the channel mask of a stream and the channel tags of its samples. Included by the
 * plug-in and by the tests that check these rules alone.
 */
#ifndef GORVATH_WAVE_MATH_H
#define GORVATH_WAVE_MATH_H

#include <cstddef>
#include "lumdevice.h"

namespace lum::gorvath {

/* A stream sample: bits 11-0 code, bits 13-12 channel, bits 15-14 zero. */
constexpr INT16U kCodeMask = 0x0FFF;
constexpr INT16U Tag(INT16U sample, unsigned channel) {
  return INT16U((sample & kCodeMask) | ((channel & 3u) << 12));
}

/* channels start .. start+num-1, counted modulo 4 */
constexpr INT16U ChannelMask(unsigned start, unsigned num) {
  INT16U mask = 0;
  for (unsigned i = 0; i < num; ++i) mask = INT16U(mask | (1u << ((start + i) % 4u)));
  return mask;
}

/* The enabled channels in ascending order; returns how many. */
constexpr unsigned MaskChannels(INT16U mask, INT8U out[4]) {
  unsigned n = 0;
  for (unsigned c = 0; c < 4; ++c)
    if (mask & (1u << c)) out[n++] = INT8U(c);
  return n;
}

/* Tags `count` samples from `src` into `dst` (which may be `src`): sample k of the buffer
 * belongs to the (k mod n)-th enabled channel in ascending order, k counted from `first`, the
 * buffer index of src[0]. A mask without channels leaves the tags 0. */
inline VOID TagSamples(const INT16U* src, INT16U* dst, INT32U count, INT16U mask, INT32U first) {
  INT8U chans[4] = {0, 0, 0, 0};
  unsigned n = MaskChannels(mask, chans);
  unsigned phase = n ? unsigned(first % n) : 0u;
  for (INT32U k = 0; k < count; ++k) {
    dst[k] = Tag(src[k], n ? chans[phase] : 0u);
    if (n && ++phase == n) phase = 0;
  }
}

/* Code of `value` on the range min .. max over `span` codes: (value - min) * span / (max - min)
 * truncated, the top code for the maximum. A value outside the range (or not a number) gives
 * ERR_VALUE_OUT_OF_RANGE; a range without width (a channel never configured) gives code 0. */
inline INT32S ScaleCode(FP32 value, FP32 min, FP32 max, INT32U span, INT16U* code) {
  if (!(value >= min && value <= max)) return ERR_VALUE_OUT_OF_RANGE;
  if (max == min) {
    *code = 0;
    return ERR_NONE;
  }
  FP32 c = (value - min) * FP32(span) / (max - min);
  INT32U whole = c >= FP32(span) ? span - 1u : INT32U(c);
  *code = INT16U(whole);
  return ERR_NONE;
}

}  // namespace lum::gorvath

#endif

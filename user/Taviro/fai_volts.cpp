/*
 * Conversion of one buffer half to volts for DLL_FAITransfer.
 *
 * Sample i of the buffer comes from logical channel i mod num_chan of the programmed scan, so
 * the scale repeats with that period. The scales of one period are laid out once (repeated to a
 * multiple of sixteen samples), then the half is converted sixteen samples at a time, the same
 * way for every scan length.
 *
 * Exactness: with the offsets of GetScaleInfo the span (full scale - offset) is a power of two,
 * so step = max_volt / span is exact in single precision, (code - offset) is an exact integer
 * below 2^24, and their product is rounded once: the very value that AIScale's formula gives.
 * A scale without that property goes through AIScale sample by sample.
 *
 * The vector form makes (code - offset) without an integer conversion: a 16-bit code placed
 * under the exponent bits 0x4B00 is the single 2^23 + code, and subtracting 2^23 + offset from
 * it is exact (both are integers between 2^23 and 2^24).
 */
#include "taviro_core.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "taviro_ai.h"

namespace lum::taviro {

#define TAV_BLOCK 8u
#define TAV_STEP (2u * TAV_BLOCK) /* samples per step of the conversion loop */
#define TAV_PERIOD_MAX (TAV_MAX_CHANS * TAV_STEP)

#define TAV_FLOAT_2P23 8388608.0f
#define TAV_FLOAT_2P23_HI 0x4B00 /* high half of the single 2^23 */

typedef struct VoltPattern {
  INT32S off[TAV_PERIOD_MAX];
  FP32 bias[TAV_PERIOD_MAX]; /* 2^23 + offset */
  FP32 step[TAV_PERIOD_MAX];
  INT32U period; /* a multiple of TAV_STEP and of the channel count */
} VoltPattern;

static INT32U Gcd(INT32U a, INT32U b) {
  while (b != 0) {
    INT32U t = a % b;
    a = b;
    b = t;
  }
  return a;
}

/* the scales of channels phase, phase + 1, ... repeated over one period; 0 if one is inexact */
static INT8U BuildPattern(DEVICE_DATA* dev, INT32U n, INT32U phase, VoltPattern* p) {
  INT32S off[TAV_MAX_CHANS];
  FP32 step[TAV_MAX_CHANS];
  for (INT32U k = 0; k < n; k++) {
    TavScale s;
    TavScaleFor(dev, dev->gain_array[dev->scan_list[k] % TAV_MAX_CHANS], &s);
    const FP32 fstep = (FP32)s.step;
    if (!s.exact || (FP64)fstep != s.step) return 0;
    off[k] = (INT32S)(INT16U)s.offset;
    step[k] = fstep;
  }
  p->period = n * (TAV_STEP / Gcd(n, TAV_STEP));
  for (INT32U j = 0, k = phase; j < p->period; j++) {
    p->off[j] = off[k];
    p->bias[j] = TAV_FLOAT_2P23 + (FP32)off[k];
    p->step[j] = step[k];
    if (++k == n) k = 0;
  }
  return 1;
}

#if defined(__SSE2__)
/* eight samples at src with the scales `bias`, `step` (four each per half) */
static inline VOID Convert8(const INT16U* src, FP32* out, __m128i mask, __m128 bias_lo, __m128 bias_hi,
                            __m128 step_lo, __m128 step_hi) {
  const __m128i magic = _mm_set1_epi16((short)TAV_FLOAT_2P23_HI);
  const __m128i words = _mm_and_si128(_mm_loadu_si128((const __m128i*)src), mask);
  const __m128 lo = _mm_sub_ps(_mm_castsi128_ps(_mm_unpacklo_epi16(words, magic)), bias_lo);
  const __m128 hi = _mm_sub_ps(_mm_castsi128_ps(_mm_unpackhi_epi16(words, magic)), bias_hi);
  _mm_storeu_ps(out, _mm_mul_ps(lo, step_lo));
  _mm_storeu_ps(out + 4, _mm_mul_ps(hi, step_hi));
}
#endif

#if defined(__SSE2__)
/* The wider path, taken where the processor has AVX2 (chosen at run time; the baseline stays
 * SSE2): eight codes widened to 32 bits at once, the same exact arithmetic. Converts whole
 * periods of `count` and returns how many samples it did. */
__attribute__((target("avx2"))) static INT32U ConvertPeriodsAvx2(const INT16U* src, FP32* out, INT32U count,
                                                                 INT16U mask, const VoltPattern* p) {
  const __m256i vmask = _mm256_set1_epi32(mask);
  const __m256i magic = _mm256_set1_epi32(0x4B000000); /* the single 2^23 */
  INT32U i = 0;
  for (; i + p->period <= count; i += p->period) {
    for (INT32U j = 0; j < p->period; j += TAV_BLOCK) {
      const __m256i codes =
          _mm256_and_si256(_mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i*)(src + i + j))), vmask);
      const __m256 v = _mm256_sub_ps(_mm256_castsi256_ps(_mm256_or_si256(codes, magic)), _mm256_loadu_ps(&p->bias[j]));
      _mm256_storeu_ps(out + i + j, _mm256_mul_ps(v, _mm256_loadu_ps(&p->step[j])));
    }
  }
  return i;
}
#endif

INT32S TavTransferVolts(DEVICE_DATA* dev, INT32U start, INT32U count, FP32* out) {
  if (FindVariant(dev->device_type) == NULL) return ERR_BOARD_NOT_SUPPORTED;
  const INT16U* src = dev->user_buf + start;
  const INT16U mask = kBoard.sample_mask;
  INT32U n = dev->num_chan;
  if (n == 0 || n > TAV_MAX_CHANS) n = 1;

  VoltPattern p;
  if (!BuildPattern(dev, n, start % n, &p)) {
    for (INT32U i = 0, k = start % n; i < count; i++) {
      TavScale s;
      TavScaleFor(dev, dev->gain_array[dev->scan_list[k] % TAV_MAX_CHANS], &s);
      INT32S rc = AIScale(dev, src[i], s.max_volt, (INT16U)s.offset, &out[i]);
      if (rc != ERR_NONE) return rc;
      if (++k == n) k = 0;
    }
    return ERR_NONE;
  }

  /* one path for every scan length: a period at a time, two blocks per step */
  INT32U i = 0;
#if defined(__SSE2__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) i = ConvertPeriodsAvx2(src, out, count, mask, &p);
  const __m128i vmask = _mm_set1_epi16((short)mask);
  for (; i + p.period <= count; i += p.period) {
    for (INT32U j = 0; j < p.period; j += TAV_STEP) {
      Convert8(src + i + j, out + i + j, vmask, _mm_loadu_ps(&p.bias[j]), _mm_loadu_ps(&p.bias[j + 4]),
               _mm_loadu_ps(&p.step[j]), _mm_loadu_ps(&p.step[j + 4]));
      Convert8(src + i + j + 8, out + i + j + 8, vmask, _mm_loadu_ps(&p.bias[j + 8]), _mm_loadu_ps(&p.bias[j + 12]),
               _mm_loadu_ps(&p.step[j + 8]), _mm_loadu_ps(&p.step[j + 12]));
    }
  }
#endif
  /* what is left, from a period boundary (all of it without vector support) */
  for (INT32U j = 0; i < count; i++) {
    out[i] = (FP32)((INT32S)(src[i] & mask) - p.off[j]) * p.step[j];
    if (++j == p.period) j = 0;
  }
  return ERR_NONE;
}

}  // namespace lum::taviro

/*
 * The decisions of the Lorvek automatic calibration, free of registers: the trim sweep, the
 * windows each step's readings must reach, and the voltage shown for a reading. The calibration
 * (dll_calib.cpp) does the register work around them.
 */
#ifndef LORVEK_CAL_SWEEP_H
#define LORVEK_CAL_SWEEP_H

#include <stdint.h>

#include "lumcpu.h"

namespace lum::lorvek {

constexpr INT16U kTrimValues = 256;
constexpr INT32U kSweepRounds = 20; /* completed sweeps before a trim gives up */

enum class Trial { Miss, Hit, Failed }; /* Failed: the board gave no reading */
enum class SweepEnd { Hit, Exhausted, Failed };

struct SweepResult {
  SweepEnd end;
  INT16U value; /* the value that hit; 0 when exhausted (the register then holds 255) */
};

/* Values 0, 1, ... 255, 0, ... are tried in rising order until one hits: the first value inside
 * the window wins, even if a later one would be closer. `trial(value)` writes the value and
 * judges the reading it gives. */
template <class TrialFn>
SweepResult Sweep(TrialFn&& trial) {
  INT32U rounds = 0;
  for (INT16U value = 0;;) {
    switch (trial(value)) {
      case Trial::Hit: return {SweepEnd::Hit, value};
      case Trial::Failed: return {SweepEnd::Failed, 0};
      case Trial::Miss: break;
    }
    if (value + 1u < kTrimValues) {
      ++value;
    } else {
      if (++rounds == kSweepRounds) return {SweepEnd::Exhausted, 0};
      value = 0;
    }
  }
}

/* ---------------------------------------------------------------- windows */
/* step 1: the difference of the integer means at gain bytes 0 and 3 */
constexpr bool PgaWide(FP32 r) { return r <= 5.0f; }
constexpr bool PgaNarrow(FP32 r) { return r <= 1.0f; }
/* steps 2 and 3: mid-scale; the narrow window is centred on 32767.5 */
constexpr bool MidWide(FP32 r) { return (r > 32767.0f ? r - 32767.0f : 32767.0f - r) < 5.0f; }
constexpr bool MidNarrow(FP32 r) { return (r > 32767.5f ? r - 32767.5f : 32767.5f - r) < 0.25f; }
/* step 4: just below full scale, never at it */
constexpr bool FullWide(FP32 r) { return 65535.0f - r > 0.0f && 65535.0f - r < 5.0f; }
constexpr bool FullNarrow(FP32 r) { return 65535.0f - r > 0.0f && 65535.0f - r < 0.25f; }

/* ---------------------------------------------------------------- readings */
/* step 1's reading: a signed difference, so either mean may be the larger */
constexpr FP32 PgaReading(INT32U mean0, INT32U mean3) {
  const INT32S d = (INT32S)mean0 - (INT32S)mean3;
  return (FP32)(d < 0 ? -d : d);
}
/* the mean of `count` samples summed exactly: no rounding until the one division */
constexpr FP32 ExactMean(uint64_t sum, INT32U count) { return (FP32)((FP64)sum / (FP64)count); }

constexpr FP32 PgaVolts(FP32 r) { return r * 5.0f / 131072.0f; }
constexpr FP32 BipolarVolts(FP32 r) { return (r - 32767.0f) * 5.0f / 32768.0f; }
constexpr FP32 UnipolarVolts(FP32 r) { return r * 5.0f / 32768.0f; }

}  // namespace lum::lorvek

#endif

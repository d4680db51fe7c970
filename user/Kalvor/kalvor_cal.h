/*
 * The decisions of the Kalvor calibration as functions of readings: which trial a step code
 * stands for, when an A/D step is in tolerance, how the trims move, and when a D/A search has
 * found its value. The register work, the sleeps and the screens are the utility's
 * (dll_calib.cpp); these touch nothing and are tested alone.
 */
#ifndef KALVOR_CAL_H
#define KALVOR_CAL_H

#include <cmath>

#include "lumcpu.h"

namespace lum::taviro {

/* A/D steps 1 to 5, trials 1 to 1000 per step and sweep; D/A steps 8 to 11 in cycles 1 to 3 */
inline constexpr int kAdSteps = 5;
inline constexpr int kAdTrials = 1000;
inline constexpr int kDaFirstStep = 8;
inline constexpr int kDaSteps = 4;
inline constexpr int kDaCycles = 3;
inline constexpr int kCalSamples = 1000; /* conversions per measurement */

/* step code: bits 0-11 the step, bits 12-15 the cycle; A/D trial i is cycle i mod 16 */
constexpr INT16U AdStepCode(int trial, int step) { return (INT16U)(((trial * 4096) % 65536) + step); }
constexpr INT16U DaStepCode(int cycle, int step) { return (INT16U)(cycle * 4096 + step); }
constexpr int StepOf(INT16U code) { return code & 0x0FFF; }
constexpr int CycleOf(INT16U code) { return code >> 12; }

/* step 1: the PGA offset shows as the difference of the +-5 V and +-0.625 V averages */
constexpr FP32 AdPgaReading(INT32U avg_g0, INT32U avg_g3) {
  return (FP32)(avg_g0 > avg_g3 ? avg_g0 - avg_g3 : avg_g3 - avg_g0);
}
constexpr bool AdPgaPasses(FP32 reading) { return reading <= 2.0f; }

/* steps 2 and 3: mid-scale within half a count; step 4: full scale, no lower bound */
constexpr bool AdInTolerance(int step, FP32 reading) {
  if (step == 4) return 65534.6f - reading < 0.5f;
  const FP32 d = 32767.5f - reading;
  return -0.5f < d && d < 0.5f;
}

/* a trim out of tolerance moves on: 0, 1, ..., 255, then 1, 2, ... */
constexpr INT16U AdNextTrim(INT16U trim) { return (INT16U)((trim > 254 ? 0 : trim) + 1); }

/* step 5, the offset between warp and normal mode (trim 12): the next trim, whether it is
 * written (the register takes 2 to 49 only) and whether the step has passed */
struct Step5Result {
  INT16U trim;
  bool write;
  bool pass;
};
inline Step5Result Step5Update(INT16U trim, FP32 reading) {
  const FP64 whole = std::trunc((FP64)reading);
  if (whole >= -1.0 && whole <= 1.0 && trim != 0) return {trim, false, true};
  const FP64 next = std::trunc((FP64)trim + (FP64)reading);
  /* kept in 16 bits, as the register word carries it; never a conversion out of range */
  const INT16U t = std::isfinite(next) ? (INT16U)(INT32S)std::fmod(next, 65536.0) : trim;
  return {t, t > 1 && t < 50, false};
}

/* D/A: the reading within a whole count of the target, truncated toward zero */
inline bool DaPasses(FP32 target, FP32 reading) { return std::trunc((FP64)target - (FP64)reading) == 0.0; }

}  // namespace lum::taviro

#endif

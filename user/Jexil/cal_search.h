/*
 * The searches of the Jexil automatic calibration, as functions of readings: no register is
 * touched here. The caller supplies the measurement (trim write, settling, averaging) and is
 * told of every trial, so that the screen can follow the search live.
 */
#ifndef JEXIL_CAL_SEARCH_H
#define JEXIL_CAL_SEARCH_H

#include <stdlib.h>

#include "lumdevice.h"

namespace lum::taviro {

inline constexpr INT16U kTrimSteps = 256;    /* an 8-bit trim: values 0 to 255 */
inline constexpr INT16U kCalFailBelow = 1;   /* the last average of a failed search was below the target */
inline constexpr INT16U kCalFailAbove = 2;   /* ... above it */

/* an average passes when it lies strictly within half a code of the target */
constexpr bool CalInWindow(FP64 target, FP64 average) {
  const FP64 d = target - average;
  return d > -0.5 && d < 0.5;
}

/* full scale by scale index: ±5, ±2.5, ±1.25, ±0.625, ±10 V, then 0 to 10, 5, 2.5, 1.25 V */
inline constexpr FP32 max_volt[10] = {5.0f, 2.5f, 1.25f, 0.625f, 10.0f, 10.0f, 5.0f, 2.5f, 1.25f, 0.0f};

/* the reading in volts on scale index `range`: 0 to 4 bipolar, 5 to 8 unipolar, else 0 */
constexpr FP32 CalCodeToVolts(INT16U range, FP64 average) {
  if (range <= 4) return static_cast<FP32>((average - 32768.0) * max_volt[range] / 32768.0);
  if (range <= 8) return static_cast<FP32>(average * max_volt[range] / 65536.0);
  return 0.0f;
}

/*
 * One trim search: values 0, 1, ... 255 upwards until the first average inside the window.
 * `measure(t, &average)` sets the trim to t and averages the converter; it returns false when
 * the board cannot be read (the search ends as failed at once). `trial(t, average)` follows each
 * measurement. On a pass *trim holds the value and the result is 0. Without one *trim is 256,
 * *cal_ret (when given) tells whether the last average was below or above, and the result is 71.
 */
template <class Measure, class Trial>
INT32U CalTrimSearch(FP64 target, Measure&& measure, Trial&& trial, INT16U* trim, INT16U* cal_ret) {
  FP64 average = 0;
  bool measured = false;
  for (*trim = 0; *trim < kTrimSteps; ++*trim) {
    if (!measure(*trim, &average)) break;
    measured = true;
    trial(*trim, average);
    if (CalInWindow(target, average)) return ERR_NONE;
  }
  if (*trim >= kTrimSteps) *trim = kTrimSteps;
  if (cal_ret != nullptr && measured) *cal_ret = average < target ? kCalFailBelow : kCalFailAbove;
  return ERR_CALIBRATION_FAILED;
}

/* the amplifier offset criterion: the averages on gain codes 0 and 3 differ by 3 codes or less */
inline constexpr INT32S kPgaTolerance = 3;
constexpr bool CalPgaPasses(INT32S average_code0, INT32S average_code3) {
  return abs(average_code0 - average_code3) <= kPgaTolerance;
}

/*
 * Up to three cycles over a step's searches in their fixed order, each run only while it has not
 * passed; `run(i)` runs search i and returns whether it passed, `stopped()` ends the cycles early.
 * passed[i] tells the outcome.
 */
inline constexpr int kCalCycles = 3;
template <class Run, class Stopped>
void CalCycles(int count, const int* order, bool* passed, Run&& run, Stopped&& stopped) {
  for (int cycle = 0; cycle < kCalCycles; ++cycle) {
    for (int k = 0; k < count; ++k) {
      if (stopped()) return;
      const int i = order[k];
      if (!passed[i]) passed[i] = run(i);
    }
  }
}

/* what a step writes back for a slot: a failed search's 256 is the 255 the trim already holds
 * (a command with 256 would reach the next selector) */
constexpr INT16U CalWriteBack(INT16U slot) { return slot < kTrimSteps ? slot : kTrimSteps - 1; }

}  // namespace lum::taviro

#endif

/*
 * The decisions of the Dravel calibration utility, free of registers, sleeps and screens: the
 * windows of the A/D and D/A steps, the sweep over the trim values, the status texts and the
 * arithmetic of the manual screens. The procedures (dll_calib.cpp) do the register work around
 * them.
 */
#ifndef DRAVEL_CAL_SEARCH_H
#define DRAVEL_CAL_SEARCH_H

#include <stdio.h>

#include "lumdevice.h"

namespace lum::dravel {

/* step numbers: A/D 3 PGA offset, 4 bipolar offset, 5 unipolar offset, 6 gain; D/A 11 10 V gain,
 * 12 5 V gain, 13 bipolar offset, 14 unipolar offset */
constexpr INT16U AD_STEP_PGA = 3, AD_STEP_BIPOLAR = 4, AD_STEP_UNIPOLAR = 5, AD_STEP_GAIN = 6;
constexpr INT16U DA_STEP_GAIN10 = 11, DA_STEP_GAIN5 = 12, DA_STEP_BIPOLAR = 13, DA_STEP_UNIPOLAR = 14;
constexpr INT16U kCycles = 3;
constexpr unsigned kAdSweeps = 20;   /* sweeps over the trim values before an A/D step gives up */
constexpr unsigned kTrimValues = 256;

/* An A/D step's reading is within its window: step 3 the difference of two integer averages
 * (at most 2 codes), steps 4 and 5 around mid-scale, step 6 at full scale. */
constexpr bool AdInTolerance(INT16U step, FP32 reading) {
  if (step == AD_STEP_PGA) return reading <= 2.0f;
  const FP32 target = step == AD_STEP_GAIN ? 65535.0f : 32767.5f;
  const FP32 diff = target - reading;
  return -0.4f < diff && diff <= 0.4f;
}
/* The voltage shown with an A/D step's reading. */
constexpr FP32 AdVoltage(INT16U step, FP32 reading) {
  if (step == AD_STEP_PGA) return reading * 2.5f / 65536.0f;
  return (reading - 32767.0f) * (step == AD_STEP_GAIN ? 5.0f : 10.0f) / 65536.0f;
}

/* A D/A step passes when the difference from its target, truncated toward zero, is 0. */
constexpr bool DaInTolerance(FP32 target, FP32 reading) {
  const FP32 diff = target - reading;
  return -1.0f < diff && diff < 1.0f;
}

/* How a sweep over the trim values ended. */
enum class SweepEnd { Pass, Exhausted, NoConversion };
struct SweepResult {
  SweepEnd end;
  INT16U trim;   /* the value that passed, else the last one written */
  FP32 reading;  /* the reading of that value */
};
/* Up to `sweeps` rounds over t = 0..255: measure(t, &reading) writes the trim and reads
 * (false: the board gave no sample), passes(reading) decides. The first passing value wins. */
template <class Measure, class Passes>
SweepResult TrimSweep(unsigned sweeps, Measure&& measure, Passes&& passes) {
  SweepResult r{SweepEnd::Exhausted, 0, 0.0f};
  for (unsigned s = 0; s < sweeps; ++s) {
    for (unsigned t = 0; t < kTrimValues; ++t) {
      r.trim = static_cast<INT16U>(t);
      if (!measure(r.trim, &r.reading)) {
        r.end = SweepEnd::NoConversion;
        return r;
      }
      if (passes(r.reading)) {
        r.end = SweepEnd::Pass;
        return r;
      }
    }
  }
  return r;
}

/* The status cell after a step: "Pass!" in the last cycle (and always for step 3, which runs in
 * the first cycle only), "Cycle<n> Pass!" before it, "Fail!" when no value passed or the board
 * gave no sample. */
inline VOID StatusText(char* cell, size_t size, SweepEnd end, INT16U step, INT16U cycle) {
  if (end != SweepEnd::Pass)
    snprintf(cell, size, "%s", "Fail!");
  else if (cycle == kCycles || step == AD_STEP_PGA)
    snprintf(cell, size, "%s", "Pass!");
  else
    snprintf(cell, size, "Cycle%d Pass!", static_cast<int>(cycle));
}

/* ---------------------------------------------------------------- manual A/D screen */
struct AdManualRange {
  const char* label;
  INT8U range_byte;
  FP32 span;
};
constexpr unsigned kAdManualRanges = 9;
constexpr AdManualRange kAdManualRange[kAdManualRanges] = {
    {"+/-5V    ", 0, 10.0f}, {"+/-2.5V  ", 1, 5.0f}, {"+/-1.25V ", 2, 2.5f}, {"+/-0.625V", 3, 1.25f},
    {"+/-10V   ", 4, 20.0f}, {"0~10V    ", 16, 10.0f}, {"0~5V     ", 17, 5.0f}, {"0~2.5V   ", 18, 2.5f},
    {"0~1.25V  ", 19, 1.25f},
};
/* volts of an averaged reading on range index `index` of span `span` (the first five are bipolar) */
constexpr FP32 AdManualVolts(unsigned index, FP32 average, FP32 span) {
  const FP32 counts = index < 5 ? average - 32768.0f : average;
  return counts * span / 65536.0f;
}

/* ---------------------------------------------------------------- manual D/A screen */
constexpr unsigned kDaManualRanges = 6;
/* 0~5V, 0~10V, 0~XV, +/-5V, +/-10V, +/-XV */
constexpr const char* kDaRangeLabel[kDaManualRanges] = {"0~5V  ", "0~10V ", "0~XV  ", "+/-5V ", "+/-10V", "+/-XV "};
/* the channel's four bits of the output control: bit 0 10 V, bit 1 unipolar, bit 2 external
 * reference. The external unipolar range takes external + unipolar (6). */
constexpr INT16U kDaRangeBits[kDaManualRanges] = {2, 3, 6, 0, 1, 4};
constexpr bool DaRangeExternal(unsigned index) { return index == 2 || index == 5; }

/* the output control word with channel c's four bits replaced by those of range `index` */
constexpr INT16U DaControlWord(INT16U control, unsigned channel, unsigned index) {
  const unsigned shift = 8 * (channel & 1u);
  return static_cast<INT16U>((control & ~(0x0Fu << shift)) | (unsigned(kDaRangeBits[index % kDaManualRanges]) << shift));
}

/* the voltage of `code` on range `index`; external ranges keep `current` */
constexpr FP32 CodeToVol(unsigned index, INT32U code, FP32 current) {
  const double k = code;
  switch (index) {
    case 0: return static_cast<FP32>(k * 5.0 / 65536.0);
    case 1: return static_cast<FP32>(k * 10.0 / 65536.0);
    case 3: return static_cast<FP32>((k - 32768.0) * 10.0 / 65536.0);
    case 4: return static_cast<FP32>((k - 32768.0) * 20.0 / 65536.0);
    default: return current;
  }
}
/* the code of `volts` on range `index`, truncated; external ranges keep `current` */
constexpr INT32U VolToCode(unsigned index, FP32 volts, INT32U current) {
  const double v = volts;
  double k = 0;
  switch (index) {
    case 0: k = v * 13107.2; break;
    case 1: k = v * 6553.6; break;
    case 3: k = (v + 5.0) * 6553.6; break;
    case 4: k = (v + 10.0) * 3276.8; break;
    default: return current;
  }
  if (!(k > 0)) return 0;  /* also NaN */
  if (k >= 65535.0) return 65535;
  return static_cast<INT32U>(k);
}
/* the voltage one step of 0.5 V up (`up`) or down, stopped at the range's ends: 0 V on the
 * unipolar ranges, -5 / -10 V on the bipolar ones; 4.999 V on the 5 V ranges, 9.999 V on the
 * 10 V ones. External ranges keep the voltage. */
constexpr FP32 DaVoltStep(unsigned index, FP32 volts, bool up) {
  if (DaRangeExternal(index)) return volts;
  const bool ten = index == 1 || index == 4;
  const FP32 low = index == 3 ? -5.0f : index == 4 ? -10.0f : 0.0f;
  const FP32 high = ten ? 9.999f : 4.999f;
  FP32 v = up ? volts + 0.5f : volts - 0.5f;
  if (v < low) v = low;
  if (v > high) v = high;
  return v;
}

/* one step of a bounded value (the limits stop it) */
constexpr INT32U StepValue(INT32U value, bool up, INT32U limit) {
  if (up) return value < limit ? value + 1 : value;
  return value > 0 ? value - 1 : 0;
}

}  // namespace lum::dravel

#endif

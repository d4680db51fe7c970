/*
 * The arithmetic of the USB modules as pure functions: gain validity, channel pairs and scan
 * bounds, code/volt scaling, the pacer divisor, the pulse and frequency counts.
 */
#ifndef LUM_USBDAQ_MATH_H
#define LUM_USBDAQ_MATH_H

#include "lumdevice.h"

namespace lum::usbdaq {

/* a gain code of the table (entry nonzero) no higher than `highest`; codes of 32 and up never */
bool GainValid(const FP32* max_volt, INT32U highest, INT32U code);

/* logical channels of the 16 inputs: a differential pair counts once */
INT32U LogicalChannels(INT16U sd_mask);
/* an input of a differential pair stands for the pair's even input */
inline INT16U PairBase(INT16U sd_mask, INT16U chan) {
  return ((chan & 1u) && (sd_mask >> chan & 1u)) ? static_cast<INT16U>(chan - 1u) : chan;
}
/* the mask with every marked input's partner marked too (property 9) */
INT16U CompletePairs(INT16U sd_mask);

struct ScanSpan {
  INT16U start; /* the even input when the start is the odd input of a pair */
  INT16U stop;  /* the last input of the scan (the even input of a final pair); wraps 15 -> 0 */
};
/* the inputs of a scan of `num` logical channels from `start` (start < 16) */
ScanSpan ScanBounds(INT16U sd_mask, INT16U start, INT16U num);

/* raw code to volts; 5 (ERR_INVALID_SCALE) when the scale has no span */
INT32S AIScale(INT16U raw, FP32 max_volt, INT16U max_count, INT16U gain_offset, FP32* volts);

/* volts to an output code in [min, max]: refused with 32 outside it (clamp false) or limited
 * to it (clamp true); `steps` codes per span, capped at `max_code`; equal limits give 0 */
INT32S AOScaleValue(FP32 value, FP32 min, FP32 max, bool clamp, FP64 steps, INT32U max_code, INT16U* code);

/* the pacer divisor and the rate it gives (module clock `clock` MHz) */
VOID GetActualRate(INT16U clock, INT32U rate, INT16U* divisor, INT32U* actual_rate);

struct PulseCounts {
  INT32U prescale; /* p: the clock is divided by p + 1 */
  INT32U half;     /* N / 2 */
  INT32U cycle;    /* N */
};
/* the counts of a pulse of `period` seconds on clock `clk` Hz; 32 when no counts give it */
INT32S PulseDivisors(INT32U clk, FP32 period, bool needs_cycle, PulseCounts* out);

/* the frequency of the three measurement words at clock `clk` Hz */
FP32 FreqFromWords(INT32U clk, INT32U c0, INT32U c1, INT32U c2);

}  // namespace lum::usbdaq

#endif

// The counting arithmetic of the Pendrak counters, as pure state updates (no register access).
#pragma once

#include <cstdint>

#include "lumcpu.h"

namespace lum::pendrak {

// Event counting on a counter loaded with 0xFFFF and counting down. Until the counter passes
// zero (first phase) the count is the distance from the start value; then every wrap seen adds
// 65536. The fields are the device record's elements of one counter.
struct EventCount {
  INT32U& first;     // usFirstCount
  INT32U& pre;       // usPreCount
  INT32U& err;       // usErrCount
  INT32U& overflow;  // ulOverFlow
};
// One reading `cur`: the count into *count; *overflow is written only after the first phase.
VOID EventRead(EventCount s, INT16U cur, INT32U* count, INT16U* overflow);

// Frequency from two readings of a down-counter `elapsed_us` apart; a counter that moved past
// zero adds 0xFFFF. Returns false (and leaves the stored reading alone) when nothing can be
// measured: no counts, or no time between the readings.
bool FreqRead(INT32U pre, INT16U cur, int64_t elapsed_us, FP32* freq);

// The divisor of the 100 kHz clock for a pulse period in seconds: trunc(period * 100000 + 0.5),
// saturated in 64 bits, of which the counter takes the low 16.
INT16U PulseDivisor(FP32 period);

// 4095 * value / full scale, truncated toward zero; a full scale of 0 gives 0. The result
// saturates in 32 bits (its low 16 bits are the code); NaN is refused (false).
bool AOCode(FP32 value, FP32 full_scale, INT32S* code);

}  // namespace lum::pendrak

// The counter block's arithmetic as pure functions: which clock a pulse period, a gate range,
// a manual gate or a PWM input band uses, and the PWM clock searches. They touch no register;
// the operations do the register work around them.
#ifndef QUORVEL_TABLES_H
#define QUORVEL_TABLES_H

#include "lumcpu.h"

namespace lum::quorvel {

inline constexpr INT32U kMasterHz = 20000000;  // the 20 MHz master clock

// A clock: the master (source 0) or a frequency output with clock source 3..7 and divider 1..16.
struct Clock {
  INT16U source = 0;   // 0: the master clock, no frequency output
  INT16U divider = 1;
  double hz = kMasterHz;
  bool master() const { return source == 0; }
};
// Rate of an output clock source code (3 = 10 MHz ... 7 = 1 kHz; others 0).
double SourceHz(INT16U source);
Clock OutputClock(INT16U source, INT16U divider);

// Pulse output: the clock row for x = 2 / period and the load value a (half a period in ticks).
struct PulseRow {
  bool ok = false;
  Clock clock;
  INT16U load = 0;
};
PulseRow PulseClock(FP32 period);

// The longer gate that a coarse estimate f (Hz) asks for.
struct GateRange {
  bool ok = false;
  INT16U gate_ms = 0;
  Clock clock;        // clock of the gate counter's frequency output
  INT16U load = 0;    // gate load value
  INT16U level = 0;   // 1..6
};
GateRange GateSource(INT32U f);

// Manual gate of g ms (1..2000): the gate counter's clock.
struct ManualGate {
  bool ok = false;
  Clock clock;
  INT16U load = 0;  // g * clock / 1000
};
ManualGate ManualGateClock(INT32S g);

// PWM output: the counts of the low and high time (ms) on the clock the search chooses.
struct PwmCounts {
  bool ok = false;
  Clock clock;
  INT32U low = 0, high = 0;
  double error = 0;  // search error (counts over the clock, seconds)
};
PwmCounts PwmClockSearch(FP32 low_ms, FP32 high_ms);

// The gate of a counted PWM: the count for a gate of g ms.
struct GateCount {
  bool ok = false;
  Clock clock;
  INT32U count = 0;
  double error = 0;  // rounded-up count minus exact count, over the clock (seconds)
};
GateCount PwmGateSearch(double gate_ms);

// PWM input: the capture clock for an input of f Hz (1 .. 5,000,500).
Clock PwmInputClock(FP32 f);

}  // namespace lum::quorvel

#endif

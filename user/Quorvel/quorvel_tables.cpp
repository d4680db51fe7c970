// The counter block's clock tables and searches (see quorvel_tables.h).
#include "quorvel_tables.h"

#include <array>
#include <cmath>

namespace lum::quorvel {

namespace {

constexpr INT16U kFirstSource = 3, kLastSource = 7, kMaxDivider = 16;

Clock Master() { return Clock{}; }

// Pulse rows, from the fastest: x = 2 / period above `above` (or from `from` on the last row).
struct PulseRowDef {
  FP32 above, upto;
  INT16U source, divider;
};
// Each row's `above` is the next row's `upto`, so there is no gap from 0.04 to 2000, and x = 500
// belongs to the 5 MHz row. Within a row hz / x stays between 10000 and 50000, which fits the
// 16-bit load.
constexpr std::array<PulseRowDef, 7> kPulseRows = {{
    {500.0f, 2000.0f, 0, 1},  // 20 MHz master
    {100.0f, 500.0f, 3, 2},   // 5 MHz
    {20.0f, 100.0f, 4, 1},    // 1 MHz
    {5.0f, 20.0f, 4, 5},      // 200 kHz
    {1.0f, 5.0f, 5, 2},       // 50 kHz
    {0.2f, 1.0f, 6, 1},       // 10 kHz
    {0.04f, 0.2f, 6, 5},      // 2 kHz; this row includes its lower end
}};

struct GateRowDef {
  // `from` is included, `below` is not.
  INT32U from, below;
  INT16U gate_ms, source, divider, load;
};
// The load is gate_ms times the ticks per millisecond: 2000 ms at 10 kHz / 2, or 5 ticks per ms,
// gives 10000. Row order matters because GateSource derives the level from the position.
constexpr std::array<GateRowDef, 6> kGateRows = {{
    {2000000, 6000000, 10, 4, 1, 10000},
    {600000, 2000000, 20, 4, 1, 20000},
    {120000, 600000, 100, 5, 1, 10000},
    {50000, 120000, 200, 5, 1, 20000},
    {10000, 50000, 1000, 6, 1, 10000},
    {5000, 10000, 2000, 6, 2, 10000},
}};

struct ManualRowDef {
  INT32S upto_ms;
  INT16U source, divider;
};
// Must stay sorted by `upto_ms`, since the first row that reaches g is taken. The limits keep the
// load at 60000 or less, as in 3 ms * 20000 or 300 ms * 200.
constexpr std::array<ManualRowDef, 8> kManualRows = {{
    {3, 0, 1}, {6, 3, 1}, {30, 3, 5}, {60, 4, 1}, {300, 4, 5}, {600, 5, 1}, {1000, 5, 2}, {2000, 5, 5},
}};

}  // namespace

double SourceHz(INT16U source) {
  switch (source) {
    case 3: return 10e6;
    case 4: return 1e6;
    case 5: return 1e5;
    case 6: return 1e4;
    case 7: return 1e3;
    default: return 0.0;
  }
}

Clock OutputClock(INT16U source, INT16U divider) {
  // A divider passed with source 0 is ignored; with another source it must not be 0.
  if (source == 0) return Master();
  return Clock{source, divider, SourceHz(source) / divider};
}

// A period of 0.5 s gives x = 4, the 50 kHz row and a load of 12500 ticks, which is 250 ms.
PulseRow PulseClock(FP32 period) {
  PulseRow r;
  const FP32 x = 2.0f / period;
  for (size_t i = 0; i < kPulseRows.size(); ++i) {
    const PulseRowDef& d = kPulseRows[i];
    const bool last = i + 1 == kPulseRows.size();
    // A zero, negative or NaN period matches no row, so `ok` stays false.
    if (!(x <= d.upto && (last ? x >= d.above : x > d.above))) continue;
    r.ok = true;
    r.clock = OutputClock(d.source, d.divider);
    r.load = static_cast<INT16U>(static_cast<FP32>(r.clock.hz) / x);
    return r;
  }
  return r;
}

GateRange GateSource(INT32U f) {
  GateRange r;
  for (const GateRowDef& d : kGateRows) {
    if (f < d.from || f >= d.below) continue;
    r.ok = true;
    r.gate_ms = d.gate_ms;
    r.clock = OutputClock(d.source, d.divider);
    r.load = d.load;
    // `d` has to be a reference into the table, as the level is its index plus 1: 300000 Hz lands
    // in the third row and gets level 3.
    r.level = static_cast<INT16U>(&d - kGateRows.data() + 1);
    return r;
  }
  return r;
}

ManualGate ManualGateClock(INT32S g) {
  ManualGate r;
  if (g <= 0 || g > 2000) return r;
  for (const ManualRowDef& d : kManualRows) {
    // For 100 ms the first four rows are passed over and 200 kHz is taken: load 100 * 200 = 20000.
    if (g > d.upto_ms) continue;
    r.ok = true;
    r.clock = OutputClock(d.source, d.divider);
    r.load = static_cast<INT16U>(g * static_cast<INT32S>(r.clock.hz / 1000));
    return r;
  }
  return r;
}

PwmCounts PwmClockSearch(FP32 low_ms, FP32 high_ms) {
  PwmCounts best;
  const double longest = low_ms > high_ms ? low_ms : high_ms;
  // Highest rate at which the longer phase still fits in 65536 counts; the master clock therefore
  // serves phases up to 3.2768 ms.
  const double usable = 65536000.0 / longest;
  if (usable >= kMasterHz) {
    best.ok = true;
    best.clock = Master();
    const double lc = std::trunc(double(low_ms) * 20000.0), hc = std::trunc(double(high_ms) * 20000.0);
    best.low = lc < 2 ? 2 : static_cast<INT32U>(lc);
    best.high = hc < 2 ? 2 : static_cast<INT32U>(hc);
    return best;
  }
  for (INT16U s = kFirstSource; s <= kLastSource; ++s) {
    for (INT16U d = 1; d <= kMaxDivider; ++d) {
      const Clock c = OutputClock(s, d);
      if (c.hz > usable) continue;
      const double lx = double(low_ms) * c.hz / 1000.0, hx = double(high_ms) * c.hz / 1000.0;
      double lc = std::trunc(lx), hc = std::trunc(hx);
      if (lc < 3) lc = 2;
      if (hc < 3) hc = 2;
      const double lf = lx - lc, hf = std::trunc(hx) - hc;
      // Dividing by the rate turns counts into seconds, so candidates on different clocks can be
      // compared.
      const double err = std::sqrt(lf * lf + hf * hf) / c.hz;
      // The `ok` test admits the first candidate, because the initial error of 0 could not be
      // beaten. On a tie the earlier candidate stays.
      if (best.ok && !(err < best.error)) continue;
      best = PwmCounts{true, c, static_cast<INT32U>(lc), static_cast<INT32U>(hc), err};
    }
  }
  // Not ok when even 62.5 Hz is too fast, that is for a phase above 1048576 ms.
  return best;
}

GateCount PwmGateSearch(double gate_ms) {
  GateCount best;
  const double usable = 65535000.0 / gate_ms;
  if (usable >= kMasterHz) {
    const double exact = gate_ms * 20000.0;
    double count = std::ceil(exact);
    if (count < 2) count = 2;
    return GateCount{true, Master(), static_cast<INT32U>(count), (count - exact) / kMasterHz};
  }
  for (INT16U s = kFirstSource; s <= kLastSource; ++s) {
    for (INT16U d = 1; d <= kMaxDivider; ++d) {
      const Clock c = OutputClock(s, d);
      if (c.hz > usable) continue;
      const double exact = gate_ms * c.hz / 1000.0;
      // Rounding up keeps the gate from being shorter than asked. For 10 ms the first usable clock
      // is 5 MHz (source 3, divider 2) with count 50000 and error 0, so no later one replaces it.
      double count = std::ceil(exact);
      if (count < 3) count = 2;
      const double err = (count - exact) / c.hz;
      if (best.ok && !(err < best.error)) continue;
      best = GateCount{true, c, static_cast<INT32U>(count), err};
    }
  }
  return best;
}

Clock PwmInputClock(FP32 f) {
  // The upper bounds are inclusive: 10 Hz is captured at 1 kHz, 100 ticks per period, and 1000 Hz
  // at 2 MHz, 2000 ticks.
  if (f <= 10.0f) return OutputClock(7, 1);    // 1 kHz
  if (f <= 100.0f) return OutputClock(6, 1);   // 10 kHz
  if (f <= 1000.0f) return OutputClock(3, 5);  // 2 MHz
  return Master();
}

}  // namespace lum::quorvel

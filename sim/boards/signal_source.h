// An analog input signal of a simulated board: a constant, a sine or a ramp, with an optional
// deterministic noise. Board models and the shared converter parts evaluate it at signal time.
#pragma once

#include <cmath>
#include <cstdint>

namespace lumsim {

struct Signal {
  enum Kind { Constant, Sine, Ramp } kind = Constant;
  double volts = 0;      // constant level, or the centre of a sine or ramp
  double amplitude = 0;  // sine peak, or half the ramp's span (the ramp runs volts -/+ amplitude)
  double freq_hz = 0;    // sine frequency or ramps per second
  double noise = 0;      // peak of a deterministic noise added to each conversion (volts)
};

// A board whose analog inputs take configured signals: the LUMDAQ_SIM keys sig0=..., sig1=...
// reach every model that offers this interface (sim/signal_option.h).
class SignalInputs {
 public:
  virtual ~SignalInputs() = default;
  virtual unsigned signal_channels() const = 0;
  virtual void set_signal(unsigned channel, const Signal& s) = 0;
};

// The signal's level at time t (seconds), without noise.
inline double signal_at(const Signal& s, double t) {
  constexpr double kPi = 3.14159265358979323846;
  switch (s.kind) {
    case Signal::Sine:
      return s.volts + s.amplitude * std::sin(2 * kPi * s.freq_hz * t);
    case Signal::Ramp: {
      double ph = s.freq_hz * t;
      ph -= std::floor(ph);
      return s.volts - s.amplitude + 2 * s.amplitude * ph;
    }
    default:
      return s.volts;
  }
}

// A reproducible value in [-1, 1] for conversion n (an integer hash, no state).
inline double signal_noise_unit(uint32_t n) {
  uint32_t x = n * 0x9E3779B1u;
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  return double(x) / 2147483647.5 - 1.0;
}

}  // namespace lumsim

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

// A signal sampled at t0 + k / rate for increasing k (a paced acquisition), without a sin per
// sample for a sine: a phasor turned by the angle of the last stride, taken back to the exact
// value of signal_at every kAnchor samples and whenever the stride or the signal changes (the
// rotations in between stay within about 1e-14 of the amplitude). Other kinds go to signal_at.
class PacedSignal {
 public:
  double at(const Signal& s, double t0, double rate, uint64_t k) {
    if (s.kind != Signal::Sine) return signal_at(s, t0 + double(k) / rate);
    constexpr double kPi = 3.14159265358979323846;
    const bool same = valid_ && t0 == t0_ && rate == rate_ && s.freq_hz == freq_ && k > k_;
    if (same && k - k_ == stride_ && turns_ < kAnchor) {
      const double sn = sin_ * rot_cos_ + cos_ * rot_sin_;
      cos_ = cos_ * rot_cos_ - sin_ * rot_sin_;
      sin_ = sn;
      ++turns_;
    } else {
      if (same && k - k_ != stride_) {
        stride_ = k - k_;
        const double step = 2 * kPi * s.freq_hz * (double(stride_) / rate);
        rot_sin_ = std::sin(step);
        rot_cos_ = std::cos(step);
      } else if (!same) {
        stride_ = 0;  // the next call sets the stride
      }
      const double arg = 2 * kPi * s.freq_hz * (t0 + double(k) / rate);
      sin_ = std::sin(arg);
      cos_ = std::cos(arg);
      turns_ = 0;
      valid_ = true;
      t0_ = t0;
      rate_ = rate;
      freq_ = s.freq_hz;
    }
    k_ = k;
    return s.volts + s.amplitude * sin_;
  }

 private:
  static constexpr unsigned kAnchor = 64;
  bool valid_ = false;
  double t0_ = 0, rate_ = 0, freq_ = 0;
  uint64_t k_ = 0, stride_ = 0;
  double sin_ = 0, cos_ = 1, rot_sin_ = 0, rot_cos_ = 1;
  unsigned turns_ = 0;
};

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

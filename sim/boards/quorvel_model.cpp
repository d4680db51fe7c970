// The Quorvel board model (see quorvel_model.h for the register map and the latch rules).
#include "quorvel_model.h"

#include <cmath>
#include <cstdio>

namespace lumsim {

namespace {

// Turns register writes and a test's input signals into the counts a driver reads back. A write
// just stores mode, load, hold or command; the strobe then runs apply() on each selected counter,
// and command 6 has latch_value() compute hold, so a driver must write the command, strobe, then
// read. Event counts grow in time_advanced() and add_pulses(), while gate and phase results are
// computed from the registers and inputs at the latch. Register and input accesses hold mu_;
// apply(), latch_value() and the _locked helpers expect it held and must not lock it again, as
// std::mutex is not recursive.
constexpr uint32_t kDoLatch = 0x00, kDiPort = 0x01, kStrobe = 0x20, kFreqOut0 = 0x50;
constexpr unsigned kCounters = 8;

// Mode word fields.
constexpr unsigned mode_low(uint16_t m) { return m & 0xFFu; }
constexpr unsigned mode_source(uint16_t m) { return (m >> 8) & 0xFu; }
constexpr unsigned mode_top(uint16_t m) { return m >> 12; }
constexpr bool phase_mode(uint16_t m) { return mode_top(m) == 0xA || mode_top(m) == 0xF; }
// The source nibble is left out of the test, so 0xA040 and 0xA840 both match.
constexpr bool is_pulse_width(uint16_t m) { return phase_mode(m) && mode_low(m) == 0x40; }
constexpr bool is_capture(uint16_t m) { return phase_mode(m) && mode_low(m) == 0x48; }
constexpr bool is_gated_edges(uint16_t m) { return mode_top(m) == 0x9 && mode_low(m) == 0x48; }
constexpr bool is_gate(uint16_t m) { return mode_low(m) == 0x16; }
constexpr bool is_pwm(uint16_t m) { return mode_low(m) == 0x36; }
constexpr bool is_pwm_gate(uint16_t m) { return mode_low(m) == 0x26; }
constexpr bool counts_high_phase(uint16_t m) { return mode_top(m) == 0xA; }

// Clock of an output source code (bits 11-8 of a frequency output register).
double output_source_hz(unsigned code) {
  switch (code) {
    case 3: return 10e6;
    case 4: return 1e6;
    case 5: return 1e5;
    case 6: return 1e4;
    case 7: return 1e3;
    // Zero stands for no clock; code that divides by a rate has to test for it first.
    default: return 0.0;
  }
}

// A byte write keeps the other half of the word: 0x1234 with 0xAB written at an odd offset becomes
// 0xAB34, at an even one 0x12AB.
uint16_t replace_lane(uint16_t word, uint32_t offset, unsigned width, uint32_t value) {
  if (width >= 2) return uint16_t(value);
  return (offset & 1u) ? uint16_t((word & 0x00FFu) | ((value & 0xFFu) << 8))
                       : uint16_t((word & 0xFF00u) | (value & 0xFFu));
}

uint32_t lane(uint16_t word, uint32_t offset, unsigned width) {
  if (width >= 2) return word;
  return (offset & 1u) ? (word >> 8) & 0xFFu : word & 0xFFu;
}

}  // namespace

QuorvelModel::QuorvelModel(uint32_t) {}

// With register 0x1409, source code 4 gives 1 MHz and divider field 9 divides by 10, so the result
// is 100 kHz. The caller must keep k below 8.
double QuorvelModel::output_hz_locked(unsigned k) const {
  const uint16_t r = fout_[k];
  if (!(r & 0x1000u)) return 0.0;
  return output_source_hz((r >> 8) & 0xFu) / double((r & 0xFu) + 1u);
}

double QuorvelModel::source_hz_locked(unsigned n) const {
  const unsigned src = mode_source(c_[n].mode);
  if (src == 0) return kMasterHz;
  // Codes 4 to 11 map to outputs 0 to 7, so a counter's rate follows later changes to that output
  // register.
  if (src >= 4 && src < 12) return output_hz_locked(src - 4);
  if (src == 2 || src == 12) return in_[n].hz;
  return 0.0;
}

uint16_t QuorvelModel::latch_value(unsigned n) {
  // Forced values are used up first, one per latch and in the order queued, whatever the mode.
  if (!forced_[n].empty()) {
    const uint16_t v = forced_[n].front();
    forced_[n].pop_front();
    return v;
  }
  const Counter& k = c_[n];
  // Clearing bit 0 makes both counters of a pair see one signal: counter 5 reads input 4.
  const Input& sig = in_[n & ~1u];
  if (is_gated_edges(k.mode) && (n & 1u) && is_gate(c_[n - 1].mode)) {
    const double gate_hz = source_hz_locked(n - 1);
    const double gate_s = gate_hz > 0 ? c_[n - 1].load / gate_hz : 0.0;
    // Example: load 20000 at 20 MHz opens the gate for 1 ms, a 5 kHz input gives 5 edges, and hold
    // becomes 6. The 1e-9 keeps a product that rounds to just under a whole number from losing an
    // edge.
    return uint16_t(1u + uint32_t(std::floor(sig.hz * gate_s + 1e-9)));
  }
  if (is_pulse_width(k.mode) || is_capture(k.mode)) {
    // This return also keeps the division by sig.hz below from seeing zero.
    if (!(sig.hz > 0)) return is_capture(k.mode) ? 0xFFFFu : k.load;
    const double share = counts_high_phase(k.mode) ? sig.duty : 1.0 - sig.duty;
    // Example: 1 kHz at duty 0.25 is high for 250 us, which is 5000 ticks of 20 MHz. A capture in
    // mode 0xA048 returns 5000; pulse width in mode 0xA040 with load 65535 returns 60535.
    const double ticks = std::floor(share / sig.hz * source_hz_locked(n) + 1e-9);
    if (is_capture(k.mode)) return ticks >= 65535.0 ? 0xFFFFu : uint16_t(ticks);
    return ticks > k.load ? 0u : uint16_t(k.load - uint32_t(ticks));
  }
  // The count wraps at 65536, so 65537.5 events read as 1.
  return uint16_t(uint64_t(std::floor(k.events)) & 0xFFFFu);
}

// Runs the stored command, which stays in place, so another strobe repeats it. Latching changes
// neither running nor events, and a stopped counter can still be latched.
void QuorvelModel::apply(unsigned n) {
  Counter& k = c_[n];
  ++k.strobes;
  switch (k.command) {
    case 0: k.running = false; break;
    case 7: k.running = false; k.events = 0; break;
    case 4:
    case 5: k.running = true; k.events = 0; break;
    case 6: k.hold = latch_value(n); break;
    default: break;  // 1 arms the counter
  }
}

uint32_t QuorvelModel::read(uint32_t offset, unsigned width) {
  std::lock_guard<std::mutex> lk(mu_);
  // The width has to be tested before the counter block, because a word read at offset 0 means
  // counter 0's mode.
  if (width == 1 && offset == kDoLatch) return do_latch_;
  if (width == 1 && offset == kDiPort) return di_;
  if (offset >= kFreqOut0 && offset < kFreqOut0 + 2 * kCounters) return lane(fout_[(offset - kFreqOut0) / 2], offset, width);
  if (offset < 8 * kCounters) {
    // Each counter takes 8 bytes: offset 0x1C is counter 3, register 4, its hold value.
    const Counter& k = c_[offset / 8];
    switch (offset % 8) {
      case 0: case 1: return lane(k.mode, offset, width);
      case 2: case 3: return lane(k.load, offset, width);
      case 4: case 5: return lane(k.hold, offset, width);
      case 6: return k.command;
      default: return 0;
    }
  }
  return 0;
}

void QuorvelModel::write(uint32_t offset, unsigned width, uint32_t value) {
  std::lock_guard<std::mutex> lk(mu_);
  if (width == 1 && offset == kDoLatch) {
    do_latch_ = uint8_t(value);
    return;
  }
  if (width == 1 && offset == kStrobe) {
    // A value of 0x05 applies the commands of counters 0 and 2 within one lock, so no other thread
    // sees the strobe half done.
    for (unsigned n = 0; n < kCounters; ++n)
      if (value & (1u << n)) apply(n);
    return;
  }
  if (offset >= kFreqOut0 && offset < kFreqOut0 + 2 * kCounters) {
    uint16_t& r = fout_[(offset - kFreqOut0) / 2];
    r = replace_lane(r, offset, width, value);
    return;
  }
  if (offset < 8 * kCounters) {
    Counter& k = c_[offset / 8];
    switch (offset % 8) {
      case 0: case 1: k.mode = replace_lane(k.mode, offset, width, value); break;
      case 2: case 3: k.load = replace_lane(k.load, offset, width, value); break;
      case 4: case 5: k.hold = replace_lane(k.hold, offset, width, value); break;
      case 6: k.command = uint8_t(value); break;  // a word write keeps its low byte
      default: break;
    }
  }
}

void QuorvelModel::time_advanced(uint64_t, uint64_t delta_usec) {
  std::lock_guard<std::mutex> lk(mu_);
  for (unsigned n = 0; n < kCounters; ++n) {
    Counter& k = c_[n];
    const uint16_t m = k.mode;
    // These modes are skipped because their results come from load, hold and the input signal, not
    // from elapsed time.
    if (!k.running || is_gate(m) || is_gated_edges(m) || phase_mode(m) || is_pwm(m) || is_pwm_gate(m)) continue;
    // Fractions are kept between calls: 500 Hz over two 1 ms steps adds 0.5 twice and makes one
    // edge.
    k.events += source_hz_locked(n) * double(delta_usec) * 1e-6;
  }
}

void QuorvelModel::use_demo_defaults() {
  // Counters 0, 2, 4 and 6 get 1, 2, 3 and 4 kHz. set_input() takes the lock itself, so it must
  // not be held here.
  for (unsigned n = 0; n < kCounters; n += 2) set_input(n, 1000.0 * (n / 2 + 1));
}

void QuorvelModel::set_input(unsigned n, double hz, double duty) {
  std::lock_guard<std::mutex> lk(mu_);
  if (n < kCounters) in_[n] = Input{hz, duty};
}

void QuorvelModel::add_pulses(unsigned n, uint32_t pulses) {
  std::lock_guard<std::mutex> lk(mu_);
  // Pulses sent to a stopped counter are dropped, and a later start clears those already counted.
  if (n < kCounters && c_[n].running) c_[n].events += pulses;
}

void QuorvelModel::force_hold(unsigned n, uint16_t value) {
  std::lock_guard<std::mutex> lk(mu_);
  if (n < kCounters) forced_[n].push_back(value);
}

void QuorvelModel::set_digital_input(uint8_t v) {
  std::lock_guard<std::mutex> lk(mu_);
  di_ = v;
}

QuorvelModel::Counter QuorvelModel::counter(unsigned n) const {
  std::lock_guard<std::mutex> lk(mu_);
  return n < kCounters ? c_[n] : Counter{};
}

uint16_t QuorvelModel::freq_output_reg(unsigned k) const {
  std::lock_guard<std::mutex> lk(mu_);
  return k < kCounters ? fout_[k] : 0;
}

double QuorvelModel::freq_output_hz(unsigned k) const {
  std::lock_guard<std::mutex> lk(mu_);
  return k < kCounters ? output_hz_locked(k) : 0.0;
}

double QuorvelModel::source_hz(unsigned n) const {
  std::lock_guard<std::mutex> lk(mu_);
  return n < kCounters ? source_hz_locked(n) : 0.0;
}

uint8_t QuorvelModel::digital_output() const {
  std::lock_guard<std::mutex> lk(mu_);
  return do_latch_;
}

QuorvelModel::Pwm QuorvelModel::pwm(unsigned n) const {
  std::lock_guard<std::mutex> lk(mu_);
  Pwm p;
  if (n >= kCounters || !is_pwm(c_[n].mode)) return p;
  const Counter& k = c_[n];
  p.configured = true;
  p.running = k.running;
  p.counted = (k.mode & 0x1000u) != 0;
  p.clock_hz = source_hz_locked(n);
  // Example: load 999 and hold 2999 at 1 MHz give 1000 low and 3000 high ticks, so a 4 ms period
  // and duty 0.75.
  const double low = double(k.load) + 1, high = double(k.hold) + 1;
  if (p.clock_hz > 0) p.period_s = (low + high) / p.clock_hz;
  p.duty = high / (low + high);
  // The gate is the counter just below, so counter 0 can have none; gate_s and pulses then stay 0.
  if (p.counted && n > 0 && is_pwm_gate(c_[n - 1].mode)) {
    const double gate_hz = source_hz_locked(n - 1);
    if (gate_hz > 0) p.gate_s = (double(c_[n - 1].hold) + 1) / gate_hz;
    // A 40 ms gate over a 4 ms period gives 10 pulses; the small addition guards against a
    // quotient just under 10.
    if (p.period_s > 0) p.pulses = uint32_t(std::floor(p.gate_s / p.period_s + 1e-9));
  }
  return p;
}

double QuorvelModel::pulse_period_s(unsigned n) const {
  std::lock_guard<std::mutex> lk(mu_);
  if (n >= kCounters || !is_gate(c_[n].mode)) return 0.0;
  const double hz = source_hz_locked(n);
  // Load 500 at 1 MHz gives a period of 1 ms; without a clock the result is 0.
  return hz > 0 ? 2.0 * c_[n].load / hz : 0.0;
}

std::string QuorvelModel::describe() const {
  std::lock_guard<std::mutex> lk(mu_);
  char b[160];
  unsigned running = 0, outputs = 0;
  for (unsigned n = 0; n < kCounters; ++n) {
    running += c_[n].running;
    outputs += (fout_[n] & 0x1000u) != 0;
  }
  std::snprintf(b, sizeof b, "quorvel: %u counters running, %u frequency outputs on, input 0 %.1f Hz, DO 0x%02X",
                running, outputs, in_[0].hz, do_latch_);
  return b;
}

std::unique_ptr<BoardModel> make_quorvel_model(uint32_t device_type) {
  return std::make_unique<QuorvelModel>(device_type);
}

}  // namespace lumsim

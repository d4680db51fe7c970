// The 8254 timer model.
//
// Counting is computed from the number of input pulses since the last load, so a clock that
// advances by millions of pulses at once costs no more than a single pulse. Modes 1 and 5
// (gate-triggered) have no gate here and count as modes 0 and 4.
#include "timer8254.h"

namespace lumsim {

namespace {

uint32_t bcd_decode(uint16_t w) {
  uint32_t v = 0;
  for (int shift = 12; shift >= 0; shift -= 4) v = v * 10 + ((w >> shift) & 0xF) % 10;
  return v;
}

uint16_t bcd_encode(uint32_t v) {
  uint16_t w = 0;
  for (int shift = 0; shift <= 12; shift += 4) {
    w = uint16_t(w | ((v % 10) << shift));
    v /= 10;
  }
  return w;
}

}  // namespace

Timer8254::Timer8254(uint32_t base, uint32_t stride, uint32_t control)
    : base_(base), stride_(stride), control_(control) {}

int Timer8254::counter_at(uint32_t offset) const {
  for (unsigned n = 0; n < 3; ++n)
    if (offset == base_ + n * stride_) return int(n);
  if (offset == control_) return 3;
  return -1;
}

bool Timer8254::claims(uint32_t offset) const { return counter_at(offset) >= 0; }

void Timer8254::reset() {
  for (Counter& k : k_) k = Counter();
  control_writes_ = 0;
}

uint32_t Timer8254::modulus(const Counter& k) const { return k.bcd ? 10000u : 65536u; }

uint32_t Timer8254::cycle(const Counter& k) const {
  uint32_t n = k.bcd ? bcd_decode(k.programmed) : k.programmed;
  return n ? n : modulus(k);
}

uint16_t Timer8254::encode(const Counter& k, uint32_t v) const {
  return k.bcd ? bcd_encode(v % 10000u) : uint16_t(v & 0xFFFFu);
}

uint32_t Timer8254::current(const Counter& k) const {
  if (!k.armed) return k.value;
  const uint32_t m = modulus(k);
  const uint32_t p = cycle(k);
  switch (k.mode) {
    case 2: {
      uint32_t cur = p - uint32_t(k.since_load % p);  // p, p-1, ..., 1, p, ...
      return cur % m;
    }
    case 3: {
      // Two half periods, each counting down by 2 (an odd period has the longer half high).
      uint32_t ph = uint32_t(k.since_load % p);
      uint32_t hi = (p + 1) / 2;
      uint32_t cur = ph < hi ? p - 2 * ph : (p & ~1u) - 2 * (ph - hi);
      return cur % m;
    }
    default: {  // 0, 1, 4, 5: count down, wrapping through 0
      uint32_t n = k.bcd ? bcd_decode(k.programmed) : k.programmed;
      return uint32_t((n + m - k.since_load % m) % m);
    }
  }
}

bool Timer8254::out(const Counter& k) const {
  if (!k.armed) return k.mode != 0;  // mode 0 drives OUT low from the control word on
  const uint32_t p = cycle(k);
  switch (k.mode) {
    case 0:
    case 1:
      return k.since_load >= p;
    case 2:
      return current(k) != 1;
    case 3:
      return (k.since_load % p) < (p + 1) / 2;
    default:  // 4, 5: a low strobe of one clock at terminal count
      return k.since_load != p;
  }
}

void Timer8254::load(Counter& k, uint16_t word) {
  k.programmed = word;
  k.armed = true;
  k.null_count = false;
  k.since_load = 0;
}

void Timer8254::command(uint8_t v) {
  ++control_writes_;
  const unsigned sc = v >> 6;
  if (sc == 3) {  // read-back: bit 5 clear latches counts, bit 4 clear latches status
    for (unsigned n = 0; n < 3; ++n) {
      if (!(v & (2u << n))) continue;
      Counter& k = k_[n];
      if (!(v & 0x10) && !k.status_latched) {
        k.status = uint8_t((out(k) ? 0x80 : 0) | (k.null_count ? 0x40 : 0) | (k.rw << 4) |
                           (k.raw_mode << 1) | (k.bcd ? 1 : 0));
        k.status_latched = true;
      }
      if (!(v & 0x20) && !k.count_latched) {
        k.latched = encode(k, current(k));
        k.count_latched = true;
      }
    }
    return;
  }
  Counter& k = k_[sc];
  const unsigned rw = (v >> 4) & 3;
  if (rw == 0) {  // counter latch; a count already latched and not yet read stays
    if (!k.count_latched) {
      k.latched = encode(k, current(k));
      k.count_latched = true;
    }
    return;
  }
  k.value = current(k);  // the count holds until a new one is loaded
  k.rw = rw;
  k.raw_mode = (v >> 1) & 7;
  k.mode = k.raw_mode > 5 ? k.raw_mode - 4 : k.raw_mode;
  k.bcd = v & 1;
  k.armed = false;
  k.null_count = true;
  k.write_msb_next = false;
  k.read_msb_next = false;
  k.count_latched = false;
  k.status_latched = false;
  k.since_load = 0;
  ++k.control_words;
}

void Timer8254::write(uint32_t offset, uint8_t value) {
  int n = counter_at(offset);
  if (n < 0) return;
  if (n == 3) {
    command(value);
    return;
  }
  Counter& k = k_[n];
  switch (k.rw) {
    case 1:
      load(k, value);
      break;
    case 2:
      load(k, uint16_t(value << 8));
      break;
    default:  // low then high (also before any control word)
      if (!k.write_msb_next) {
        if (k.mode == 0 && k.armed) {  // mode 0: the first byte stops counting
          k.value = current(k);
          k.armed = false;
        }
        k.write_low = value;
        k.write_msb_next = true;
      } else {
        load(k, uint16_t(k.write_low | (value << 8)));
        k.write_msb_next = false;
      }
      break;
  }
}

uint8_t Timer8254::read(uint32_t offset) {
  int n = counter_at(offset);
  if (n < 0 || n == 3) return 0xFF;
  Counter& k = k_[n];
  if (k.status_latched) {
    k.status_latched = false;
    return k.status;
  }
  const bool latched = k.count_latched;
  const uint16_t w = latched ? k.latched : encode(k, current(k));
  uint8_t b;
  switch (k.rw) {
    case 1:
      b = uint8_t(w);
      k.count_latched = false;
      break;
    case 2:
      b = uint8_t(w >> 8);
      k.count_latched = false;
      break;
    default:
      if (!k.read_msb_next) {
        b = uint8_t(w);
        k.read_msb_next = true;
      } else {
        b = uint8_t(w >> 8);
        k.read_msb_next = false;
        k.count_latched = false;
      }
      break;
  }
  return b;
}

uint64_t Timer8254::clock(unsigned c, uint64_t pulses) {
  if (c > 2 || pulses == 0) return 0;
  Counter& k = k_[c];
  if (!k.armed) return 0;
  const uint64_t s = k.since_load, e = s + pulses;
  uint64_t cycles;
  if (k.mode == 2 || k.mode == 3) {
    const uint64_t p = cycle(k);
    cycles = e / p - s / p;
  } else {  // terminal counts: the count reaches 0 after `n` pulses, then every modulus pulses
    const uint64_t m = modulus(k);
    const uint64_t first = cycle(k);
    auto reached = [&](uint64_t x) { return x >= first ? (x - first) / m + 1 : 0; };
    cycles = reached(e) - reached(s);
  }
  k.since_load = e;
  return cycles;
}

uint32_t Timer8254::loaded(unsigned c) const {
  if (c > 2) return 0;
  return k_[c].programmed ? k_[c].programmed : 65536u;
}

uint16_t Timer8254::programmed(unsigned c) const { return c > 2 ? 0 : k_[c].programmed; }
uint32_t Timer8254::period(unsigned c) const { return c > 2 ? 0 : cycle(k_[c]); }
unsigned Timer8254::mode(unsigned c) const { return c > 2 ? 0 : k_[c].mode; }
bool Timer8254::bcd(unsigned c) const { return c <= 2 && k_[c].bcd; }
unsigned Timer8254::rw(unsigned c) const { return c > 2 ? 0 : k_[c].rw; }
bool Timer8254::armed(unsigned c) const { return c <= 2 && k_[c].armed; }
uint16_t Timer8254::count(unsigned c) const { return c > 2 ? 0 : encode(k_[c], current(k_[c])); }
bool Timer8254::output(unsigned c) const { return c <= 2 && out(k_[c]); }
unsigned Timer8254::control_writes() const { return control_writes_; }
unsigned Timer8254::control_writes(unsigned c) const { return c > 2 ? 0 : k_[c].control_words; }
uint64_t Timer8254::pulses_seen(unsigned c) const { return c > 2 ? 0 : k_[c].since_load; }

double Timer8254::output_hz(unsigned c, double input_hz) const {
  if (c > 2) return 0.0;
  const Counter& k = k_[c];
  if (!k.armed || (k.mode != 2 && k.mode != 3)) return 0.0;
  return input_hz / double(cycle(k));
}

}  // namespace lumsim

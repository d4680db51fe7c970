// The queue + FIFO analog converter (see queue_converter.h).
#include "queue_converter.h"

#include <cmath>

namespace lumsim {

// Simulates a scanning converter whose per-channel range bytes also steer the scan. Each
// conversion samples the entry at the scan pointer, passes the volts through the optional front
// end, turns them into a code and steps the pointer. Software-triggered samples enter the FIFO
// directly or wait in a pending list that status polls count down, so poll_empty() drives delivery
// as well as reporting it.
QueueConverter::QueueConverter(const ConverterLayout& layout)
    : layout_(layout), signals_(layout.channels), range_(layout.channels, 0) {}

// ------------------------------------------------------------------ queue

void QueueConverter::set_start(unsigned channel) {
  start_ = channel % layout_.channels;
  ptr_ = start_;
}

void QueueConverter::set_stop(unsigned channel) { stop_ = channel % layout_.channels; }

void QueueConverter::write_range(uint8_t range_byte) {
  const unsigned p = layout_.channels;
  // Both ends must be set before this call. With 8 channels, start 6 and stop 1 fill entries 6, 7,
  // 0 and 1.
  for (unsigned c = start_, n = 0; n < p; c = (c + 1) % p, ++n) {
    range_[c] = range_byte;
    if (c == stop_) break;
  }
}

void QueueConverter::reset_scan() {
  fifo_.clear();
  pending_.clear();
  ptr_ = start_;
}

unsigned QueueConverter::next_channel(unsigned c) const {
  const unsigned p = layout_.channels;
  c %= p;
  const bool diff = range_[c] & 0x20;
  // A differential entry also uses the next channel, so reaching the stop through that partner
  // ends the scan too: with start 0, stop 3 and entry 2 differential, 2 is followed by 0 and not
  // 4.
  if (c == stop_ || (diff && (c + 1) % p == stop_)) return start_;
  return (c + (diff ? 2 : 1)) % p;
}

// ------------------------------------------------------------------ conversion

double QueueConverter::full_scale(uint8_t range_byte) const {
  double fs = layout_.full_scale[range_byte & 0x1Fu];
  return fs > 0 ? fs : layout_.full_scale[0];
}

uint16_t QueueConverter::code_for(double volts, uint8_t range_byte) const {
  const double full = std::ldexp(1.0, int(layout_.bits));
  const double fs = full_scale(range_byte);
  const double ideal = (range_byte & 0x10) ? full * volts / fs : full / 2 + full / 2 * volts / fs;
  // Dither replaces the rounding half by a value that climbs from 0.0005 to 0.9995 over 1000
  // conversions. An ideal code of 100.3 then gives 101 in 300 of them and 100 in 700, which
  // averages 100.3.
  const double frac = dither_ ? (double(conversions_ % 1000u) + 0.5) / 1000.0 : 0.5;
  const double x = std::floor(ideal + frac);
  if (!(x >= 0)) return 0;  // also NaN
  if (x >= full - 1) return uint16_t(full - 1);
  return uint16_t(x);
}

double QueueConverter::signal_time() const {
  if (paced_ && rate_ > 0) return t0_ + double(paced_index_) / rate_;
  return now_;
}

double QueueConverter::input_volts(unsigned channel) const {
  double v = 0;
  if (override_ && override_(channel, &v)) return v;
  return signal_at(signal(channel), signal_time());
}

uint16_t QueueConverter::sample(unsigned c) {
  const uint8_t r = range_[c];
  if (tag_) return uint16_t((c & 0xFu) << 12 | (conversions_ & 0xFFFu));
  double v = input_volts(c);
  if (r & 0x20) v -= input_volts((c + 1) % layout_.channels);
  const double noise = signal(c).noise;
  if (noise != 0) v += noise * signal_noise_unit(uint32_t(conversions_));
  if (front_end_) v = front_end_(v, r);
  return code_for(v, r);
}

uint16_t QueueConverter::convert_next() {
  const unsigned c = ptr_;
  const uint16_t w = sample(c);
  ptr_ = next_channel(c);
  ++conversions_;
  if (paced_) ++paced_index_;
  return w;
}

void QueueConverter::software_trigger() {
  ++triggers_;
  const uint16_t w = convert_next();
  if (latency_ == 0) {
    // A full FIFO drops the sample, yet the scan pointer has already moved on.
    if (fifo_.size() < layout_.fifo) fifo_.push_back(w);
  } else {
    pending_.push_back(Pending{w, latency_});
  }
}

void QueueConverter::arm_external(bool on) {
  if (on && !external_) ext_polls_ = 0;
  external_ = on;
}

bool QueueConverter::poll_empty() {
  ++status_reads_;
  if (fifo_.empty()) {
    if (!pending_.empty()) {
      Pending& p = pending_.front();
      // The poll that finds zero delivers the sample, so a latency of 2 gives two empty polls and
      // data on the third. Only the front entry counts down, and only while the FIFO is empty.
      if (p.remaining == 0) {
        fifo_.push_back(p.word);
        pending_.pop_front();
      } else if (p.remaining != UINT_MAX) {
        --p.remaining;
      }
    } else if (external_ && ext_reads_ != UINT_MAX) {
      if (ext_polls_ >= ext_reads_) {
        fifo_.push_back(convert_next());
        ext_polls_ = 0;
      } else {
        ++ext_polls_;
      }
    }
  }
  return fifo_.empty();
}

uint16_t QueueConverter::pop() {
  // A sample whose countdown has run out can be read without one more status poll.
  if (fifo_.empty() && !pending_.empty() && pending_.front().remaining == 0) {
    fifo_.push_back(pending_.front().word);
    pending_.pop_front();
  }
  if (!fifo_.empty()) {
    last_ = fifo_.front();
    fifo_.pop_front();
  }
  return last_;
}

// ------------------------------------------------------------------ inputs and time

void QueueConverter::set_signal(unsigned channel, const Signal& s) {
  if (channel < signals_.size()) signals_[channel] = s;
}

void QueueConverter::set_voltage(unsigned channel, double volts) {
  set_signal(channel, Signal{Signal::Constant, volts, 0.0, 0.0, 0.0});
}

void QueueConverter::start_paced(double rate_hz) {
  paced_ = true;
  t0_ = now_;
  rate_ = rate_hz;
  paced_index_ = 0;
}

}  // namespace lumsim

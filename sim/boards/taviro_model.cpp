// The Taviro family board model.
#include "taviro_model.h"

#include <cmath>
#include <cstdio>

namespace lumsim {

namespace {

// Emulates the board at register level: reads and writes of byte offsets drive a scanned
// converter, its sample FIFO, two analog outputs and a three-counter timer. Software triggers and
// external-trigger polls both go through convert_next(), which samples the channel under the scan
// pointer, moves the pointer and advances the counts that time and dither the next sample. Samples
// wait in fifo_, or in pending_ until enough status polls have passed, and leave through reads of
// offset 0. time_advanced() supplies the clock for polled inputs and for the timer, while a
// running acquisition derives its time from the sample index.
constexpr double kPacerBaseHz = 10e6;  // counters 1 and 2 run from a 10 MHz time base

// Full scale in volts per gain code (0: the code is not valid on the board).
const double kTaviroFs[32] = {5, 2.5, 1.25, 0.625, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              10, 5, 2.5, 1.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// full_scale() indexes these tables with the three gain bits plus 16 for unipolar, so it reaches
// only entries 0-7 and 16-23.
const double kTaviroHgFs[32] = {5,  0.5, 0.05, 0.005, 10, 1, 0.1, 0.01, 0, 0, 0, 0, 0, 0, 0, 0,
                                10, 1,   0.1,  0.01,  0,  0, 0,   0,    0, 0, 0, 0, 0, 0, 0, 0};
// The unipolar half is all zero, so full_scale() falls back to the bipolar entry: range byte 0x12
// gives index 18, then index 2, which is 2.5 V.
const double kBelvaneFs[32] = {10, 5, 2.5, 1.25, 0.625, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0,  0, 0,   0,    0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

const std::vector<TaviroVariant>& taviro_variants() {
  // Built once and never changed, so pointers from taviro_variant() stay valid. The first entry is
  // also the constructor's fallback for unknown types.
  static const std::vector<TaviroVariant> all = {
      {"taviro", 0xC301u, 16, true, kTaviroFs, 4096, 2, true, true, 12, 1e6},
      {"taviro_l", 0x1C301u, 16, true, kTaviroFs, 4096, 0, true, true, 12, 1e6},
      {"taviro_hg", 0x2C301u, 16, true, kTaviroHgFs, 4096, 2, true, true, 12, 1e6},
      {"taviro_hgl", 0x3C301u, 16, true, kTaviroHgFs, 4096, 0, true, true, 12, 1e6},
      {"belvane_l", 0x1C302u, 16, false, kBelvaneFs, 1024, 0, true, true, 12, 1e6},
      {"belvane", 0x9050C302u, 16, false, kBelvaneFs, 1024, 2, true, true, 12, 1e6},
      {"corvix", 0x9050C303u, 32, true, kTaviroFs, 4096, 0, false, false, 12, 1e6},
      {"corvix_b", 0x9050E303u, 32, true, kTaviroFs, 4096, 0, false, false, 12, 1e6},
  };
  return all;
}

const TaviroVariant* taviro_variant(uint32_t device_type) {
  for (const TaviroVariant& v : taviro_variants())
    if (v.device_type == device_type) return &v;
  return nullptr;
}

TaviroModel::TaviroModel(uint32_t device_type)
    : TaviroModel(taviro_variant(device_type) ? *taviro_variant(device_type) : taviro_variants()[0],
                  device_type) {}

TaviroModel::TaviroModel(const TaviroVariant& variant, uint32_t device_type)
    : variant_(variant), type_(device_type) {
  signals_[0] = Signal{Signal::Sine, 0.0, 4.0, 1.0, 0.0};
  signals_[1] = Signal{Signal::Ramp, 0.0, 4.0, 0.5, 0.0};
  signals_[2] = Signal{Signal::Constant, 1.25, 0.0, 0.0, 0.0};
  for (unsigned c = 3; c < 32; ++c) signals_[c] = Signal{Signal::Constant, 0.1 * c, 0.0, 0.0, 0.0};
}

// ------------------------------------------------------------------ inputs and conversion

void TaviroModel::set_signal(unsigned channel, const Signal& s) {
  // Channels past 31 are dropped here, whereas signal() wraps them into the array.
  if (channel < 32) signals_[channel] = s;
}

void TaviroModel::set_voltage(unsigned channel, double volts) {
  set_signal(channel, Signal{Signal::Constant, volts, 0.0, 0.0, 0.0});
}

const Signal& TaviroModel::signal(unsigned channel) const { return signals_[channel % 32]; }

// Conversions of an acquisition are timed by index: started at 2 s with a rate of 1000 Hz, sample
// 500 is taken at 2.5 s, even if the board clock has not moved.
double TaviroModel::signal_time() const {
  if (acquiring_ && acq_rate_ > 0) return acq_t0_ + double(acq_index_) / acq_rate_;
  return double(now_usec_) / 1e6;
}

double TaviroModel::input_volts(unsigned channel) const {
  // The loop-back comes first and hides the signal configured for that channel.
  if (loop_ao_ >= 0 && int(channel) == loop_ai_) return ao_volts(unsigned(loop_ao_));
  // Each channel has its own phasor because a scan interleaves them. In a steady four-channel scan
  // each one sees a stride of 4; a shared phasor would keep meeting other frequencies and have to
  // restart.
  if (acquiring_ && acq_rate_ > 0) return paced_[channel % 32].at(signal(channel), acq_t0_, acq_rate_, acq_index_);
  return signal_at(signal(channel), signal_time());
}

double TaviroModel::full_scale(uint8_t range) const {
  unsigned code = (range & 7u) | ((range & 0x10) ? 16u : 0u);
  double fs = variant_.full_scale[code];
  if (fs <= 0) fs = variant_.full_scale[range & 7u];  // a code the board lacks: the bipolar one
  if (fs <= 0) fs = variant_.full_scale[0];
  return fs;
}

uint32_t TaviroModel::code_for(double volts, double fs, bool unipolar) const {
  const double full = double(1u << variant_.bits);
  // With 12 bits, 1.25 V on a bipolar 5 V range gives 2048 + 2048 * 0.25 = 2560; 2.5 V on a
  // unipolar 10 V range gives 1024.
  const double ideal = unipolar ? full * volts / fs : full / 2 + full / 2 * volts / fs;
  // A fixed 0.5 rounds to nearest. With dither, an ideal code of 2560.25 becomes 2561 in 250 of
  // 1000 successive conversions and 2560 in the rest.
  const double frac = dither_ ? (double(conversions_ % 1000u) + 0.5) / 1000.0 : 0.5;
  const double x = std::floor(ideal + frac);
  // Both limits are applied before the cast, since converting a negative, NaN or too large double
  // to uint32_t is undefined. Positive full scale computes as 4096 at 12 bits and saturates at
  // 4095.
  if (!(x >= 0)) return 0;  // also NaN
  if (x >= full - 1) return uint32_t(full) - 1;
  return uint32_t(x);
}

uint16_t TaviroModel::sample_word(unsigned c) {
  const unsigned p = variant_.channels;
  const uint8_t r = range_[c];
  const bool diff = variant_.differential && (r & 0x20);
  double v = input_volts(c);
  // The partner input wraps at the last channel. Noise is added once, after the subtraction, and
  // comes from channel c's signal alone.
  if (diff) v -= input_volts((c + 1) % p);
  const double noise = signal(c).noise;
  if (noise != 0) v += noise * signal_noise_unit(conversions_);
  uint32_t w = code_for(v, full_scale(r), (r & 0x10) != 0);
  // A 16-bit code leaves no room for a tag. Only four bits fit, so channel 17 is tagged as 1.
  if (variant_.bits == 12 && tag_) w |= (c & 0xFu) << 12;
  return uint16_t(w);
}

unsigned TaviroModel::next_channel(unsigned c) const {
  const unsigned p = variant_.channels;
  c %= p;
  const bool diff = variant_.differential && (range_[c] & 0x20);
  const unsigned stop = stop_ % p;
  // A pair ends the scan if either half is the stop channel: with start 0, stop 3 and differential
  // ranges, the order is 0, 2, 0.
  if (c == stop || (diff && (c + 1) % p == stop)) return start_ % p;
  return (c + (diff ? 2 : 1)) % p;
}

uint16_t TaviroModel::convert_next() {
  const unsigned c = ptr_ % variant_.channels;
  // Sample before advancing anything: sample_word() reads the conversion count for noise and
  // dither, and the acquisition index for signal time.
  const uint16_t w = sample_word(c);
  ptr_ = next_channel(c);
  ++conversions_;
  // The index counts conversions over all channels, so neighbours in a scan are one sample period
  // apart.
  if (acquiring_) ++acq_index_;
  return w;
}

void TaviroModel::trigger() {
  ++triggers_;
  if ((control_ & 0x0F) != 0x01) {  // not in software-trigger mode: no conversion
    ++ignored_triggers_;
    return;
  }
  const uint16_t w = convert_next();
  if (empty_reads_ == 0) {
    // A full FIFO drops the word, but the scan pointer and conversion count have already moved on.
    if (fifo_.size() < variant_.fifo) fifo_.push_back(w);
  } else {
    pending_.push_back(Pending{w, empty_reads_});
  }
}

uint8_t TaviroModel::status_read() {
  ++status_reads_;
  // Polling has side effects, but only while the FIFO is empty; queued samples freeze the
  // countdowns.
  if (fifo_.empty()) {
    if (!pending_.empty()) {
      Pending& p = pending_.front();
      // Only the front entry counts down. With a delay of 2, two polls report empty and the third
      // moves the word into the FIFO and reports it ready.
      if (p.remaining == 0) {
        fifo_.push_back(p.word);
        pending_.pop_front();
      } else if (p.remaining != UINT_MAX) {
        --p.remaining;
      }
    } else if ((control_ & 0x0F) == 0x0C && ext_reads_ != UINT_MAX) {
      // The external trigger is simulated by the polls themselves: once enough have passed, the
      // conversion happens here, at the time of that poll.
      if (ext_polls_ >= ext_reads_) {
        fifo_.push_back(convert_next());
        ext_polls_ = 0;
      } else {
        ++ext_polls_;
      }
    }
  }
  return fifo_.empty() ? 1 : 0;
}

void TaviroModel::set_control(uint16_t value) {
  const bool was_ext = (control_ & 0x0F) == 0x0C;
  control_ = value;
  // Only entering external-trigger mode restarts the poll count; writing the same mode again
  // leaves it running.
  if (!was_ext && (control_ & 0x0F) == 0x0C) ext_polls_ = 0;
}

// ------------------------------------------------------------------ registers

uint8_t TaviroModel::read_byte(uint32_t offset) {
  if (timer_.claims(offset)) return timer_.read(offset);
  // Forced bits show up in register reads only; mode decisions use control_ without them.
  const uint16_t ctrl = uint16_t(control_ | forced_);
  switch (offset) {
    case 0: {
      // A sample whose delay has run out can also be collected by a data read, without another
      // status poll.
      if (fifo_.empty() && !pending_.empty() && pending_.front().remaining == 0) {
        fifo_.push_back(pending_.front().word);
        pending_.pop_front();
      }
      if (!fifo_.empty()) {
        // The popped word is kept so that a later read of offset 1 returns its high byte; reading
        // offset 0 first is what selects the word.
        last_word_ = fifo_.front();
        fifo_.pop_front();
      }
      return uint8_t(last_word_);
    }
    case 1:
      return uint8_t(last_word_ >> 8);
    case 2:
      return range_[start_ % 32];
    case 4:
      return uint8_t(start_);
    case 5:
      return uint8_t(stop_);
    case 6:
      return uint8_t(ctrl);
    case 7:
      // Bit 0 of this byte is the empty flag and replaces control bit 8. The read counts as a
      // poll.
      return uint8_t(((ctrl >> 8) & 0xFE) | status_read());
    case 8:
      ++dummy_reads_;
      return 0;
    case 9:
      return reg9_;
    case 10:
    case 11:
    case 12:
    case 13:
      return uint8_t(ao_[(offset - 10) / 2] >> (8 * (offset & 1)));
    case 14:
      return ao_ref_;
    case 16:
    case 17:
      return di_[offset - 16];
    default:
      return 0;
  }
}

uint32_t TaviroModel::read(uint32_t offset, unsigned width) {
  uint32_t v = 0;
  if (read_extra(offset, width, &v)) return v;
  if (width > 4) width = 4;
  unsigned i = 0;
  if (offset == 0 && width >= 2) {  // one data word, popped once
    (void)read_byte(0);
    v = last_word_;
    // Both bytes come from the popped word; a wider read goes on with offset 2.
    i = 2;
  }
  for (; i < width; ++i) v |= uint32_t(read_byte(offset + i)) << (8 * i);
  return v;
}

void TaviroModel::write_byte(uint32_t offset, uint8_t value) {
  const unsigned p = variant_.channels;
  switch (offset) {
    case 0:
      trigger();
      break;
    case 2:  // the range of every channel from start to stop
      // Start and stop must be set before the range. The loop wraps like the scan: on 16 channels,
      // start 14 and stop 1 set 14, 15, 0 and 1. The count n bounds it to one pass.
      for (unsigned c = start_ % p, n = 0; n < p; c = (c + 1) % p, ++n) {
        range_[c] = value;
        if (c == stop_ % p) break;
      }
      break;
    case 4:
      start_ = value & 0x1Fu;
      ptr_ = start_ % p;
      break;
    case 5:
      stop_ = value & 0x1Fu;
      break;
    case 6:
      set_control(uint16_t((control_ & 0xFF00) | value));
      break;
    case 7:
      set_control(uint16_t((control_ & 0x00FF) | (value << 8)));
      break;
    case 8:
      fifo_.clear();
      // Delayed samples go too, or they would turn up in the FIFO after the clear.
      pending_.clear();
      ptr_ = start_ % p;
      break;
    case 9:
      reg9_ = value;
      ++reg9_writes_;
      break;
    case 10:
    case 11:
    case 12:
    case 13: {
      const unsigned ch = (offset - 10) / 2, sh = 8 * (offset & 1);
      ao_[ch] = uint16_t((ao_[ch] & ~(0xFFu << sh)) | (unsigned(value) << sh));
      // Only the high byte counts, so a low and high byte pair registers as one write, as a word
      // write does.
      if (offset & 1) ++ao_writes_[ch];
      break;
    }
    case 14:
      ao_ref_ = value;
      break;
    default:
      break;
  }
}

void TaviroModel::write(uint32_t offset, unsigned width, uint32_t value) {
  // A derived board gets the first chance at each write, before the timer and the registers here.
  if (write_extra(offset, width, value)) return;
  if (timer_.claims(offset)) {  // byte values, also when written as words
    timer_.write(offset, uint8_t(value));
    return;
  }
  if (width > 4) width = 4;
  if (offset == 0) {  // one trigger, whatever the width
    trigger();
    return;
  }
  if (offset == 6 && width >= 2) {
    set_control(uint16_t(value));
    return;
  }
  if ((offset == 10 || offset == 12) && width >= 2) {
    const unsigned ch = (offset - 10) / 2;
    ao_[ch] = uint16_t(value);
    ++ao_writes_[ch];
    // A 32-bit write at offset 10 sets both outputs: 0x08000400 puts 0x400 in channel 0 and 0x800
    // in channel 1.
    if (width > 2) write(offset + 2, width - 2, value >> 16);
    return;
  }
  for (unsigned i = 0; i < width; ++i) write_byte(offset + i, uint8_t(value >> (8 * i)));
}

// ------------------------------------------------------------------ acquisition

void TaviroModel::acquisition_started(const AcqStart& a) {
  if (a.trig_src == 0 && (a.divisor1 || a.divisor2)) {  // the kernel loads the pacer
    // The control word selects counter 1, mode 2, low byte then high byte. It must precede the
    // divisor bytes because it resets the byte order; 0xB4 does the same for counter 2.
    timer_.write(30, 0x74);
    timer_.write(26, uint8_t(a.divisor1));
    timer_.write(26, uint8_t(a.divisor1 >> 8));
    timer_.write(30, 0xB4);
    timer_.write(28, uint8_t(a.divisor2));
    timer_.write(28, uint8_t(a.divisor2 >> 8));
  }
  // Only the source bits change; the counter 0 clock selection in bit 6 survives.
  set_control(uint16_t((control_ & ~0x0Fu) | (a.trig_src == 1 ? 0x0Cu : 0x02u)));
  acquiring_ = true;
  acq_t0_ = double(now_usec_) / 1e6;
  acq_index_ = 0;
  acq_rate_ = a.trig_src == 0 ? pacer_rate_hz() : 0.0;
  // The rate must end up positive, otherwise signal_time() and input_volts() would fall back to
  // the board clock.
  if (acq_rate_ <= 0) acq_rate_ = a.samplerate ? double(a.samplerate) : 1000.0;
}

void TaviroModel::acquisition_stopped(bool keep_source_bits) {
  acquiring_ = false;
  // With the source bits cleared, software triggers are ignored until a new mode is written.
  if (!keep_source_bits) set_control(uint16_t(control_ & ~0x0Fu));
}

double TaviroModel::pacer_rate_hz() const {
  if (!timer_.armed(1) || !timer_.armed(2)) return 0.0;
  // Divisors 10 and 100 give 10 kHz. Multiplying as doubles matters because two full periods of
  // 65536 would overflow 32 bits.
  return kPacerBaseHz / (double(timer_.period(1)) * double(timer_.period(2)));
}

// ------------------------------------------------------------------ clock and counter 0

void TaviroModel::feed_counter0(uint64_t n) { timer_.clock(0, n); }

void TaviroModel::pulses(uint32_t n) {
  if (control_ & 0x40)
    feed_counter0(n);
  else
    ignored_pulses_ += n;
}

void TaviroModel::use_demo_defaults() { set_input_frequency(1000.0); }

void TaviroModel::set_input_frequency(double hz) {
  input_hz_ = hz > 0 ? hz : 0;
  // The partial pulse belongs to the old frequency, so it is discarded.
  input_frac_ = 0;
}

void TaviroModel::advance_clock_pulses(uint64_t delta_usec) {
  // counter 1 from the 10 MHz base, counter 2 from counter 1's output
  const uint64_t cycles = timer_.clock(1, delta_usec * 10u);
  timer_.clock(2, cycles);
  const bool external = control_ & 0x40;
  // Each source keeps its own partial pulse between steps. At 1000 Hz, steps of 300 us add 0.3
  // each, so the fourth delivers one pulse; without the carry none would ever arrive.
  double& frac = external ? input_frac_ : clock_frac_;
  const double hz = external ? input_hz_ : variant_.counter_clock_hz;
  const double exact = hz * double(delta_usec) / 1e6 + frac;
  const double whole = std::floor(exact);
  frac = exact - whole;
  if (whole >= 1) feed_counter0(uint64_t(whole));
}

void TaviroModel::time_advanced(uint64_t now_usec, uint64_t delta_usec) {
  now_usec_ = now_usec;
  if (delta_usec) advance_clock_pulses(delta_usec);
}

double TaviroModel::counter0_output_hz() const {
  return timer_.output_hz(0, (control_ & 0x40) ? input_hz_ : variant_.counter_clock_hz);
}

// ------------------------------------------------------------------ outputs

uint16_t TaviroModel::ao_code(unsigned ch) const {
  if (ch > 1) return 0;
  return variant_.bits == 16 ? ao_[ch] : uint16_t(ao_[ch] & 0xFFFu);
}

double TaviroModel::ao_volts(unsigned ch) const {
  // Variants without outputs read 0 V here, also through the loop-back.
  if (ch >= variant_.ao_channels || ch > 1) return 0.0;
  const double code = ao_code(ch);
  const bool ten = ao_ref_ & (ch ? 0x04 : 0x01);
  // An external reference overrides the 5 or 10 V choice and inverts the sign: code 2048 gives 2.5
  // V on the 5 V reference but -5 V with 10 V external.
  const bool ext = ao_ref_ & (ch ? 0x08 : 0x02);
  // A multiplying converter: an external reference Vref gives -Vref * code / 4096.
  if (ext) return -ext_ref_ * code / 4096.0;
  return (ten ? 10.0 : 5.0) * code / 4096.0;
}

void TaviroModel::set_loopback(int ao_channel, int ai_channel) {
  // One negative argument is enough to switch the loop-back off, and both fields are then cleared
  // together.
  if (ao_channel < 0 || ai_channel < 0) {
    loop_ao_ = loop_ai_ = -1;
  } else {
    loop_ao_ = ao_channel;
    loop_ai_ = ai_channel;
  }
}

std::string TaviroModel::describe() const {
  char b[256];
  std::snprintf(b, sizeof b,
                "%s type 0x%X: control 0x%04X, scan %u-%u at %u, fifo %zu (+%zu pending), "
                "%u conversions, ao 0x%03X/0x%03X ref 0x%02X, do %02X %02X, counter 0 mode %u count %u",
                variant_.name, unsigned(type_), unsigned(control_), start_, stop_, ptr_, fifo_.size(),
                pending_.size(), conversions_, unsigned(ao_code(0)), unsigned(ao_code(1)),
                unsigned(ao_ref_), unsigned(do_[0]), unsigned(do_[1]), timer_.mode(0),
                unsigned(timer_.count(0)));
  return b;
}

std::unique_ptr<BoardModel> make_taviro_model(uint32_t device_type) {
  return std::make_unique<TaviroModel>(device_type);
}

}  // namespace lumsim

// The Gorvath board model (see gorvath_model.h).
#include "gorvath_model.h"

#include <cmath>
#include <cstdio>

namespace lumsim {

namespace {
// Routes each register access first to the timer, then to the calibration circuit, and decodes
// here what neither claims. Codes reach the outputs by direct data writes, by held writes released
// at the strobe, or as stream samples; all three pass through set_code, which keeps the
// calibration circuit's copy in step. The control register decides how a code becomes volts and
// which channels accept stream samples, while the clock latch sets the stream's pacing, counter
// 0's clock source and the port directions.
constexpr uint32_t kData0 = 0x00, kCounterSel = 0x06, kControl = 0x12, kSync = 0x22, kStrobe = 0x24,
                   kClock = 0x2A, kDio = 0x3E;
constexpr double kTimeBaseHz = 10e6;  // pacer and counter 0's internal clock

bool is_data(uint32_t offset, unsigned width) { return width == 2 && offset <= 6 && (offset & 1u) == 0; }
}  // namespace

GorvathModel::GorvathModel(uint32_t device_type) : type_(device_type) {}

void GorvathModel::force_read(uint32_t offset, uint16_t value, unsigned count) {
  forced_offset_ = offset;
  forced_value_ = value;
  forced_count_ = count;
}

uint32_t GorvathModel::read(uint32_t offset, unsigned width) {
  // A forced value wins before any decoding, so the register behind it sees no read and its poll
  // counters stay put. A byte read uses up one forced count too.
  if (forced_count_ && offset == forced_offset_) {
    --forced_count_;
    return width == 1 ? (forced_value_ & 0xFFu) : forced_value_;
  }
  if (timer_.claims(offset)) return timer_.read(offset);
  if (cal_.claims(offset)) return cal_.read(offset);
  // Width decides here: a byte at 0x06 is the latch and a word there is channel 3's data, so
  // neither disturbs the other.
  if (offset == kCounterSel && width == 1) return latch06_;
  if (is_data(offset, width)) return codes_[offset / 2];
  switch (offset) {
    case kControl: return control_;
    case kSync: return sync_;
    case kClock: return width == 1 ? (clock_ & 0xFFu) : clock_;
    case kDio: {
      uint32_t v = 0;
      for (unsigned p = 0; p < 2; ++p) {
        const bool input = clock_ & (0x08u << p);
        v |= uint32_t(input ? di_[p] : do_latch_[p]) << (8 * p);
      }
      return width == 1 ? (v & 0xFFu) : v;
    }
    default: return 0;
  }
}

void GorvathModel::set_code(unsigned ch, uint16_t code) {
  codes_[ch] = code & 0x0FFFu;
  cal_.set_code(ch, codes_[ch]);
}

void GorvathModel::write(uint32_t offset, unsigned width, uint32_t value) {
  if (timer_.claims(offset)) {
    timer_.write(offset, uint8_t(value));  // a word write carries its byte in the low half
    return;
  }
  if (cal_.claims(offset)) {
    cal_.write(offset, uint16_t(value));
    return;
  }
  if (offset == kCounterSel && width == 1) {
    latch06_ = uint8_t(value);
    return;
  }
  if (is_data(offset, width)) {
    const unsigned ch = offset / 2;
    // A second write before the strobe replaces the first; until then codes_, and so the voltage
    // and the calibration circuit, keep the old code.
    if (sync_ & 1u) {
      held_[ch] = uint16_t(value & 0x0FFFu);
      pending_[ch] = true;
    } else {
      set_code(ch, uint16_t(value));
    }
    return;
  }
  switch (offset) {
    case kControl:
      control_ = uint16_t(value);
      cal_.control_written();
      break;
    case kSync: sync_ = uint16_t(value & 1u); break;
    case kStrobe:
      if (value & 1u)
        for (unsigned ch = 0; ch < 4; ++ch)
          if (pending_[ch]) {
            set_code(ch, held_[ch]);
            pending_[ch] = false;
          }
      break;
    case kClock:
      clock_ = width == 1 ? uint16_t((clock_ & 0xFF00u) | (value & 0xFFu)) : uint16_t(value);
      break;
    case kDio:
      do_latch_[0] = uint8_t(value);
      if (width >= 2) do_latch_[1] = uint8_t(value >> 8);
      break;
    default: break;
  }
}

void GorvathModel::output_sample(uint16_t word) {
  // Word 0x2ABC goes to channel 2 as code 0xABC, and takes effect at once: synchronous mode does
  // not hold stream samples.
  const unsigned ch = (word >> 12) & 3u;
  if (!(control_ & (0x100u << ch))) {
    ++dropped_;
    return;
  }
  set_code(ch, word);
  // Past the limit the output still changes; only the recording stops.
  if (history_[ch].size() < history_limit) history_[ch].push_back(word & 0x0FFFu);
}

void GorvathModel::acquisition_started(const AcqStart& a) {
  start_ = a;
  for (auto& h : history_) h.clear();
  dropped_ = 0;
}

double GorvathModel::pacer_rate_hz() const {
  switch (clock_ & 0x60u) {
    case 0x20: return 5e6;
    case 0x40: return 10e6;
    default: break;
  }
  if (start_.trig_src != 0 || start_.divisor1 == 0 || start_.divisor2 == 0) return 0.0;  // the request's rate
  // Divisors 10 and 100 give 10 MHz / 1000 = 10 kHz. Multiplying as doubles keeps the product from
  // wrapping as an integer one could.
  return kTimeBaseHz / (double(start_.divisor1) * double(start_.divisor2));
}

void GorvathModel::do_set(unsigned port, uint8_t value) {
  if (port < 2) do_latch_[port] = value;
}

double GorvathModel::ao_volts(unsigned ch) const {
  ch &= 3;
  // The external reference bit takes precedence, so the channel's 10 V bit has no effect while it
  // is set.
  double fs = (control_ & (0x1000u << ch)) ? external_reference : ((control_ & (1u << (2 * ch))) ? 10.0 : 5.0);
  const double c = codes_[ch];
  // With a full scale of 10 V, code 0 is -10 V, 2048 is 0 V and 4095 is one step short of +10 V.
  if (control_ & (2u << (2 * ch))) return (c - 2048.0) / 2048.0 * fs;
  return c / 4096.0 * fs;
}

void GorvathModel::pulse_counter(uint64_t pulses) { timer_.clock(0, pulses); }

double GorvathModel::pulse_output_hz() const {
  // Only the 10 MHz clock selection together with mode 3, the 8254's square wave, counts as pulse
  // output.
  if ((clock_ & 3u) != 2u || timer_.mode(0) != 3) return 0.0;
  return timer_.output_hz(0, kTimeBaseHz);
}

void GorvathModel::time_advanced(uint64_t now_usec, uint64_t delta_usec) {
  (void)now_usec;
  double pulses = 0.0;
  if ((clock_ & 3u) == 3u)
    pulses = input_hz * double(delta_usec) / 1e6;
  else if ((clock_ & 3u) == 2u)
    pulses = kTimeBaseHz * double(delta_usec) / 1e6;
  // The fraction carries over between calls: 1000 Hz over 250 us is 0.25 pulse, so every fourth
  // such call clocks the counter once, where plain truncation would lose them all.
  pulses += pulse_residue_;
  const double whole = std::floor(pulses);
  pulse_residue_ = pulses - whole;
  if (whole >= 1.0) timer_.clock(0, uint64_t(whole));
}

void GorvathModel::use_demo_defaults() { input_hz = 1000.0; }

std::string GorvathModel::describe() const {
  char b[200];
  std::snprintf(b, sizeof b, "gorvath 0x%X: out %.3f %.3f %.3f %.3f V, control 0x%04X, clock 0x%04X, ports %02X %02X",
                type_, ao_volts(0), ao_volts(1), ao_volts(2), ao_volts(3), control_, clock_, do_latch_[0], do_latch_[1]);
  return b;
}

std::unique_ptr<BoardModel> make_gorvath_model(uint32_t device_type) {
  return std::make_unique<GorvathModel>(device_type);
}

}  // namespace lumsim

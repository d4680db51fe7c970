// The Eskran board model (register map in eskran_model.h).
#include "eskran_model.h"

#include <cmath>
#include <cstdio>

#include "lumdevice.h"

namespace lumsim {

namespace {

constexpr uint32_t kHdu = BOARD_ESKRAN_HDU;
constexpr uint32_t kHgu = BOARD_ESKRAN_HGU;

// The third field counts the valid range codes; code_of() treats higher codes as having no range.
// eskran_variant() picks entries by position, so their order matters.
const EskranVariant kVariants[] = {
    {"eskran_hdu", kHdu, 9, {5, 2.5, 1.25, 0.625, 10, 5, 2.5, 1.25, 10, 0, 0, 0}},
    {"eskran_hgu", kHgu, 12, {5, 0.5, 0.05, 0.005, 10, 1, 0.1, 0.01, 10, 1, 0.1, 0.01}},
};

// Codes 4 to 7 are the unipolar ranges.
bool unipolar(uint8_t code) { return code >= 4 && code <= 7; }

constexpr double kCounterClockHz = 100000.0;  // counter 0's internal clock (reg 10 bit 1)
constexpr double kOutputReference = 5.0;      // the on-board reference of the output

enum : uint32_t {
  kRegAdLow = 0, kRegAdHigh = 1, kRegMux = 2, kRegDi0 = 3, kRegAoLow = 4, kRegAoHigh = 5,
  kRegStatus = 8, kRegControl = 9, kRegClock = 10, kRegDi1 = 11,
};
constexpr uint8_t kStatusBusy = 0x80;
constexpr uint8_t kStatusReady = 0x10;
constexpr uint8_t kModeMask = 0x03;
constexpr uint8_t kModeExternal = 2;
constexpr uint8_t kClock100k = 0x02;

}  // namespace

// Any type other than the HDU gets the HGU entry, so an unknown type is not reported.
const EskranVariant& eskran_variant(uint32_t device_type) {
  return device_type == kHdu ? kVariants[0] : kVariants[1];
}

EskranModel::EskranModel(uint32_t device_type) : variant_(eskran_variant(device_type)) {}

void EskranModel::set_voltage(unsigned channel, double volts) {
  Signal s;
  s.volts = volts;
  set_signal(channel, s);
}

void EskranModel::set_signal(unsigned channel, const Signal& s) {
  if (channel < 16) signals_[channel] = s;
}

// VR5 scales the output and VR6 shifts it. With both at zero, code 2048 gives 2.5 V.
double EskranModel::ao_volts() const {
  return double(ao_code_) / 4096.0 * kOutputReference * (1.0 + trim_[unsigned(EskranTrimmer::VR5)]) +
         trim_[unsigned(EskranTrimmer::VR6)];
}

// During an acquisition time follows the sample index, not the simulation clock, so samples stay
// evenly spaced however they are fetched: at 1000 Hz, sample 500 lies 0.5 s after the start.
// Without a rate the simulation clock is used.
double EskranModel::signal_time() const {
  if (acquiring_ && acq_rate_ > 0) return acq_t0_ + double(acq_index_) / acq_rate_;
  return double(now_usec_) / 1e6;
}

double EskranModel::input_volts(unsigned channel) const {
  double v = (channel == 0 && loopback_) ? ao_volts() : signal_at(signals_[channel & 15u], signal_time());
  return v + trim_[unsigned(EskranTrimmer::VR4)];
}

// Untrimmed, 2.5 V gives 3072 on code 0 (bipolar 5 V) and 1024 on code 4 (unipolar 10 V). A code
// without a full scale gives 0 and avoids a division by zero.
uint16_t EskranModel::code_of(unsigned channel) const {
  uint8_t code = range_[channel & 15u];
  double fs = code < variant_.ncodes ? variant_.full[code] : 0.0;
  if (fs <= 0.0) return 0;
  double x = input_volts(channel) / fs * (1.0 + trim_[unsigned(EskranTrimmer::VR2)]);
  double c = unipolar(code) ? x * 4096.0 + trim_[unsigned(EskranTrimmer::VR1)]
                            : 2048.0 + x * 2048.0 + trim_[unsigned(EskranTrimmer::VR3)];
  c = std::floor(c + 0.5);
  // The negated test also catches NaN, which must not reach the integer conversion.
  if (!(c >= 0.0)) return 0;
  return c > 4095.0 ? 4095 : uint16_t(c);
}

// Wraps from 15 to 0, so start 14 and stop 1 scan 14, 15, 0, 1.
unsigned EskranModel::next_channel(unsigned c) const { return c == stop_ ? start_ : (c + 1u) & 15u; }

void EskranModel::start_conversion() {
  // The sample is taken at once; the busy count only makes that many status reads report busy
  // before ready shows.
  busy_left_ = busy_reads_;
  complete_conversion();
}

void EskranModel::complete_conversion() {
  data_ = code_of(ptr_);
  // The channel is stored before the pointer moves on, so the data registers name the channel that
  // was converted.
  data_chan_ = ptr_;
  ready_ = true;
  ++conversions_;
  ptr_ = next_channel(ptr_);
}

// At most one queued trigger converts per call, and only after the previous result has been
// cleared. The rest wait for the next status write.
void EskranModel::ext_trigger_check() {
  if ((reg_[kRegControl] & kModeMask) == kModeExternal && !ready_ && ext_queue_ > 0) {
    --ext_queue_;
    complete_conversion();
  }
}

void EskranModel::queue_ext_triggers(unsigned n) {
  ext_queue_ += n;
  ext_trigger_check();
}

uint32_t EskranModel::read(uint32_t offset, unsigned width) {
  uint32_t v = 0;
  for (unsigned i = 0; i < width; ++i) {
    uint32_t off = offset + i;
    uint8_t b = 0;
    if (timer_.claims(off)) {
      b = timer_.read(off);
    } else {
      switch (off) {
        // The 12-bit sample is split around the channel number: 0xABC on channel 5 reads 0xC5 here
        // and 0xAB in the high register.
        case kRegAdLow: b = uint8_t(((data_ & 0xFu) << 4) | (data_chan_ & 0xFu)); break;
        case kRegAdHigh: b = uint8_t(data_ >> 4); break;
        case kRegDi0: b = di_[0]; break;
        case kRegDi1: b = di_[1]; break;
        case kRegStatus:
          ++status_reads_;
          if (busy_left_ > 0) {
            --busy_left_;
            b = kStatusBusy;
          } else {
            b = ready_ ? kStatusReady : 0;
          }
          break;
        default: b = 0; break;
      }
    }
    v |= uint32_t(b) << (8 * i);
  }
  return v;
}

void EskranModel::write(uint32_t offset, unsigned width, uint32_t value) {
  for (unsigned i = 0; i < width; ++i) {
    uint32_t off = offset + i;
    uint8_t b = uint8_t(value >> (8 * i));
    // Stored before the switch because the trigger checks below read the mode from reg_, and a
    // control write must be judged by its new value.
    if (off < reg_.size()) reg_[off] = b;
    if (timer_.claims(off)) {
      timer_.write(off, b);
      continue;
    }
    switch (off) {
      case kRegAdLow:
        if ((reg_[kRegControl] & kModeMask) == 0) start_conversion();
        break;
      // The range goes to the channel the pointer stands on, so the mux register has to be written
      // first.
      case kRegAdHigh: range_[ptr_] = b; break;
      case kRegMux:
        // 0x73 scans channels 3 to 7.
        start_ = b & 0xFu;
        stop_ = b >> 4;
        ptr_ = start_;
        break;
      case kRegDi0: do_[0] = b; break;
      case kRegDi1: do_[1] = b; break;
      case kRegAoLow: ao_low_ = b; break;
      case kRegAoHigh:
        // The high byte commits the output together with the low byte held so far, so the low byte
        // must come first, as it does in a word write. 0xC0 then 0xAB gives 0xABC.
        ao_code_ = uint16_t((uint16_t(b) << 4) | (ao_low_ >> 4));
        ++ao_updates_;
        break;
      case kRegStatus:
        // Ready has to drop before the check, which may set it again at once from a queued
        // trigger.
        ready_ = false;
        ext_trigger_check();
        break;
      case kRegControl: ext_trigger_check(); break;
      default: break;
    }
  }
}

// Samples for an acquisition bypass the data registers and the ready flag but share the scan
// pointer. The code is computed before acq_index_ advances, so the first sample falls at the start
// time.
uint16_t EskranModel::convert_next() {
  unsigned ch = ptr_;
  uint16_t code = code_of(ch);
  ptr_ = next_channel(ptr_);
  ++conversions_;
  ++acq_index_;
  return uint16_t((code << 4) | ch);
}

void EskranModel::acquisition_started(const AcqStart& a) {
  acquiring_ = true;
  acq_t0_ = double(now_usec_) / 1e6;
  acq_index_ = 0;
  acq_rate_ = double(a.samplerate);
}

void EskranModel::acquisition_stopped(bool) { acquiring_ = false; }

// Returns 0 unless both counters are armed with non-zero counts, which also guards the division.
double EskranModel::pacer_rate_hz() const {
  uint32_t d1 = timer_.armed(2) ? timer_.loaded(2) : 0;
  uint32_t d2 = timer_.armed(1) ? timer_.loaded(1) : 0;
  if (d1 == 0 || d2 == 0) return 0.0;
  return pacer_clock_ / (double(d1) * double(d2));
}

// Pulses are dropped while the internal clock drives counter 0.
void EskranModel::pulses(uint32_t n) {
  if (!(reg_[kRegClock] & kClock100k)) timer_.clock(0, n);
}

void EskranModel::time_advanced(uint64_t now_usec, uint64_t delta_usec) {
  now_usec_ = now_usec;
  double secs = double(delta_usec) / 1e6;
  if (reg_[kRegClock] & kClock100k) {
    // The fraction of a count is kept for the next call: 15 us at 100 kHz is 1.5 counts, so one is
    // clocked now and 0.5 carried.
    clock_frac_ += secs * kCounterClockHz;
    double whole = std::floor(clock_frac_);
    clock_frac_ -= whole;
    if (whole >= 1) timer_.clock(0, uint64_t(whole));
  } else if (input_hz_ > 0) {
    input_frac_ += secs * input_hz_;
    double whole = std::floor(input_frac_);
    input_frac_ -= whole;
    if (whole >= 1) timer_.clock(0, uint64_t(whole));
  }
}

void EskranModel::use_demo_defaults() {
  // Channel 1 gets -1.75 V and channel 15 gets 1.75 V, so neighbours differ by 0.25 V.
  for (unsigned c = 1; c < 16; ++c) set_voltage(c, -2.0 + 0.25 * c);
  Signal sine;
  sine.kind = Signal::Sine;
  sine.amplitude = 2.0;
  sine.freq_hz = 50.0;
  set_signal(0, sine);
  input_hz_ = 1000.0;
}

std::string EskranModel::describe() const {
  char b[160];
  std::snprintf(b, sizeof b, "%s: mux %u..%u at %u, control 0x%02X, output code %u (%.4f V)", variant_.name,
                start_, stop_, ptr_, reg_[kRegControl], ao_code_, ao_volts());
  return b;
}

std::unique_ptr<BoardModel> make_eskran_model(uint32_t device_type) {
  return std::make_unique<EskranModel>(device_type);
}

}  // namespace lumsim

// The Dravel board model (see dravel_model.h).
#include "dravel_model.h"

#include <cmath>
#include <cstdio>

namespace lumsim {

namespace {

// Full scale in volts per range code (0: not a range of the board).
const double kDravelFs[32] = {5, 2.5, 1.25, 0.625, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              10, 5, 2.5, 1.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr ConverterLayout kDravelConverter{16, 1024, 16, kDravelFs};

// Only bits 0-2, the field set_control() turns into a running acquisition's state and write()
// compares as a whole. External mode also uses bit 3, so it is matched against the low four bits
// instead.
constexpr uint16_t kTriggerBits = 0x07;
constexpr uint16_t kTriggerPacer = 0x02;
constexpr uint16_t kTriggerSoftware = 0x01;
constexpr uint16_t kExternalMode = 0x0C;  // bits 2-3: one conversion per external trigger
constexpr uint16_t kCounter0External = 0x40;

}  // namespace

// The table is built on the first call and lives until the program ends, so references and
// pointers into it stay valid.
const std::vector<QueueBoardVariant>& dravel_variants() {
  static const std::vector<QueueBoardVariant> all = {
      {"dravel", 0xC306u, kDravelConverter, 2, true, false, 12, 1e6, 10e6},
      {"dravel_l", 0x1C306u, kDravelConverter, 0, false, false, 12, 1e6, 10e6},
  };
  return all;
}

// Returns a pointer into the static table, which the caller must not free, or null when no entry
// has this device type.
const QueueBoardVariant* dravel_variant(uint32_t device_type) {
  for (const QueueBoardVariant& v : dravel_variants())
    if (v.device_type == device_type) return &v;
  return nullptr;
}

// The variant is copied, so the board does not depend on the caller's object. Trims start at 0x80
// = 128, the default centre of DravelTrims, which makes the untouched analog path ideal.
DravelModel::DravelModel(const QueueBoardVariant& variant, uint32_t device_type)
    : variant_(variant), type_(device_type), adc_(variant.converter), trims_(variant.trims, 0x80) {
  adc_.set_signal(0, Signal{Signal::Sine, 0.0, 4.0, 1.0, 0.0});
  adc_.set_signal(1, Signal{Signal::Ramp, 0.0, 4.0, 0.5, 0.0});
  adc_.set_voltage(2, 1.25);
  for (unsigned c = 3; c < variant.converter.channels; ++c) adc_.set_voltage(c, 0.1 * c);
  adc_.set_input_override([this](unsigned channel, double* volts) { return calibration_source(channel, volts); });
  // The trimmed path hands the front end a bare pointer without a length, so a board with fewer
  // than eight trims takes the DravelTrims path even when its flag is set. Both hooks look the
  // trims up at call time, so a later write to 0x12 shows in the next conversion.
  if (variant.trimmed_front_end && trims_.size() >= 8) {
    front_end_.nominal_trims(trims_.data());
    adc_.set_front_end([this](double volts, uint8_t range_byte) {
      return front_end_.volts(trims_.data(), volts, adc_.full_scale(range_byte), (range_byte & 0x10) != 0);
    });
    return;
  }
  adc_.set_front_end([this](double volts, uint8_t range_byte) {
    return cal_.input(volts, (range_byte & 0x10) != 0, adc_.full_scale(range_byte));
  });
}

// Returns false, leaving *volts untouched, when the channel has no calibration source. On a board
// without outputs ao_volts() gives 0, so channels 4 and 6 then read 0 V.
bool DravelModel::calibration_source(unsigned channel, double* volts) const {
  if (!calibration_mode()) return false;
  switch (channel) {
    case 0:
    case 1: *volts = 0.0; return true;
    case 2:
    case 3: *volts = vref_; return true;
    case 4: *volts = ao_volts(0); return true;
    case 6: *volts = ao_volts(1); return true;
    default: return false;
  }
}

// ------------------------------------------------------------------ control register

void DravelModel::set_control(uint16_t value) {
  // Dither changes only when bit 15 flips. Saving it on entry alone matters: a second write with
  // the bit still set would otherwise store the forced dither as the setting to restore.
  const bool was_cal = calibration_mode();
  control_ = value;
  if (calibration_mode() != was_cal) {
    if (!was_cal) dither_outside_cal_ = adc_.dither();
    adc_.set_dither(was_cal ? dither_outside_cal_ : true);
  }
  // The whole low nibble must equal 0x0C; 0x0D, for example, disarms external triggering.
  adc_.arm_external((control_ & 0x0F) == kExternalMode);
}

// ------------------------------------------------------------------ outputs

void DravelModel::write_ao(unsigned ch, uint16_t code) {
  if (ch >= variant_.ao_channels) return;
  ao_written_[ch] = code;
  // Channel 0's synchronous bit is 0x0008 and channel 1's is 0x0800. A code held back here waits
  // for strobe(); clearing the bit later does not apply it.
  const bool sync = ao_ctrl_ & (0x08u << (8 * ch));
  if (!sync) ao_applied_[ch] = code;
}

// Copies both latches whatever their synchronous bits say; for a channel without the bit the codes
// already match unless it was cleared after a held write.
void DravelModel::strobe() {
  ++strobes_;
  for (unsigned ch = 0; ch < variant_.ao_channels; ++ch) ao_applied_[ch] = ao_written_[ch];
}

// Computed from the present control word on each call, so a range change moves the voltage without
// a new code. With ideal trims, code 0x8000 and nibble 0x2 (5 V, unipolar) give 2.5 V.
double DravelModel::ao_volts(unsigned ch) const {
  if (ch >= variant_.ao_channels) return 0.0;
  const unsigned bits = (ao_ctrl_ >> (8 * ch)) & 0x0Fu;
  return cal_.output(ch, ao_applied_[ch], bits, ext_ref_);
}

// ------------------------------------------------------------------ registers

uint8_t DravelModel::read_byte(uint32_t offset) {
  if (timer_.claims(offset)) return timer_.read(offset);
  const uint16_t ctrl = uint16_t(control_ | forced_);
  switch (offset) {
    case 0x00:
      // Even a byte read takes a whole sample off the FIFO; its high byte is lost, since offset
      // 0x01 reads 0.
      return uint8_t(adc_.pop());
    case 0x06:
      return uint8_t(ctrl);
    case 0x07:
      // Bit 8 of the stored control word is masked out, because reads use that position for the
      // FIFO status.
      return uint8_t(((ctrl >> 8) & 0xFE) | (adc_.poll_empty() ? 1 : 0));
    case 0x0E:
      return uint8_t(ao_ctrl_);
    case 0x0F:
      return uint8_t(ao_ctrl_ >> 8);
    case 0x10:
    case 0x11:
      return variant_.dio ? di_[offset - 0x10] : 0;
    default:
      return 0;
  }
}

// Registers with side effects or word meaning are handled first; the rest is assembled from bytes,
// lowest offset in the low byte. The cap at 4 keeps the shifts inside 32 bits.
uint32_t DravelModel::read(uint32_t offset, unsigned width) {
  if (width > 4) width = 4;
  if (offset == 0x00 && width >= 2) return adc_.pop();  // one data word, popped once
  if (offset == 0x06 && width >= 2) {
    const uint16_t ctrl = uint16_t(control_ | forced_);
    return uint32_t((ctrl & ~0x0100u) | (adc_.poll_empty() ? 0x0100u : 0u));
  }
  if (offset == 0x0A && width == 4) {  // the synchronous-update strobe
    // The strobe comes before the return value is built, which holds channel 0's code in the low
    // half and channel 1's in the high half.
    strobe();
    return uint32_t(ao_written_[0]) | uint32_t(ao_written_[1]) << 16;
  }
  // Returns the last written codes, which differ from those in effect while a synchronous update
  // is pending.
  if ((offset == 0x0A || offset == 0x0C) && width == 2) return ao_written_[(offset - 0x0A) / 2];
  uint32_t v = 0;
  for (unsigned i = 0; i < width; ++i) v |= uint32_t(read_byte(offset + i)) << (8 * i);
  return v;
}

void DravelModel::write_byte(uint32_t offset, uint8_t value) {
  switch (offset) {
    case 0x02:
      adc_.write_range(value);
      break;
    case 0x04:
      // The modulo keeps the channel inside the queue: on 16 channels, 0x12 selects channel 2.
      adc_.set_start(value % variant_.converter.channels);
      break;
    case 0x05:
      adc_.set_stop(value % variant_.converter.channels);
      break;
    case 0x06:
      // Byte writes merge with the other half and still pass through set_control(), so dither and
      // external arming follow them too.
      set_control(uint16_t((control_ & 0xFF00) | value));
      break;
    case 0x07:
      set_control(uint16_t((control_ & 0x00FF) | (value << 8)));
      break;
    case 0x08:
    case 0x09:
      adc_.reset_scan();
      break;
    case 0x0E:
      ao_ctrl_ = uint16_t((ao_ctrl_ & 0xFF00) | value);
      break;
    case 0x0F:
      ao_ctrl_ = uint16_t((ao_ctrl_ & 0x00FF) | (value << 8));
      break;
    case 0x10:
    case 0x11:
      if (variant_.dio && !variant_.do_through_kernel) do_[offset - 0x10] = value;
      break;
    default:
      break;
  }
}

void DravelModel::write(uint32_t offset, unsigned width, uint32_t value) {
  if (width > 4) width = 4;
  if (timer_.claims(offset)) {  // byte values, also when written as words
    // Only the low byte is used, so a word write cannot spill into the next offset.
    timer_.write(offset, uint8_t(value));
    return;
  }
  switch (offset) {
    case 0x00:  // one trigger, whatever the width
      if ((control_ & kTriggerBits) == kTriggerSoftware) adc_.software_trigger();
      return;
    case 0x06:
      if (width >= 2) {
        set_control(uint16_t(value));
        return;
      }
      break;
    case 0x0A:
    case 0x0C:
      if (width >= 2) {
        // A 32-bit write at 0x0A sets both outputs, channel 1 from the upper half. Byte writes
        // fall through to write_byte(), which ignores these offsets.
        write_ao((offset - 0x0A) / 2, uint16_t(value));
        if (width == 4 && offset == 0x0A) write_ao(1, uint16_t(value >> 16));
        return;
      }
      break;
    case 0x0E:
      if (width >= 2) {
        ao_ctrl_ = uint16_t(value);
        return;
      }
      break;
    case 0x12: {
      // For example, 0x0340 sets trim 3 to 0x40. The value goes to both stores: trims_ feeds
      // trim() and the trimmed front end, cal_ feeds the DravelTrims path and the outputs.
      const unsigned n = (value >> 8) & 0xFFu;
      if (width >= 2 && n < trims_.size()) {
        trims_[n] = uint8_t(value);
        cal_.write(n, uint8_t(value));
      }
      return;
    }
    default:
      break;
  }
  for (unsigned i = 0; i < width; ++i) write_byte(offset + i, uint8_t(value >> (8 * i)));
}

// ------------------------------------------------------------------ acquisition

void DravelModel::acquisition_started(const AcqStart& a) {
  if (a.divisor1 || a.divisor2) {  // the kernel loads the pacer from the request
    // 0x74 and 0xB4 select counters 1 and 2 in mode 2, low byte then high byte, so the two data
    // writes after each must keep that order.
    timer_.write(0x1E, 0x74);
    timer_.write(0x1A, uint8_t(a.divisor1));
    timer_.write(0x1A, uint8_t(a.divisor1 >> 8));
    timer_.write(0x1E, 0xB4);
    timer_.write(0x1C, uint8_t(a.divisor2));
    timer_.write(0x1C, uint8_t(a.divisor2 >> 8));
  }
  // the trigger bits read 2 while an acquisition runs, from the pacer or an external clock
  set_control(uint16_t((control_ & ~kTriggerBits & ~0x08u) | kTriggerPacer));
  // Restarts the scan before pacing begins, so old samples do not precede the new ones.
  adc_.reset_scan();
  // The pacer's own rate wins; the requested rate serves when the counters are not both loaded,
  // and 1000 Hz when neither gives one.
  double rate = pacer_rate_hz();
  if (rate <= 0) rate = a.samplerate ? double(a.samplerate) : 1000.0;
  adc_.start_paced(rate);
}

void DravelModel::acquisition_stopped(bool keep_source_bits) {
  adc_.stop_paced();
  if (!keep_source_bits) set_control(uint16_t(control_ & ~kTriggerBits));
}

double DravelModel::pacer_rate_hz() const {
  if (!timer_.armed(1) || !timer_.armed(2)) return 0.0;
  // The counters are chained, so their periods multiply: 10 MHz with periods 100 and 10 gives 10
  // kHz.
  return variant_.pacer_base_hz / (double(timer_.period(1)) * double(timer_.period(2)));
}

// ------------------------------------------------------------------ clock and counter 0

void DravelModel::pulses(uint32_t n) {
  if (control_ & kCounter0External) timer_.clock(0, n);
}

void DravelModel::set_input_frequency(double hz) {
  input_hz_ = hz > 0 ? hz : 0;
  input_frac_ = 0;
}

void DravelModel::time_advanced(uint64_t now_usec, uint64_t delta_usec) {
  now_usec_ = now_usec;
  // The converter's clock is set even when no time has passed, ahead of the early return.
  adc_.set_now(double(now_usec) / 1e6);
  if (!delta_usec) return;
  // Counter 1's completed cycles are the input clocks of counter 2. At 10 MHz each microsecond is
  // 10 clocks.
  const uint64_t cycles = timer_.clock(1, uint64_t(double(delta_usec) * variant_.pacer_base_hz / 1e6));
  timer_.clock(2, cycles);
  const bool external = control_ & kCounter0External;
  double& frac = external ? input_frac_ : clock_frac_;
  const double hz = external ? input_hz_ : variant_.counter_clock_hz;
  // Fractions of a pulse carry over between calls, kept apart for the two sources. At 1500 Hz,
  // steps of 1000 us give 1 pulse, then 2.
  const double exact = hz * double(delta_usec) / 1e6 + frac;
  const double whole = std::floor(exact);
  frac = exact - whole;
  if (whole >= 1) timer_.clock(0, uint64_t(whole));
}

double DravelModel::counter0_output_hz() const {
  return timer_.output_hz(0, (control_ & kCounter0External) ? input_hz_ : variant_.counter_clock_hz);
}

std::string DravelModel::describe() const {
  char b[256];
  std::snprintf(b, sizeof b,
                "%s type 0x%X: control 0x%04X, queue %u-%u at %u, fifo %zu, %llu conversions, "
                "ao 0x%04X/0x%04X control 0x%04X, do %02X %02X, counter 0 mode %u count %u",
                variant_.name, unsigned(type_), unsigned(control_), adc_.scan_start(), adc_.scan_stop(),
                adc_.scan_pointer(), adc_.fifo_count(), static_cast<unsigned long long>(adc_.conversions()),
                unsigned(ao_applied_[0]), unsigned(ao_applied_[1]), unsigned(ao_ctrl_), unsigned(do_[0]),
                unsigned(do_[1]), timer_.mode(0), unsigned(timer_.count(0)));
  return b;
}

}  // namespace lumsim

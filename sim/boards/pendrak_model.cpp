// The Pendrak module model (registers and behaviour: pendrak_model.h).
#include "pendrak_model.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

#include "lumdevice.h"

namespace lumsim {

namespace {

// Models a multiplexed 12-bit converter module at register level, with digital ports, analog
// outputs and an 8254. A write to offset 0 converts the current channel at once, keeps the word
// for later data reads and steps the multiplexer; the busy status only acts out a delay. Simulated
// time enters through time_advanced, where the control register and the acquisition flag decide
// which clock reaches each counter.
constexpr double kPacerBaseHz = 1e6;   // the 8254's time base
constexpr double kCounterClockHz = 1e5; // the counters' clock with 0x0A bit 1 set

// Variants in registry order. Codes 4-7 are unipolar.
const PendrakVariant kVariants[] = {
    {"pendrak_h", BOARD_PENDRAK_H, 9, {5, 2.5, 1.25, 0.625, 10, 5, 2.5, 1.25, 10}, 1},
    {"pendrak_hg", BOARD_PENDRAK_HG, 12, {5, 0.5, 0.05, 0.005, 10, 1, 0.1, 0.01, 10, 1, 0.1, 0.01}, 1},
    {"pendrak_hd", BOARD_PENDRAK_HD, 9, {5, 2.5, 1.25, 0.626, 10, 5, 2.5, 1.25, 10}, 1},
    {"pendrak_l", BOARD_PENDRAK_L, 4, {10, 5, 2.5, 1.25}, 1},
    {"pendrak", BOARD_PENDRAK, 9, {5, 2.5, 1, 0.5, 10, 5, 2, 1, 10}, 2},
};
// the L module's second range set (jumper)
constexpr double kL1[4] = {5, 2.5, 1.25, 0.625};

bool unipolar(unsigned code) { return code >= 4 && code <= 7; }

}  // namespace

const PendrakVariant* pendrak_variant(uint32_t device_type) {
  for (const PendrakVariant& v : kVariants)
    if (v.device_type == device_type) return &v;
  return nullptr;
}

const PendrakVariant& pendrak_variant_at(unsigned index) { return kVariants[index % 5]; }

PendrakModel::PendrakModel(const PendrakVariant& v) : v_(v) {
  for (unsigned c = 0; c < 16; ++c) volts_[c] = 0.25 * c - 2.0;  // -2 V .. +1.75 V
}

// ------------------------------------------------------------------ converter

uint16_t PendrakModel::convert() {
  const unsigned ch = cur_;
  const unsigned code = range_[ch];
  double fs = 0;
  if (v_.device_type == BOARD_PENDRAK_L && code < 4)
    fs = l_table_ ? kL1[code] : v_.full_scale[code];
  else if (code < v_.codes)
    fs = v_.full_scale[code];
  int32_t counts = 0;
  // A range code past the variant's table leaves fs at 0, so the division is skipped and the count
  // stays 0. With fs 5 and bipolar code 0, -2 V gives 2048 - 819.2 = 1228.8, rounded to 1229; with
  // fs 10 and unipolar code 4, 1.75 V gives 716.8, rounded to 717.
  if (fs > 0) {
    double x = unipolar(code) ? volts_[ch] / fs * 4096.0 : 2048.0 + volts_[ch] / fs * 2048.0;
    counts = int32_t(std::lround(x));
  }
  // The error goes in before the clamp, so a code pushed past either end still lands in 0..4095. A
  // range write clears the read counter and each status read raises it.
  if (reads_since_range_ < settle_reads_) counts += settle_error_;
  if (counts < 0) counts = 0;
  if (counts > 4095) counts = 4095;
  ++conversions_;
  // the multiplexer steps from the start to the stop channel and back to the start
  const unsigned m = inputs();
  // ch was saved before this step, so the returned word names the channel converted. With 16
  // inputs, start 14 and stop 1 give 14, 15, 0, 1, 14.
  if (cur_ == stop_)
    cur_ = start_ % m;
  else
    cur_ = (cur_ + 1) % m;
  return uint16_t(uint16_t(counts) << 4 | (ch & 0x0F));
}

uint16_t PendrakModel::convert_next() { return convert(); }

// ------------------------------------------------------------------ registers

uint8_t PendrakModel::read_byte(uint32_t offset) {
  if (timer_.claims(offset)) return timer_.read(offset);
  switch (offset) {
    case 0x00: return uint8_t(last_);
    case 0x01: return uint8_t(last_ >> 8);
    case 0x03: return di_[0];
    case 0x0B: return di_[1];
    case 0x08: {
      ++reads_since_range_;
      if (busy_left_ > 0) {
        --busy_left_;
        return 0x80;
      }
      return 0x00;
    }
    default: return 0;
  }
}

uint32_t PendrakModel::read(uint32_t offset, unsigned width) {
  if (offset == 0x08) return read_byte(0x08);  // the status in the low byte, whatever the width
  if (offset == 0x0A) {                        // the synchronous-update strobe
    ++strobes_;
    return 0;
  }
  uint32_t v = 0;
  for (unsigned i = 0; i < width; ++i) v |= uint32_t(read_byte(offset + i)) << (8 * i);
  return v;
}

void PendrakModel::write_byte(uint32_t offset, uint8_t value) {
  if (timer_.claims(offset)) {
    const unsigned sel = value >> 6;
    // Bits 6-7 name the counter and zero in bits 4-5 means latch; select value 3 is the 8254's
    // read-back command and is left out. The waiting pulses must reach the counter before the
    // command does, or the latched count would miss them.
    if (offset == 0x0F && sel < 3 && (value & 0x30) == 0 && before_latch_[sel]) {  // a latch command
      pulses(sel, before_latch_[sel]);
      before_latch_[sel] = 0;
    }
    timer_.write(offset, value);
    return;
  }
  switch (offset) {
    case 0x00:
      last_ = convert();
      busy_left_ = busy_reads_;
      return;
    case 0x01:
      // The range goes to the start field's channel, so the multiplexer has to be written first.
      range_[start_ % 16] = value;
      reads_since_range_ = 0;
      return;
    case 0x02:
      start_ = value & 0x0F;
      stop_ = value >> 4;
      cur_ = start_ % inputs();
      return;
    case 0x03: do_[0] = value; return;
    case 0x0B: do_[1] = value; return;
    case 0x04:
    case 0x06: ao_low_[(offset - 4) / 2] = value; return;
    case 0x05:
    case 0x07: {
      const unsigned ch = (offset - 5) / 2;
      if (ch >= v_.ao_channels) return;  // no second output on this module
      // Low byte 0xA0 followed by high byte 0x5F gives 0x5F0 | 0xA = 0x5FA. A high write on its
      // own reuses the last low byte.
      ao_[ch] = uint16_t(uint16_t(value) << 4 | ao_low_[ch] >> 4);
      ++ao_commits_[ch];
      return;
    }
    case 0x08: ++irq_clears_; return;
    case 0x09: reg09_ = value; return;
    case 0x0A: ctrl_ = value; return;
    default: return;
  }
}

void PendrakModel::write(uint32_t offset, unsigned width, uint32_t value) {
  // Low byte first: a word write to an output's even register must store the low bits before the
  // high byte commits the code.
  for (unsigned i = 0; i < width; ++i) write_byte(offset + i, uint8_t(value >> (8 * i)));
}

// ------------------------------------------------------------------ acquisition

void PendrakModel::acquisition_started(const AcqStart& a) {
  // Divisor 1 is loaded into counter 2 and divisor 2 into counter 1, each low byte first after its
  // control word. The rate depends on their product, so the pairing does not change it. With both
  // divisors zero the counters keep their earlier setup.
  if (a.trig_src == 0 && (a.divisor1 || a.divisor2)) {  // the kernel loads the pacer
    timer_.write(0x0F, 0xB4);
    timer_.write(0x0E, uint8_t(a.divisor1));
    timer_.write(0x0E, uint8_t(a.divisor1 >> 8));
    timer_.write(0x0F, 0x74);
    timer_.write(0x0D, uint8_t(a.divisor2));
    timer_.write(0x0D, uint8_t(a.divisor2 >> 8));
  }
  acquiring_ = true;
}

void PendrakModel::acquisition_stopped(bool) { acquiring_ = false; }

int PendrakModel::refuse_start(const AcqStart& a) const {
  // the ISA DMA request line is driven only while the pacer and DMA enable bit is set
  return (a.code == LUM_IOC_DMA_START && !(ctrl_ & 0x01)) ? EINVAL : 0;
}

double PendrakModel::pacer_rate_hz() const {
  if (!timer_.armed(1) || !timer_.armed(2)) return 0.0;
  return kPacerBaseHz / (double(timer_.period(1)) * double(timer_.period(2)));
}

bool PendrakModel::deferred_transfer_for(unsigned long start_code) const { return start_code == LUM_IOC_DMA_START; }

// ------------------------------------------------------------------ counters

void PendrakModel::pulses(unsigned counter, uint64_t n) {
  if (counter < 3 && !(ctrl_ & 0x02)) timer_.clock(counter, n);
}

void PendrakModel::set_input_frequency(unsigned counter, double hz) {
  if (counter >= 3) return;
  input_hz_[counter] = hz > 0 ? hz : 0;
  input_frac_[counter] = 0;
}

void PendrakModel::use_demo_defaults() { set_input_frequency(0, 1000.0); }

static uint64_t whole_pulses(double hz, uint64_t delta_usec, double& frac) {
  // The remainder is carried between calls so that short steps lose no pulses: at 1000 Hz, steps
  // of 300 us add up to 0.3, 0.6, 0.9, and the fourth reaches 1.2, giving one pulse and leaving
  // 0.2.
  const double exact = hz * double(delta_usec) / 1e6 + frac;
  const double whole = std::floor(exact);
  frac = exact - whole;
  return uint64_t(whole);
}

void PendrakModel::clock_counters(uint64_t delta_usec) {
  if (ctrl_ & 0x02) {  // the 100 kHz clock on every counter
    const uint64_t n = whole_pulses(kCounterClockHz, delta_usec, clock100_frac_);
    for (unsigned c = 0; c < 3; ++c) timer_.clock(c, n);
    return;
  }
  // counter 0 always counts its input; 1 and 2 are the pacer while it runs
  if (input_hz_[0] > 0) timer_.clock(0, whole_pulses(input_hz_[0], delta_usec, input_frac_[0]));
  if (acquiring_ || (ctrl_ & 0x01)) {
    // Counter 1 has to be clocked first, because the cycles it returns are the input pulses of
    // counter 2. The return below keeps both counters' external frequencies out while they pace.
    const uint64_t cycles = timer_.clock(1, whole_pulses(kPacerBaseHz, delta_usec, pacer_frac_));
    timer_.clock(2, cycles);
    return;
  }
  for (unsigned c = 1; c < 3; ++c)
    if (input_hz_[c] > 0) timer_.clock(c, whole_pulses(input_hz_[c], delta_usec, input_frac_[c]));
}

void PendrakModel::time_advanced(uint64_t, uint64_t delta_usec) {
  if (delta_usec) clock_counters(delta_usec);
}

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> PendrakModel::kernel_properties() const {
  return {{uint16_t(PROP_AI_FIFO_SIZE), {0x00, 0x08, 0x00, 0x00}}};
}

std::string PendrakModel::describe() const {
  char b[160];
  std::snprintf(b, sizeof b, "%s: mux %u-%u (at %u), %s inputs, control 0x%02X, AO0 %u, DO 0x%02X 0x%02X",
                v_.name, start_, stop_, cur_, diff_ ? "8 differential" : "16 single-ended", unsigned(ctrl_),
                unsigned(ao_[0]), unsigned(do_[0]), unsigned(do_[1]));
  return b;
}

std::unique_ptr<BoardModel> make_pendrak_model(uint32_t device_type) {
  const PendrakVariant* v = pendrak_variant(device_type);
  // An unknown device type gets the first table row, not a null pointer.
  return std::make_unique<PendrakModel>(v ? *v : kVariants[0]);
}

}  // namespace lumsim

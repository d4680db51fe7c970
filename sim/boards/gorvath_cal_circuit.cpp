// The Gorvath calibration circuit (see gorvath_cal_circuit.h).
#include "gorvath_cal_circuit.h"

namespace lumsim {

namespace {
// Simulates what a trim search sees of the hardware: a command word selects the quantity measured,
// a falling chip select freezes one reading, and falling clocks walk its ten bits past the data
// line. Readings follow the trial trim in the last command word, not the stored trims. Commands,
// trim results and control writes restart the status countdown, which only status reads advance;
// conversions do not consult it.
constexpr uint32_t kTrim = 0x16, kLines = 0x20, kCmd = 0x26, kStat = 0x28;
constexpr uint16_t kDo = 0x01, kClk = 0x02, kCs = 0x04;

unsigned cmd_range(uint16_t w) { return (w >> 12) & 3u; }
unsigned cmd_channel(uint16_t w) { return (w >> 9) & 3u; }
unsigned cmd_kind(uint16_t w) { return (w >> 8) & 1u; }
int cmd_trim(uint16_t w) { return w & 0xFF; }
}  // namespace

GorvathCalCircuit::GorvathCalCircuit() {
  // Errors that differ per channel and range; the defaults converge in a few steps.
  for (unsigned p = 0; p < kPoints; ++p) {
    // Point 4 gets offset error 2 and gain error 3, so with slopes of 1 its matching trims are 130
    // and 125.
    points_[p].offset_error = int(p % 5) - 2;
    points_[p].gain_error = 3 - int(p % 4);
  }
  stored_.fill(128);
}

bool GorvathCalCircuit::claims(uint32_t offset) const {
  return offset == kTrim || offset == kLines || offset == kCmd || offset == kStat;
}

void GorvathCalCircuit::settle_start() {
  // One start beyond ready_cycles latches never_ready, and status then reads neither busy nor
  // ready; with ready_cycles at 2 the third start does it.
  if (++cycles_ > ready_cycles) never_ready = true;
  polls_left_busy_ = busy_polls;
  polls_left_settle_ = settle_polls;
}

int GorvathCalCircuit::measure() const {
  const Point& p = points_[cmd_channel(cmd_) * 4 + cmd_range(cmd_)];
  const bool offset = cmd_kind(cmd_) == 1;
  if (system_offset()) return offset ? p.ref_offset : p.ref_gain;
  const int step = cmd_trim(cmd_) - 128;
  if (offset) return p.ref_offset + p.offset_error - p.offset_slope * step - (codes_[cmd_channel(cmd_)] == 2047 ? 1 : 0);
  return p.ref_gain + p.gain_error + p.gain_slope * step;
}

uint16_t GorvathCalCircuit::convert() {
  ++conversions_;
  int v = measure();
  if (noise > 0) {
    // Derived from the conversion count alone, so runs repeat exactly; noise 2 gives x % 5 - 2,
    // from -2 to 2.
    uint32_t x = uint32_t(conversions_) * 0x9E3779B1u;
    x ^= x >> 15;
    v += int(x % uint32_t(2 * noise + 1)) - noise;
  }
  if (v < 0) v = 0;
  if (v > 1023) v = 1023;
  return uint16_t(v);
}

uint16_t GorvathCalCircuit::read(uint32_t offset) {
  switch (offset) {
    case kLines: return uint16_t((lines_ & ~kDo) | ((shift_ >> 9) & 1u));
    case kStat:
      ++polls_;
      if (never_ready) return 0;
      if (polls_left_busy_) {
        --polls_left_busy_;
        return 0x04;
      }
      if (polls_left_settle_) {
        --polls_left_settle_;
        return 0x00;
      }
      return 0x01;
    case kCmd: return cmd_;
    default: return 0;
  }
}

void GorvathCalCircuit::write(uint32_t offset, uint16_t value) {
  switch (offset) {
    case kLines: {
      const uint16_t before = lines_;
      lines_ = uint16_t(value & 0x0E);
      const bool cs_fell = (before & kCs) && !(lines_ & kCs);
      const bool clk_fell = (before & kClk) && !(lines_ & kClk);
      // Chip select is tested first, so a write that drops both lines latches a new reading
      // without shifting its top bit away.
      if (cs_fell) {
        shift_ = convert();
      } else if (clk_fell && !(lines_ & kCs)) {
        shift_ = uint16_t((shift_ << 1) & 0x3FF);
      }
      break;
    }
    case kCmd:
      cmd_ = value;
      settle_start();
      break;
    case kTrim: {
      const unsigned ch = cmd_channel(value), r = cmd_range(value), k = cmd_kind(value);
      stored_[(ch * 4 + r) * 2 + k] = uint8_t(cmd_trim(value));
      trims_.push_back({ch, r, k, unsigned(cmd_trim(value))});
      Point& p = points_[ch * 4 + r];
      // Only a gain trim moves the errors, and the sign flips each time: drift 2 adds 2, then
      // takes it off again.
      if (k == 0 && p.drift) {
        p.offset_error += p.drift * p.drift_sign;
        p.gain_error += p.drift * p.drift_sign;
        p.drift_sign = -p.drift_sign;
      }
      settle_start();
      break;
    }
    default: break;
  }
}

uint8_t GorvathCalCircuit::trim(unsigned channel, unsigned range, unsigned kind) const {
  return stored_[((channel & 3) * 4 + (range & 3)) * 2 + (kind & 1)];
}

}  // namespace lumsim

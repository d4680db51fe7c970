// The Kalvor board model (see kalvor_model.h).
#include "kalvor_model.h"

#include <cmath>
#include <cstdio>

namespace lumsim {

namespace {

const double kKalvorFs[32] = {5, 2.5, 1.25, 0.625, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              10, 5, 2.5, 1.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint16_t kWarp = 0x1000;
constexpr uint16_t kCalSource = 0x8000;
constexpr uint16_t kTrimBusy = 0x0080;

}  // namespace

const QueueBoardVariant& kalvor_variant() {
  static const QueueBoardVariant v{"kalvor", 0xC342u, {16, 1024, 16, kKalvorFs}, 2, true, true, 13, 1e6, 10e6};
  return v;
}

// With the base slopes at zero and no front end, a trim acts once, through calibration_input().
// The override captures this, so it is tied to this object's address.
KalvorModel::KalvorModel(uint32_t device_type) : DravelModel(kalvor_variant(), device_type) {
  // the Kalvor's thirteen trims act through its own calibration path below, not the Dravel's
  for (unsigned n = 0; n < DravelTrims::kCount; ++n) trim_path().term(n).slope = 0;
  adc().set_front_end(nullptr);
  adc().set_input_override([this](unsigned channel, double* volts) { return calibration_input(channel, volts); });
}

// Each output has four trims starting at base and four control bits in its own byte. For output 1
// with bits 0x3, base is 8, so trim 8 sets the gain and trim 11 the offset. The offset is
// subtracted: raising that trim lowers the output.
double KalvorModel::ao_trimmed_volts(unsigned ch) const {
  const unsigned bits = (ao_control() >> (8 * ch)) & 0x0Fu;
  const unsigned base = 4 + 4 * ch;
  const double gain = 1 + trim_error((bits & 0x01) ? base : base + 1) * fe_.k_ag;
  const unsigned off_trim = (bits & 0x02) ? base + 3 : base + 2;
  return ao_volts(ch) * gain - trim_error(off_trim) * fe_.k_ao;
}

// The board's own sources with the converter's errors, as volts at the multiplexer of the
// channel's range; the connector channels are left to their signals.
bool KalvorModel::calibration_input(unsigned channel, double* volts) const {
  // Returning false leaves the channel to its connector signal.
  if (!(control() & kCalSource)) return false;
  double v = channel == 2 ? fe_.vref : channel == 4 ? ao_trimmed_volts(0) : channel == 6 ? ao_trimmed_volts(1) : 0.0;
  const uint8_t r = adc().range_byte(channel);
  const double fs = adc().full_scale(r);
  const bool unipolar = r & 0x10;
  // One count in volts; a bipolar range spreads twice its full scale over the 65536 codes.
  const double count = unipolar ? fs / 65536.0 : fs / 32768.0;
  // The amplifier offset goes in before the gain, so the gain scales it too; the count offsets
  // below are added after the gain.
  v += trim_error(2) * fe_.k_pga;
  if (!unipolar) v *= 1 + trim_error(3) * fe_.k_g;
  // On the 5 V bipolar range a count is 5 / 32768 V. Trim 0 at 8, two above its centre of 6, adds
  // 2 * 0.25 - 0.5 = 0 counts.
  double counts = (unipolar ? trim_error(1) * fe_.k_ou : trim_error(0) * fe_.k_ob) - 0.5;
  // This term uses the raw trim, not trim_error(), so with the default front end it vanishes at
  // trim 12 = 12.
  if (control() & kWarp) counts += fe_.warp_offset - trim(12);
  *volts = v + counts * count;
  return true;
}

uint32_t KalvorModel::read(uint32_t offset, unsigned width) {
  if (offset == 0x12 && width >= 2) {
    if (busy_left_ == 0) return 0;
    // UINT_MAX is never counted down, which keeps the interface busy forever.
    if (busy_left_ != UINT_MAX) --busy_left_;
    return kTrimBusy;
  }
  return DravelModel::read(offset, width);
}

void KalvorModel::write(uint32_t offset, unsigned width, uint32_t value) {
  // The base class goes first because calibration_source() below must see the control word after
  // this write. Offset 0x07 is tested as well, since a byte write there reaches bit 15.
  DravelModel::write(offset, width, value);
  if (offset == 0x12 && width >= 2) {
    ++trim_writes_;
    busy_left_ = busy_reads_;
  }
  // averages of the calibration path come out exact
  if (offset == 0x06 || offset == 0x07) adc().set_dither(calibration_source());
}

std::string KalvorModel::describe() const {
  char b[96];
  std::snprintf(b, sizeof b, ", warp %d, calibration source %d, trim 12 = %u", warp() ? 1 : 0,
                calibration_source() ? 1 : 0, unsigned(trim(12)));
  return DravelModel::describe() + b;
}

std::unique_ptr<BoardModel> make_kalvor_model(uint32_t device_type) {
  return std::make_unique<KalvorModel>(device_type);
}

}  // namespace lumsim

// The Hestrel board model.
#include "hestrel_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumsim {

// Plays an output board whose channels and references can be measured through its own serial
// converter. The select register picks the channel, range and trim kind, or the reference, and
// later trim, store and recall writes act on that selection, so it has to be written first. A
// falling chip select samples the chosen source and rising clocks put the code on the data line.
// Live and stored trims start at 128, where they correct nothing.
HestrelModel::HestrelModel() {
  to_.fill(128);
  tg_.fill(128);
  for (auto& ch : nv_)
    for (auto& r : ch) r = {128, 128};
}

double HestrelModel::volts(unsigned ch) const {
  if (ch >= 8) return 0.0;
  // Each trim step above 128 lowers the gain by k_g, so the gain error cancels at a trim of 128 +
  // e_g / k_g.
  const double gain = 1.0 + e_g[ch] - (double(tg_[ch]) - 128.0) * k_g;
  return gain * (double(code(ch)) - 32768.0) / 32768.0 * 10.0 + e_o[ch] - (double(to_[ch]) - 128.0) * k_o;
}

int HestrelModel::adc_code(double v) const {
  // The span is -12 to 12 V: with no adc_offset, 0 V gives 2048 and 12 V would give 4096, hence
  // the clamp.
  const double c = std::round((v + 12.0) / 24.0 * 4096.0 + adc_offset);
  return int(std::clamp(c, 0.0, 4095.0));
}

double HestrelModel::adc_input() const {
  if (select_ & 0x100u) {
    const double lsb = 24.0 / 4096.0;
    // Until rounds_ passes drift_rounds, every reference select since the round began adds one
    // converter step, so repeated readings of one reference disagree.
    const double drift = rounds_ <= drift_rounds ? lsb * selects_in_round_ : 0.0;
    return reference[reference_ & 3u] + drift;
  }
  return volts(select_ & 7u);
}

uint32_t HestrelModel::read(uint32_t offset, unsigned width) {
  (void)width;
  switch (offset) {
    case 0x14: {
      uint32_t v = select_ & 0x1FFu;
      // Status reads themselves count the low phase down: after a reset two reads show bit 14
      // clear and the third shows it set.
      if (init_low_ > 0) --init_low_; else v |= 0x4000u;
      if (rdy_low_ > 0) --rdy_low_; else v |= 0x8000u;
      return v;
    }
    case 0x16: return (lines_ & 0x5u) | (data_bit_ ? 0x2u : 0u);
    case 0x1C: return di[0] | (width > 1 ? uint32_t(di[1]) << 8 : 0u);
    case 0x1D: return di[1];
    default: return 0;
  }
}

void HestrelModel::write(uint32_t offset, unsigned width, uint32_t value) {
  if (width == 4) {  // two registers
    write_word(offset, uint16_t(value));
    write_word(offset + 2, uint16_t(value >> 16));
    return;
  }
  write_word(offset, uint16_t(value));
}

void HestrelModel::write_word(uint32_t offset, uint16_t v) {
  if (offset < 0x10) {
    out_.set(offset / 2, v);
    return;
  }
  switch (offset) {
    case 0x12: sync_ = v; out_.enable_sync(v & 1u); break;
    case 0x14:
      if ((v & 0x100u) && !(select_ & 0x100u)) {  // a new round of reference readings
        ++rounds_;
        selects_in_round_ = 0;
      }
      select_ = v & 0x1FFu;
      break;
    case 0x16: {
      const uint16_t before = lines_;
      lines_ = v & 0x5u;
      if ((before & 0x4u) && !(lines_ & 0x4u)) {  // chip select falling: sample
        sample_ = adc_code(adc_input());
        edge_ = 0;
        data_bit_ = false;
        ++conversions_;
        if (on_conversion) on_conversion(conversions_);
      }
      if (!(lines_ & 0x4u) && !(before & 0x1u) && (lines_ & 0x1u)) {  // rising clock
        ++edge_;
        // The first three rising edges carry no data; edge 4 shows bit 11 and edge 15 shows bit 0.
        if (edge_ >= 4 && edge_ <= 15) data_bit_ = (sample_ >> (15 - edge_)) & 1;
      }
      break;
    }
    case 0x18: {
      const unsigned ch = select_ & 7u, range = (select_ >> 4) & 3u, which = (select_ >> 3) & 1u;
      // Stores the last trim written, at index 1 for offset and 0 for gain, the order the recall
      // at 0x26 relies on.
      nv_[ch][range][which] = trim_;
      ++stores_;
      rdy_low_ = 2;
      break;
    }
    case 0x1A: dir_ = v; break;
    case 0x1E: {
      trim_ = uint8_t(v);
      const unsigned ch = select_ & 7u;
      if (select_ & 0x8u) to_[ch] = trim_; else tg_[ch] = trim_;
      break;
    }
    case 0x20: out_.strobe(); break;
    case 0x24: ++resets_; init_low_ = 2; break;
    case 0x26: {
      const unsigned ch = select_ & 7u, range = (select_ >> 4) & 3u;
      to_[ch] = nv_[ch][range][1];
      tg_[ch] = nv_[ch][range][0];
      break;
    }
    case 0x28:
      reference_ = v & 3u;
      ++selects_in_round_;
      break;
    default: break;
  }
}

std::string HestrelModel::describe() const {
  char b[160];
  std::snprintf(b, sizeof b, "Hestrel: channel 0 %.4f V (trims %u/%u), select 0x%04X, %u conversions", volts(0),
                to_[0], tg_[0], select_, conversions_);
  return b;
}

std::unique_ptr<BoardModel> make_hestrel_model(uint32_t) { return std::make_unique<HestrelModel>(); }

}  // namespace lumsim

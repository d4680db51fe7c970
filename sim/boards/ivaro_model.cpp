// The Ivaro board model.
#include "ivaro_model.h"

#include <algorithm>
#include <cstdio>

namespace lumsim {

// Zero 8192 and span 16383 make effective() the identity: X * 16384 / 16384 + 8192 - 8192 = X.
IvaroModel::IvaroModel() {
  zero_.fill(8192);
  span_.fill(16383);
  // a calibrated board: nominal zero and span for every channel and range, range records 0
  for (unsigned a = 0; a < 40; ++a)
    for (unsigned r = 0; r < 3; ++r) {
      // Each converter address owns six words, a zero and a span for three ranges, so address 39
      // ends at word 239, below the range records.
      pins_.chip(1).set_word(6 * a + 2 * r, 8192);
      pins_.chip(1).set_word(6 * a + 2 * r + 1, 16383);
    }
  for (unsigned w = 246; w <= 249; ++w) pins_.chip(1).set_word(w, 0);
}

uint16_t IvaroModel::effective(unsigned ch) const {
  // Data 8192 with span 8191 scales to 4096; a zero of 8292 then adds 100, giving 4196.
  const long x = long(data(ch)) * (long(span_[ch] & 0x3FFF) + 1) / 16384 + long(zero_[ch] & 0x3FFF) - 8192;
  return uint16_t(std::clamp(x, 0L, 16383L));
}

uint32_t IvaroModel::read(uint32_t offset, unsigned width) {
  (void)width;
  switch (offset) {
    case 0x04: {
      // Busy is taken before the countdown, so with busy_reads at 1 the first status read after a
      // word reports busy and the second does not.
      bool busy = busy_stuck || busy_left_ > 0;
      if (busy_left_ > 0) --busy_left_;
      return busy ? 0x2u : 0u;
    }
    case 0x08: return pins_.read();
    default: return 0;
  }
}

void IvaroModel::write(uint32_t offset, unsigned width, uint32_t value) {
  (void)width;
  switch (offset) {
    case 0x00: {
      words_.push_back(value);
      busy_left_ = busy_reads;
      const unsigned groups = (value >> 20) & 0xFu, member = (value >> 16) & 0xFu, sel = (value >> 14) & 3u;
      const uint16_t v = uint16_t(value & 0x3FFFu);
      // Such a word changes no register, though it is already logged and has started the busy
      // count; the test also keeps ch below 32.
      if (member > 7) break;
      for (unsigned g = 0; g < 4; ++g) {
        if (!(groups & (1u << g))) continue;
        // 0x52E000 selects groups 0 and 2, member 2, register 3, so it writes 8192 to channels 2
        // and 18.
        const unsigned ch = 8 * g + member;
        if (sel == 3) out_.set(ch, v);
        else if (sel == 2) zero_[ch] = v;
        else if (sel == 1) span_[ch] = v;
      }
      break;
    }
    case 0x04: out_.enable_sync(value & 1u); break;
    case 0x08: pins_.write(value); break;
    case 0x0C: out_.strobe(); break;
    default: break;
  }
}

std::string IvaroModel::describe() const {
  char b[128];
  std::snprintf(b, sizeof b, "Ivaro: channel 0 %.3f V (zero %u, span %u), %zu converter words", volts(0), zero_[0],
                span_[0], words_.size());
  return b;
}

std::unique_ptr<BoardModel> make_ivaro_model(uint32_t) { return std::make_unique<IvaroModel>(); }

}  // namespace lumsim

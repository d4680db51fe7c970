// Counting arithmetic of the Pendrak counters and outputs (declarations: pendrak_counter.h).
#include "pendrak_counter.h"

#include <cmath>

namespace lum::pendrak {

VOID EventRead(EventCount s, INT16U cur, INT32U* count, INT16U* overflow) {
  if (s.first) {
    if (cur == s.pre) {
      *count = 0;
      return;
    }
    if (cur < s.pre && s.pre != 0xFFFFu) {
      s.err = s.pre - cur;  // measured from the start value, which stays
      *count = s.err;
      return;
    }
    s.first = 0;
    s.pre = 0xFFFFu;
  }
  if (s.pre < cur) ++s.overflow;
  // the wraps and the distance from the top are added (an OR would lose 65536 at cur 0)
  const INT32U total = s.overflow * 65536u + (65536u - cur);
  *overflow = s.overflow > 63335u ? 1 : 0;
  *count = s.err + total;
  s.pre = cur;
}

bool FreqRead(INT32U pre, INT16U cur, int64_t elapsed_us, FP32* freq) {
  if (cur == pre || elapsed_us <= 0) {
    *freq = 0.0f;
    return false;
  }
  const INT32U counts = cur < pre ? pre - cur : pre - cur + 0xFFFFu;
  *freq = static_cast<FP32>(static_cast<double>(counts) * 1000000.0 / static_cast<double>(elapsed_us));
  return true;
}

namespace {
// a defined conversion of any double to 64 bits: NaN 0, out of range saturated
int64_t Saturate64(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0) return INT64_MAX;
  if (x <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(x);
}
}  // namespace

INT16U PulseDivisor(FP32 period) {
  const int64_t d = Saturate64(static_cast<double>(period) * 100000.0 + 0.5);
  return static_cast<INT16U>(static_cast<uint64_t>(d) & 0xFFFFu);
}

bool AOCode(FP32 value, FP32 full_scale, INT32S* code) {
  if (std::isnan(value)) return false;
  if (full_scale == 0.0f) {
    *code = 0;
    return true;
  }
  const double x = 4095.0 * static_cast<double>(value) / static_cast<double>(full_scale);
  if (std::isnan(x)) return false;
  *code = x >= 2147483647.0 ? INT32_MAX : x <= -2147483648.0 ? INT32_MIN : static_cast<INT32S>(x);
  return true;
}

}  // namespace lum::pendrak

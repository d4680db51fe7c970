/* The Hestrel trim searches (see hestrel_search.h). */
#include "hestrel_search.h"

#include <algorithm>

namespace lum::fennix {

// A stored trim of 15 or less starts at the middle, so the subtraction never yields less than 11.
INT32S PassStart(INT32U stored) { return stored > 15 ? static_cast<INT32S>(stored) - 5 : 128; }

PassStep PassUpdate(TrimPass& p, INT32U average) {
  const bool high = average > p.target + p.tolerance;
  // Signed arithmetic, because a tolerance larger than the target would wrap an unsigned
  // difference.
  const bool low = static_cast<long long>(average) < static_cast<long long>(p.target) - p.tolerance;
  PassStep step = PassStep::Continue;
  if (high || low) {
    p.trial += (high != p.reversed) ? 1 : -1;
    p.in_tolerance = 0;
    if (++p.misses >= kMissesPerWiden) {
      p.misses = 0;
      // Tested before the increment, so the cap value itself still gets its own 50 misses before
      // the pass fails.
      if (p.tolerance >= kToleranceCap) return PassStep::Failed;
      ++p.tolerance;
      step = PassStep::Widened;
    }
  } else {
    p.misses = 0;
    if (++p.in_tolerance >= kInTolerance) return PassStep::Done;
  }
  if (p.trial < 0 || p.trial > 255) p.trial = 128;
  return step;
}

bool ReadingsAgree(const INT32U (&readings)[8]) {
  INT16U max = 0, min = 5000;
  for (INT32U r : readings) {
    max = std::max(max, static_cast<INT16U>(r));
    min = std::min(min, static_cast<INT16U>(r));
  }
  return max == min;
}

INT32U OffsetAfterSpan(INT32U trim, INT32S r1, INT32S r2) {
  // With trim 100, r1 - r2 = 7 gives 101 and -7 gives 99; differences under 5 change nothing.
  const INT32S adjusted = static_cast<INT32S>(trim) + (r1 - r2) / 5; /* C++ division truncates toward zero */
  return static_cast<INT32U>(std::clamp(adjusted, 0, 255));
}

}  // namespace lum::fennix

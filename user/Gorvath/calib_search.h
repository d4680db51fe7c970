/*
 * The decisions of the Gorvath automatic calibration, free of registers and sleeps: the trim
 * search step, the agreement of repeated searches and the stability of the reference readings.
 * The calibration (dll_calib.cpp) does the register work around them.
 */
#ifndef GORVATH_CALIB_SEARCH_H
#define GORVATH_CALIB_SEARCH_H

#include "lumdevice.h"

namespace lum::gorvath {

constexpr INT32S kTrimStart = 128;
constexpr INT32U kMissesPerWidening = 30; /* every 30th miss widens the tolerance by one count */
constexpr INT32U kFarBeyond = 5;          /* a mean further than this outside the window moves by 3 */

/* One search: the trial trim, the tolerance and the misses since the tolerance last widened. */
struct TrimSearch {
  INT32S trim = kTrimStart;
  INT32U tolerance = 0;
  INT32U misses = 0;
  /* +1: a mean above the window raises the trim (offset); -1: it lowers the trim (gain) */
  INT32S above_step = 1;
};

/* One trial's mean against the target: true when it lies within the tolerance (compared as
 * signed numbers, so a target below the tolerance cannot wrap). Otherwise the trim moves for
 * the next trial (by 3 far from the window, else by 1; back to 128 when it leaves 0..255) and
 * every 30th miss widens the tolerance. */
constexpr bool TrimSearchStep(TrimSearch& s, INT32U mean, INT32U target) {
  const long long m = mean, t = target, e = s.tolerance;
  if (m >= t - e && m <= t + e) return true;
  const long long beyond = m > t + e ? m - (t + e) : (t - e) - m;
  const INT32S step = beyond > kFarBeyond ? 3 : 1;
  s.trim += m > t ? s.above_step * step : -s.above_step * step;
  if (s.trim < 0 || s.trim > 255) s.trim = kTrimStart;
  if (++s.misses == kMissesPerWidening) {
    s.misses = 0;
    ++s.tolerance;
  }
  return false;
}

/* The agreement of repeated searches of one channel and range. */
enum class Agreement { Again, Pass, Fail };
struct AgreementCount {
  INT32U agree = 0, disagree = 0;
};
constexpr INT32U kMaxDisagreements = 100;
constexpr INT32U kAgreementsToPass = 2;

/* Before a repetition: whether the last pair equals the one before it (counts only). */
constexpr VOID AgreementCompare(AgreementCount& a, bool same) {
  if (same) {
    ++a.agree;
  } else {
    ++a.disagree;
    a.agree = 0;
  }
}
/* After the repetition: the outcome so far. */
constexpr Agreement AgreementOutcome(const AgreementCount& a) {
  if (a.disagree > kMaxDisagreements) return Agreement::Fail;
  if (a.agree > kAgreementsToPass) return Agreement::Pass;
  return Agreement::Again;
}

/* The readings values[index[0..n-1]] differ by at most one count. */
constexpr bool Stable(const INT32U* values, const INT8U* index, unsigned n) {
  INT32U lo = 5000, hi = 0;
  for (unsigned i = 0; i < n; ++i) {
    const INT32U v = values[index[i]];
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  }
  return hi - lo <= 1;
}

}  // namespace lum::gorvath

#endif

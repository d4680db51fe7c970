/*
 * The Hestrel trim searches as functions of readings: a unit-step walk of one trim value toward
 * a target reading, the stability test of the reference readings, the offset correction that
 * follows a gain search, and the agreement of successive results. The register work, the
 * conversions and the pauses are the caller's.
 */
#pragma once

#include "lumdevice.h"

namespace lum::fennix {

inline constexpr INT32U kInTolerance = 3;   /* readings in a row that end a pass */
inline constexpr INT32U kMissesPerWiden = 50;
inline constexpr INT32U kToleranceCap = 8;  /* counts; a pass that needs more has failed */
inline constexpr INT32U kPairCap = 20;      /* measurements of one channel before it has failed */

/* where a pass starts: a little below the trim found before, or the middle */
INT32S PassStart(INT32U stored);

struct TrimPass {
  INT32S trial;
  INT32U target;
  INT32U tolerance;
  bool reversed;   /* a reading above the target lowers the trial (else raises it) */
  INT32U misses = 0;
  INT32U in_tolerance = 0;
};

enum class PassStep { Continue, Done, Widened, Failed };

/* One reading of the trial: the next trial value; Done after three readings in a row within
 * the tolerance; Widened when 50 misses have widened the tolerance by one (the caller resets
 * the controller and pauses); Failed when the tolerance would pass the cap. A trial that
 * leaves 0..255 restarts at 128. */
PassStep PassUpdate(TrimPass& p, INT32U average);

/* the eight reference readings agree: largest equals smallest (16-bit, max from 0, min from 5000) */
bool ReadingsAgree(const INT32U (&readings)[8]);

/* the offset trim after a gain search with pass results r1 (+10 V) and r2 (-10 V):
 * trim + (r1 - r2) / 5 truncated toward zero, kept within 0..255 */
INT32U OffsetAfterSpan(INT32U trim, INT32S r1, INT32S r2);

}  // namespace lum::fennix

/*
 * The walk that turns a start channel, a number of logical channels and the differential mask
 * into the bytes the board's channel table is programmed with: a pure function of its arguments
 * (no register access), so that it is tested alone and the plug-in only writes what it plans.
 *
 * The board has 64 inputs; a set mask bit marks a channel of a differential pair (channels 2k
 * and 2k + 1). The odd member of a pair is the pair's second input: it is walked (its byte is
 * written, a copy of its partner's) but takes no entry of the gain list. A start on such a member
 * moves down to the pair's even channel. The walk wraps from 63 to 0.
 */
#ifndef LORVEK_SCAN_H
#define LORVEK_SCAN_H

#include "lumcpu.h"

namespace lum::lorvek {

constexpr INT16U kScanChannels = 64;
constexpr INT8U kByteUnipolar = 0x10;
constexpr INT8U kByteDifferential = 0x20;

/* bit of channel c in the two-word mask */
constexpr bool Paired(const INT32U* mask, INT16U c) { return (mask[(c / 32) & 1] >> (c % 32)) & 1u; }

/* logical channels the mask leaves: walking 0 to 63, a paired channel takes the next one with it */
constexpr INT16U LogicalChannels(const INT32U* mask) {
  INT16U n = 0;
  for (INT16U c = 0; c < kScanChannels; ++c, ++n)
    if (Paired(mask, c)) ++c;
  return n;
}

/* every set channel n marks its partner n ^ 1 too, so that the mask holds whole pairs */
constexpr void CompletePairs(INT32U* mask) {
  for (INT16U w = 0; w < 2; ++w) {
    INT32U m = mask[w];
    m |= ((m & 0x55555555u) << 1) | ((m >> 1) & 0x55555555u);
    mask[w] = m;
  }
}

/* the byte of a channel with gain code `code` */
constexpr INT8U RangeByte(INT16U code, bool paired) {
  return (INT8U)((code & 0x0Fu) | (paired ? kByteDifferential : 0u) | (code > 15 ? kByteUnipolar : 0u));
}

struct ScanStep {
  INT8U channel;
  INT8U byte;
  INT16U code;  /* gain code recorded for the channel */
  bool member;  /* the odd member of a pair: no list entry */
};

struct ScanPlan {
  INT16U start;  /* start channel written to the board (moved down to a pair's even channel) */
  INT16U stop;   /* the last channel walked, plus 1 when it is paired */
  INT16U steps;  /* channels walked */
  ScanStep walk[2 * kScanChannels];
};

/* `num` list entries (1 to 64, no more than LogicalChannels) from `start` (0 to 63) */
constexpr ScanPlan PlanScan(const INT32U* mask, INT16U start, INT16U num, const INT16U* codes) {
  ScanPlan p{};
  if ((start & 1u) && Paired(mask, start)) --start;
  p.start = start;
  INT16U used = 0, c = start;
  for (INT16U i = 0; used < num && i < 2 * kScanChannels; ++i) {
    c = (INT16U)((start + i) % kScanChannels);
    const bool paired = Paired(mask, c);
    if ((c & 1u) && paired && p.steps > 0) {
      /* the previous step is always the partner: the walk is consecutive and never starts here */
      const ScanStep& partner = p.walk[p.steps - 1];
      p.walk[p.steps++] = ScanStep{(INT8U)c, partner.byte, partner.code, true};
      continue;
    }
    const INT16U code = codes[used++];
    p.walk[p.steps++] = ScanStep{(INT8U)c, RangeByte(code, paired), code, false};
  }
  p.stop = Paired(mask, c) ? (INT16U)((c + 1) % kScanChannels) : c;
  return p;
}

}  // namespace lum::lorvek

#endif

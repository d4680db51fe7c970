/*
 * The walk that turns a start channel, a number of entries and the differential mask into the
 * queue the board is programmed with: a pure function of its arguments (no register access), so
 * that it is tested alone and the plug-in only writes what it plans.
 *
 * The odd channel of a pair is the pair's second input: it lengthens the walk and takes no
 * range code. A start on such a channel moves down to the pair's even channel. Channels wrap
 * from 15 to 0. A mask may hold half pairs (property 9 completes pairs only for channels 0 to 7);
 * the walk stays within 16 entries and the codes given whatever the mask.
 */
#ifndef DRAVEL_QUEUE_H
#define DRAVEL_QUEUE_H

#include "lumcpu.h"

namespace lum::dravel {

constexpr INT16U kQueueChannels = 16;
constexpr INT8U kRangeDifferential = 0x20;

struct QueueEntry {
  INT8U channel;
  INT8U range;  /* range code, plus 0x20 for a differential channel */
};

struct QueuePlan {
  INT16U start;     /* start channel written to the board */
  INT16U stop;      /* stop channel: the last entry, or its partner when it is differential */
  INT16U num_chan;  /* the walk's length, counting the skipped odd channels */
  INT16U count;     /* entries (one per range code) */
  QueueEntry entries[kQueueChannels];
};

constexpr bool QueuePaired(INT32U sd_mask, INT16U ch) { return (sd_mask >> ch) & 1u; }

/* inputs left by the mask: a pair is one input */
constexpr INT16U QueueInputs(INT32U sd_mask) {
  INT16U n = 0;
  for (INT16U ch = 0; ch < kQueueChannels; ++ch, ++n)
    if (QueuePaired(sd_mask, ch)) ++ch;
  return n;
}

/* `num` entries (1 to 16) from `start` (0 to 15) with the codes given */
constexpr QueuePlan PlanQueue(INT32U sd_mask, INT16U start, INT16U num, const INT16U* codes) {
  QueuePlan p{};
  if ((start & 1u) && QueuePaired(sd_mask, start)) --start;
  p.start = start;
  INT16U walk = num, ch = start;
  for (INT16U i = 0; i < walk && p.count < num && i < 2 * kQueueChannels; ++i) {
    ch = (INT16U)((start + i) % kQueueChannels);
    if ((ch & 1u) && QueuePaired(sd_mask, ch)) {
      ++walk;
      continue;
    }
    const INT16U code = codes[p.count];
    p.entries[p.count] = QueueEntry{(INT8U)ch, (INT8U)(code | (QueuePaired(sd_mask, ch) ? kRangeDifferential : 0u))};
    ++p.count;
  }
  p.stop = QueuePaired(sd_mask, ch) ? (INT16U)((ch + 1) % kQueueChannels) : ch;
  p.num_chan = walk;
  return p;
}

}  // namespace lum::dravel

#endif

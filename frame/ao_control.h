/*
 * The output-control word of the 16-bit two-output boards (Dravel, Kalvor): per channel c,
 * bit 8c selects the 10 V internal reference (clear: 5 V), bit 8c+1 a unipolar range, bit 8c+2
 * the external reference; bits 3 and 11 hold new codes until the synchronous-update strobe.
 * The other channel's bits are kept as read.
 */
#ifndef LUM_AO_CONTROL_H
#define LUM_AO_CONTROL_H

#include "lumcpu.h"

namespace lum {

inline constexpr INT16U kAoSyncBits = 0x0808;

constexpr INT16U lum_ao_control_word(INT16U prev, unsigned chan, FP32 max, FP32 min, INT16U ref_src, INT16U sync) {
  const unsigned sh = 8u * chan;
  INT32U w = prev;
  w = max == 10.0f ? (w | (1u << sh)) : (w & ~(1u << sh));
  w = min >= 0.0f ? (w | (2u << sh)) : (w & ~(2u << sh));
  w = ref_src == 1 ? ((w | (4u << sh)) & ~(1u << sh)) : (w & ~(4u << sh));
  w = sync ? (w | kAoSyncBits) : (w & ~(INT32U)kAoSyncBits);
  return (INT16U)w;
}

}  // namespace lum

#endif

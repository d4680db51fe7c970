// The Pendrak family as one table: range tables, settling, rate limits and what each variant serves.
#include "UPendrak.h"

namespace lum::pendrak {

namespace {

// full scale in volts per range code; codes 4-7 are unipolar
constexpr FP32 InpRangePendrak[] = {5.0f, 2.5f, 1.0f, 0.5f, 10.0f, 5.0f, 2.0f, 1.0f, 10.0f};
constexpr FP32 InpRangePendrakH[] = {5.0f, 2.5f, 1.25f, 0.625f, 10.0f, 5.0f, 2.5f, 1.25f, 10.0f};
constexpr FP32 InpRangePendrakHD[] = {5.0f, 2.5f, 1.25f, 0.626f, 10.0f, 5.0f, 2.5f, 1.25f, 10.0f};
// Code AND 3 picks the gain step, a factor of ten apart; codes 0-3 and 8-11 are bipolar.
constexpr FP32 InpRangePendrakHG[] = {5.0f, 0.5f, 0.05f, 0.005f, 10.0f, 1.0f, 0.1f, 0.01f, 10.0f, 1.0f, 0.1f, 0.01f};
constexpr FP32 InpRangePendrakL0[] = {10.0f, 5.0f, 2.5f, 1.25f};
// Replaces the table above when usDasGain is set; both have four codes, so highest_code holds for
// either.
constexpr FP32 InpRangePendrakL1[] = {5.0f, 2.5f, 1.25f, 0.625f};

// The order matters to kDefaultRanges, which picks its row by index. In each row highest_code is
// the table's length less one; the acquisition starts check against it, GetScaleInfo against the
// length.
constexpr Variant kVariants[] = {
    {.type = BOARD_PENDRAK_L, .highest_code = 3, .ranges = InpRangePendrakL0, .ranges_alt = InpRangePendrakL1,
     .high_gain = false, .ao_channels = 1, .interrupt_acq = false, .dma = false, .dma_scan = false, .sync_ao = false,
     .rate_limit = RateLimit::None},
    {.type = BOARD_PENDRAK_HG, .highest_code = 11, .ranges = InpRangePendrakHG, .ranges_alt = {},
     .high_gain = true, .ao_channels = 1, .interrupt_acq = true, .dma = false, .dma_scan = false, .sync_ao = false,
     .rate_limit = RateLimit::ByRange},
    {.type = BOARD_PENDRAK_HD, .highest_code = 8, .ranges = InpRangePendrakHD, .ranges_alt = {},
     .high_gain = false, .ao_channels = 1, .interrupt_acq = false, .dma = false, .dma_scan = false, .sync_ao = false,
     .rate_limit = RateLimit::None},
    {.type = BOARD_PENDRAK, .highest_code = 8, .ranges = InpRangePendrak, .ranges_alt = {},
     .high_gain = false, .ao_channels = 2, .interrupt_acq = true, .dma = true, .dma_scan = true, .sync_ao = true,
     .rate_limit = RateLimit::Fixed},
    {.type = BOARD_PENDRAK_H, .highest_code = 8, .ranges = InpRangePendrakH, .ranges_alt = {},
     .high_gain = false, .ao_channels = 1, .interrupt_acq = true, .dma = true, .dma_scan = false, .sync_ao = false,
     .rate_limit = RateLimit::Fixed},
};

// the range table used for a variant value outside the family
constexpr const Variant& kDefaultRanges = kVariants[3];

}  // namespace

// Indexed by code AND 3: the higher the gain, the more reads, up to 1300 for the 0.005 V range.
const INT16U wDelayPendrakHG[4] = {25, 25, 140, 1300};

const Variant* FindVariant(INT32U type) {
  for (const Variant& v : kVariants)
    if (v.type == type) return &v;
  return nullptr;
}

const Variant* VariantOfNibble(INT8U nibble) {
  // the five low nibbles are distinct: 33 -> 1, 34 -> 2, 43 -> 0xB, 55 -> 7, 109 -> 0xD
  for (const Variant& v : kVariants)
    if ((v.type & 0x0Fu) == nibble) return &v;
  return nullptr;
}

// A null variant gets the ordinary count, so the result of FindVariant can be passed in unchecked.
INT16U SettleReads(const Variant* v, INT16U code) {
  return (v && v->high_gain) ? wDelayPendrakHG[code & 3u] : kSettleReads;
}

bool GetScaleInfo(const DEVICE_DATA* d, INT16U code, FP32* full_scale, INT16U* offset) {
  const Variant* v = FindVariant(d->DevCfg.dwBoardID);
  if (v == nullptr) v = &kDefaultRanges;
  // The alternative table counts only where the variant has one; on the others usDasGain changes
  // nothing.
  std::span<const FP32> table = (d->DevCfg.usDasGain && !v->ranges_alt.empty()) ? v->ranges_alt : v->ranges;
  // On a refusal neither output is written, so the caller must not use them.
  if (code >= table.size()) return false;
  *full_scale = table[code];
  *offset = (code >= 4 && code <= 7) ? 0 : 2048;
  return true;
}

FP32 ScaleSample(INT16U word, FP32 full_scale, INT16U offset, INT16U max_count) {
  // The sample is in the upper 12 bits; the low four, which DLL_FAITransfer takes as the channel
  // number, are dropped. Word 0xC000 gives 3072, and with offset 2048 that is 1024 counts.
  const INT32S counts = static_cast<INT32S>(word >> 4) - offset;
  // For a maximum of 4095 the span is 2048 with offset 2048 and 4096 with offset 0. At 5 V full
  // scale, 1024 bipolar counts give 2.5 V.
  const INT32S span = static_cast<INT32S>(max_count) - offset + 1;
  return static_cast<FP32>(counts) * full_scale / static_cast<FP32>(span);
}

}  // namespace lum::pendrak

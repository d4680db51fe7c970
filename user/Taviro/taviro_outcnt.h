/*
 * Analog output and counter configuration of the plug-ins built on the Taviro design. The
 * output and counter sources (dll_ao.cpp, dll_cnt.cpp) are shared; what differs between the boards
 * is this record, defined once per plug-in as `kOutCnt` (outcnt_cfg.cpp in the plug-in's own
 * directory). The number of output channels comes from the variant row.
 */
#ifndef TAVIRO_OUTCNT_H
#define TAVIRO_OUTCNT_H

#include "taviro_core.h"

namespace lum::taviro {

/* how the reference-control byte (offset 14) encodes a channel's range */
enum class TavRefStyle {
  channel_bits, /* per channel c: bit 2c upper end 10 V, bit 2c+1 external reference */
  range_code    /* one channel: bits 0-1 the code of its ends (range_codes), bit 2 external */
};

/* which external-reference ranges are accepted (both ends within +-10 V and max > min always) */
enum class TavExtRule {
  one_end_zero,        /* one of the ends is exactly 0 */
  zero_or_equal_ends   /* one end is 0, or both ends have the same whole-volt magnitude */
};

/* a pair of range ends and the code the reference byte gives it */
struct TavAoRange {
  FP32 max{};
  FP32 min{};
  INT8U code{};
};

struct TaviroOutCntCfg {
  /* analog output */
  INT32U ao_full_scale{};               /* codes over the range: 4096 (12 bits) or 65536 (16 bits) */
  INT16U ao_max_code{};                 /* highest code: cap of the scaling, data-word mask and the
                                         limit of DLL_AOBinaryOut (above: 10) */
  INT8U ao_clamp{};                     /* DLL_AOVoltageOut clamps to the range (1) or refuses with 32 (0) */
  INT8U ao_config_type_check{};         /* DLL_AOConfig answers 24/27 itself before the range check */
  const TavAoRange* internal_ranges{};  /* the ends accepted with the internal reference */
  INT8U n_internal{};
  TavExtRule external_rule{};
  TavRefStyle ref_style{};
  const TavAoRange* range_codes{};      /* range_code style: code by ends (others: 0) */
  INT8U n_range_codes{};

  /* counter 0 */
  FP32 pulse_clock_hz{};                /* internal clock of counter 0 for pulse output */
  INT32S pulse_range_error{};           /* result for a period whose divisor is outside 2..65536 */
};

extern LUM_HIDDEN const TaviroOutCntCfg kOutCnt;

}  // namespace lum::taviro

#endif

/* drv_jexil: analog output and counter configuration (one 16-bit output with four ranges,
 * 100 kHz pulse clock). */
#include "taviro_outcnt.h"

namespace lum::taviro {

/* internal reference: upper end 5 or 10 V, lower end 0, -5 or -10 V */
static const TavAoRange kInternal[] = {
    {5.0f, 0.0f, 0}, {10.0f, 0.0f, 0}, {5.0f, -5.0f, 0}, {10.0f, -5.0f, 0}, {5.0f, -10.0f, 0}, {10.0f, -10.0f, 0},
};

/* bits 0 and 1 of the reference byte; any other pair of ends gives 0 */
static const TavAoRange kRangeCodes[] = {
    {5.0f, 0.0f, 2}, {10.0f, 0.0f, 3}, {5.0f, -5.0f, 0}, {10.0f, -10.0f, 1},
};

constexpr TaviroOutCntCfg kOutCnt = {
    /* 16-bit codes, every one valid; a value outside the range is refused, not clamped */
    .ao_full_scale = 65536, .ao_max_code = 0xFFFF, .ao_clamp = 0, .ao_config_type_check = 0,
    .internal_ranges = kInternal, .n_internal = (INT8U)(sizeof kInternal / sizeof kInternal[0]),
    .external_rule = TavExtRule::zero_or_equal_ends,
    /* one channel: its range as a code in bits 0 and 1, the external reference in bit 2 */
    .ref_style = TavRefStyle::range_code, .range_codes = kRangeCodes,
    .n_range_codes = (INT8U)(sizeof kRangeCodes / sizeof kRangeCodes[0]),
    /* counter 0 runs from a 100 kHz clock; a period it cannot divide is a bad parameter */
    .pulse_clock_hz = 100000.0f, .pulse_range_error = ERR_INVALID_PARAM,
};

}  // namespace lum::taviro

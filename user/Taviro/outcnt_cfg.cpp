/* drv_taviro: analog output and counter configuration (two 12-bit outputs, 1 MHz pulse clock). */
#include "taviro_outcnt.h"

namespace lum::taviro {

/* internal reference: 0 to 5 V or 0 to 10 V */
static const TavAoRange kInternal[] = {
    {5.0f, 0.0f, 0},
    {10.0f, 0.0f, 0},
};

constexpr TaviroOutCntCfg kOutCnt = {
    .ao_full_scale = 4096,
    .ao_max_code = 0x0FFF,
    .ao_clamp = 1,
    .ao_config_type_check = 1,
    .internal_ranges = kInternal,
    .n_internal = (INT8U)(sizeof kInternal / sizeof kInternal[0]),
    .external_rule = TavExtRule::one_end_zero,
    .ref_style = TavRefStyle::channel_bits,
    .range_codes = NULL,
    .n_range_codes = 0,
    .pulse_clock_hz = 1000000.0f,
    .pulse_range_error = ERR_VALUE_OUT_OF_RANGE,
};

}  // namespace lum::taviro

/* Board configuration of drv_taviro: the Taviro, Belvane and Corvix variants. */
#include "taviro_core.h"
#include "taviro_variants.h"

namespace lum::taviro {

constexpr TaviroBoardCfg kBoard = {
    .variants = taviro_variants,
    .nvariants = TAVIRO_VARIANT_COUNT,
    .sample_mask = 0x0FFF, /* 12-bit converter; bits 12 to 15 are not part of the sample */
    .full_scale = 4096,
    .bipolar_offset = 2048.0f,
    .soft_polls = 2048,
    .ext_polls = 1000,
    .fai_busy_request = 1,
    .fai_busy_source = 0,
    .fai_rate_limit = 100000,
    .fai_single_ctrl = {0xE0, 0},
    .fai_scan_ctrl = 0x40,
    .fai_running_guard = 1,
    .tcmux_known_ok = 1,
};

}  // namespace lum::taviro

/* Board configuration of drv_jexil: one board on the Taviro design with a 16-bit converter. */
#include "jexil_variant.h"
#include "taviro_core.h"

namespace lum::taviro {

constexpr TaviroBoardCfg kBoard = {
    .variants = jexil_variants, .nvariants = 1,
    /* 16-bit converter: the whole data word is the sample, bipolar codes offset by 32768 */
    .sample_mask = 0xFFFF, .full_scale = 65536, .bipolar_offset = 32768.0f,
    .soft_polls = 2048, .ext_polls = 1000,
    /* acquisition: the control register alone tells whether the converter is busy (no kernel
     * request), up to 200000 S/s, and a terminate always stops */
    .fai_busy_request = 0, .fai_busy_source = 0, .fai_rate_limit = 200000,
    .fai_single_ctrl = {0xE0, 0}, .fai_scan_ctrl = 0x40, .fai_running_guard = 0,
    .tcmux_known_ok = 0, /* DLL_TCMuxRead: 24 for every record */
};

}  // namespace lum::taviro

/* Board configuration of drv_kalvor: one board on the Taviro design with a 16-bit converter. */
#include "kalvor.h"

namespace lum::taviro {

/* The whole data word is the sample (16 bits, bipolar codes offset by 32768); 2048 status polls
 * for a software conversion and 1000 for an external trigger. The interrupt starts tell a busy
 * converter by the control register alone (pacer source 2: an acquisition, 43; any other 50),
 * take up to 250000 S/s, and the single-channel start keeps bit 15 and the counter bit, then
 * clears the high-rate bit. Terminate is always carried out. */
constexpr TaviroBoardCfg kBoard = {
    .variants = kalvor_variants, .nvariants = 1, .sample_mask = 0xFFFF, .full_scale = 65536,
    .bipolar_offset = 32768.0f, .soft_polls = 2048, .ext_polls = 1000, .fai_busy_request = 0, .fai_busy_source = 2,
    .fai_rate_limit = 250000, .fai_single_ctrl = {0x9040, 0x80FF}, .fai_scan_ctrl = 0x40, .fai_running_guard = 0,
    .tcmux_known_ok = 1,
};

}  // namespace lum::taviro

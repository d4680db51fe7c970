/* drv_kalvor: counter configuration (counter 0 from a 1 MHz clock for pulse output). The
 * Kalvor's outputs are its own (dll_ao.cpp), so the output fields stay unused. */
#include "taviro_outcnt.h"

namespace lum::taviro {

constexpr TaviroOutCntCfg kOutCnt = {
    .pulse_clock_hz = 1000000.0f,
    .pulse_range_error = ERR_VALUE_OUT_OF_RANGE,
};

}  // namespace lum::taviro

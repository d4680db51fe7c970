/* The acquisition events of the Taviro design (Taviro family, Jexil). */
#include "taviro_profile.h"

namespace lum::taviro {

static const INT32U kEnableTypes[] = {EVT_AI_GENERAL, EVT_AI_TERMINATED, EVT_AI_OVERRUN,
                                      EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY, EVT_NONE};
/* a check also takes type 0 */
static const INT32U kCheckTypes[] = {0, EVT_AI_GENERAL, EVT_AI_TERMINATED, EVT_AI_OVERRUN,
                                     EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY, EVT_NONE};
/* only the overrun flag is the caller's to clear */
static const INT32U kClearTypes[] = {EVT_AI_OVERRUN};

constexpr LumEventPolicy taviro_events = {
    .enable = {.types = LUM_TYPES(kEnableTypes), .fail = ERR_DRIVER_IO},
    .check = {.types = LUM_TYPES(kCheckTypes), .fail = ERR_DRIVER_IO},
    .clear = {.types = LUM_TYPES(kClearTypes), .fail = ERR_DRIVER_IO},
    .wait_map = LUM_WAIT_MAP_STANDARD,
};

}  // namespace lum::taviro

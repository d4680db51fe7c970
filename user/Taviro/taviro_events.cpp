/* The acquisition events of the Taviro design (Taviro family, Jexil). */
#include "taviro_profile.h"

namespace lum::taviro {

constexpr LumEventPolicy taviro_events = taviro_event_policy(LUM_EVT_FAIL_CODE);

}  // namespace lum::taviro

/* Membership in a set of device or event types. */
#include "frame.h"

namespace lum {

INT8U lum_type_in(const LumTypeSet* set, INT32U type) {
  if (set->any) return 1;
  for (INT32U i = 0; i < set->count; ++i) {
    INT32U t = set->list[i];
    if (set->low16 ? ((t & 0xFFFFu) == (type & 0xFFFFu)) : (t == type)) return 1;
  }
  return 0;
}

}  // namespace lum

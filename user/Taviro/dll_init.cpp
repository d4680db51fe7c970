/* Entry of the Taviro-design plug-ins: the table of served function identifiers. */
#include "taviro_fids.h"

namespace lum::taviro {

constexpr LumFidTable kFids = kTaviroFids;

DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum_dispatch(kFids, FID, param1, param2);
}

}  // namespace lum::taviro

/* Entry of drv_kalvor: the Taviro design's operations, the DMA start and the synchronous outputs. */
#include "kalvor.h"
#include "taviro_fids.h"

namespace lum::taviro {

constexpr LumFidTable kFids = lum_fid_table(kTaviroFids, {
    {90, fid_value32<DLL_EnableSyncAO>()},
    {91, fid_noarg<DLL_WriteSyncAO>()},
    {101, fid_record<DLL_FAIDmaExStart>()},
});

DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum_dispatch(kFids, FID, param1, param2);
}

}  // namespace lum::taviro

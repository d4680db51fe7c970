/* drv_kalvor: the one device type it serves, its registers beyond the Taviro map, and the
 * operations the Taviro design does not have. */
#ifndef KALVOR_H
#define KALVOR_H

#include "taviro_core.h"

namespace lum::taviro {

extern LUM_HIDDEN const TaviroVariant kalvor_variants[1];

#define KAL_REG_TRIM 0x12       /* write word: trim (number << 8) | value; read bit 7: busy */
#define KAL_CTRL_HIGH_RATE 0x1000u /* conversions above 800000 S/s ("warp" mode) */

extern "C" {
DLL_EXPORT INT32S DLL_FAIDmaExStart(PTR_T phandle, PT_FAIDmaExStart* lpFAIDmaExStart);
DLL_EXPORT INT32S DLL_EnableSyncAO(PTR_T phandle, INT32U enable);
DLL_EXPORT INT32S DLL_WriteSyncAO(PTR_T phandle);
}

}  // namespace lum::taviro

#endif

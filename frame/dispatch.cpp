/* The plug-in entry: one table lookup by function identifier, one operation called. */
#include "frame.h"

namespace lum {

INT32S lum_dispatch(const LumFidTable& table, INT32U fid, PTR_T param1, PTR_T param2) {
  /* unsigned compare first: a large FID never indexes the table */
  if (fid > LUM_FID_MAX) return ERR_FUNCTION_NOT_SUPPORTED;
  const LumFidEntry& e = table[fid];
  return e.call != nullptr ? e.call(param1, param2) : ERR_FUNCTION_NOT_SUPPORTED;
}

}  // namespace lum

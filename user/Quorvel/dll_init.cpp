// Entry of drv_quorvel: open, close, raw ports, events, properties and digital I/O. The counter
// operations are exported by name and not routed here.
#include "quorvel_ops.h"

namespace lum::quorvel {

constexpr LumFidTable kFids = lum_fid_table({
    {0, fid_open<DLL_DeviceOpen>()},
    {1, fid_close<DLL_DeviceClose>()},
    {26, fid_record<DLL_WritePortByte>()},
    {27, fid_record<DLL_WritePortWord>()},
    {28, fid_record<DLL_ReadPortByte>()},
    {29, fid_record<DLL_ReadPortWord>()},
    {77, fid_record<DLL_EnableEvent>()},
    {78, fid_record<DLL_CheckEvent>()},
    {108, fid_record<DLL_DeviceSetProperty>()},
    {109, fid_record<DLL_DeviceGetProperty>()},
    {134, fid_dio<DLL_DioReadDIPorts>()},
    {135, fid_dio<DLL_DioWriteDOPorts>()},
    {136, fid_dio<DLL_DioReadDOPorts>()},
});

}  // namespace lum::quorvel

extern "C" DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum::lum_dispatch(lum::quorvel::kFids, FID, param1, param2);
}

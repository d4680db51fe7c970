/* Entry of drv_fennix: the table of served function identifiers. */
#include "fennix_core.h"

namespace lum::fennix {

// Connects the numeric identifiers the host calls with to the DLL_* operations, each wrapped in an
// adapter that fits its parameters: a record pointer, a plain 16-bit value, no argument, or a
// digital-port request. dll_proc_entry hands this table, the identifier and both raw parameters to
// lum_dispatch and returns its result unchanged.
constexpr LumFidTable kFids = lum_fid_table({
    {0, fid_open<DLL_DeviceOpen>()},
    {1, fid_close<DLL_DeviceClose>()},
    {14, fid_record<DLL_AOConfig>()},
    {15, fid_record<DLL_AOBinaryOut>()},
    {16, fid_record<DLL_AOVoltageOut>()},
    {17, fid_record<DLL_AOScale>()},
    {26, fid_record<DLL_WritePortByte>()},
    {27, fid_record<DLL_WritePortWord>()},
    {28, fid_record<DLL_ReadPortByte>()},
    {29, fid_record<DLL_ReadPortWord>()},
    {90, fid_value16<DLL_EnableSyncAO>()},  /* the flag itself is the argument */
    {91, fid_noarg<DLL_WriteSyncAO>()},
    {92, fid_record<DLL_AOCurrentOut>()},
    {108, fid_record<DLL_DeviceSetProperty>()},
    {109, fid_record<DLL_DeviceGetProperty>()},
    {134, fid_dio<DLL_DioReadDIPorts>()},
    {135, fid_dio<DLL_DioWriteDOPorts>()},
    {136, fid_dio<DLL_DioReadDOPorts>()},
    {146, fid_noarg<DLL_DeviceCalibrate>()},
});

}  // namespace lum::fennix

extern "C" DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum::lum_dispatch(lum::fennix::kFids, FID, param1, param2);
}

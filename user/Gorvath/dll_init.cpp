/* Entry of drv_gorvath: the table of served function identifiers. */
#include "gorvath_ops.h"

namespace lum::gorvath {

// Binds each served function number to one exported operation, through an adapter picked by the
// operation's parameters, such as a record pointer, a plain value, or nothing beyond the handle. A
// call enters dll_proc_entry, which passes this table to lum_dispatch with the caller's number and
// two untyped parameters. Adapter and signature must agree: DLL_CounterReset takes an INT32U and
// so sits behind fid_value32.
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
    {30, fid_record<DLL_CounterEventStart>()},
    {31, fid_record<DLL_CounterEventRead>()},
    {34, fid_record<DLL_CounterPulseStart>()},
    {35, fid_value32<DLL_CounterReset>()},
    {72, fid_record<DLL_FAOScale>()},
    {73, fid_record<DLL_FAOLoad>()},
    {74, fid_record<DLL_FAOCheck>()},
    {77, fid_record<DLL_EnableEvent>()},
    {78, fid_record<DLL_CheckEvent>()},
    {90, fid_value16<DLL_EnableSyncAO>()},
    {91, fid_noarg<DLL_WriteSyncAO>()},
    {92, fid_record<DLL_AOCurrentOut>()},
    {108, fid_record<DLL_DeviceSetProperty>()},
    {109, fid_record<DLL_DeviceGetProperty>()},
    {118, fid_value32<DLL_ClearFlag>()},
    {128, fid_record<DLL_FAODmaExStart>()},
    {130, fid_noarg<DLL_FAOTerminate>()},
    {134, fid_dio<DLL_DioReadDIPorts>()},
    {135, fid_dio<DLL_DioWriteDOPorts>()},
    {136, fid_dio<DLL_DioReadDOPorts>()},
    {146, fid_noarg<DLL_DeviceCalibrate>()},
});

// FID decides what the two parameters mean: 90 leads to an operation with a 16-bit flag, 91 to one
// that takes the handle alone.
extern "C" DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum_dispatch(kFids, FID, param1, param2);
}

}  // namespace lum::gorvath

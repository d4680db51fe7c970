/* Entry of drv_mirsk and drv_nevrel: the table of served function identifiers. The calibration
 * utility (146) is not in it yet, so it answers 27 like every identifier the table does not name. */
#include "Mirsk.h"

namespace lum::usbdaq {

// Routes every call through one entry point, which passes the function identifier and two untyped
// parameters to the dispatcher with this compile-time table. The wrapper in each row fixes how the
// parameters become arguments: a record, a 32-bit value, nothing beyond the handle, or a digital
// port request. A new row therefore needs the wrapper that fits its operation's signature.
// Identifiers 65 and 129 both lead to DLL_FAIStop.
constexpr LumFidTable kFids = lum_fid_table({
    {0, fid_open<DLL_DeviceOpen>()},
    {1, fid_close<DLL_DeviceClose>()},
    {3, fid_record<DLL_AIConfig>()},
    {5, fid_record<DLL_AIBinaryIn>()},
    {6, fid_record<DLL_AIScale>()},
    {7, fid_record<DLL_AIVoltageIn>()},
    {9, fid_record<DLL_MAIConfig>()},
    {10, fid_record<DLL_MAIBinaryIn>()},
    {11, fid_record<DLL_MAIVoltageIn>()},
    {14, fid_record<DLL_AOConfig>()},
    {15, fid_record<DLL_AOBinaryOut>()},
    {16, fid_record<DLL_AOVoltageOut>()},
    {17, fid_record<DLL_AOScale>()},
    {30, fid_record<DLL_CounterEventStart>()},
    {31, fid_record<DLL_CounterEventRead>()},
    {32, fid_record<DLL_CounterFreqStart>()},
    {33, fid_record<DLL_CounterFreqRead>()},
    {34, fid_record<DLL_CounterPulseStart>()},
    {35, fid_value32<DLL_CounterReset>()},
    {57, fid_record<DLL_FAIIntStart>()},
    {58, fid_record<DLL_FAIIntScanStart>()},
    {63, fid_record<DLL_FAICheck>()},
    {64, fid_record<DLL_FAITransfer>()},
    {65, fid_noarg<DLL_FAIStop>()},
    {77, fid_record<DLL_EnableEvent>()},
    {78, fid_record<DLL_CheckEvent>()},
    {108, fid_record<DLL_DeviceSetProperty>()},
    {109, fid_record<DLL_DeviceGetProperty>()},
    {118, fid_value32<DLL_ClearFlag>()},
    {129, fid_noarg<DLL_FAIStop>()},
    {134, fid_dio<DLL_DioReadDIPorts>()},
    {135, fid_dio<DLL_DioWriteDOPorts>()},
    {136, fid_dio<DLL_DioReadDOPorts>()},
});

}  // namespace lum::usbdaq

// C linkage keeps the exported name unmangled, so it can be looked up by plain name. The meaning
// of both parameters depends on FID, so they are passed on untouched.
extern "C" DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum::lum_dispatch(lum::usbdaq::kFids, FID, param1, param2);
}

/* Entry of drv_ostrav: the table of served function identifiers; every other one answers 27. */
#include "Ostrav.h"

namespace lum::ostrav {

// The wrapper has to suit the handler's parameters: DLL_DeviceCalibrate takes nothing but the
// handle and so goes through fid_noarg, while the port calls with four arguments go through
// fid_dio. Identifiers 144 and 145 run the same functions as 7 and 11, so a change to either
// function shows under both numbers.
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
    {13, fid_record<DLL_TCMuxRead>()},
    {77, fid_record<DLL_EnableEvent>()},
    {78, fid_record<DLL_CheckEvent>()},
    {108, fid_record<DLL_DeviceSetProperty>()},
    {109, fid_record<DLL_DeviceGetProperty>()},
    {134, fid_dio<DLL_DioReadDIPorts>()},
    {135, fid_dio<DLL_DioWriteDOPorts>()},
    {136, fid_dio<DLL_DioReadDOPorts>()},
    {144, fid_record<DLL_AIVoltageIn>()},
    {145, fid_record<DLL_MAIVoltageIn>()},
    {146, fid_noarg<DLL_DeviceCalibrate>()},
});

}  // namespace lum::ostrav

// C linkage outside the namespace keeps the exported name unmangled, so it can be looked up as
// plain text.
extern "C" DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum::lum_dispatch(lum::ostrav::kFids, FID, param1, param2);
}

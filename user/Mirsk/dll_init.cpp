/* Entry of drv_mirsk and drv_nevrel: the table of served function identifiers. The fast
 * acquisition (57, 58, 63-65, 118's flags aside, 129) and the calibration utility (146) are not
 * served yet and answer 27. */
#include "Mirsk.h"

extern "C" {
INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle);
INT32S DLL_DeviceClose(PTR_T* phandle);
INT32S DLL_AIConfig(PTR_T, PT_AIConfig*);
INT32S DLL_AIBinaryIn(PTR_T, PT_AIBinaryIn*);
INT32S DLL_AIScale(PTR_T, PT_AIScale*);
INT32S DLL_AIVoltageIn(PTR_T, PT_AIVoltageIn*);
INT32S DLL_MAIConfig(PTR_T, PT_MAIConfig*);
INT32S DLL_MAIBinaryIn(PTR_T, PT_MAIBinaryIn*);
INT32S DLL_MAIVoltageIn(PTR_T, PT_MAIVoltageIn*);
INT32S DLL_AOConfig(PTR_T, PT_AOConfig*);
INT32S DLL_AOBinaryOut(PTR_T, PT_AOBinaryOut*);
INT32S DLL_AOVoltageOut(PTR_T, PT_AOVoltageOut*);
INT32S DLL_AOScale(PTR_T, PT_AOScale*);
INT32S DLL_CounterEventStart(PTR_T, PT_CounterEventStart*);
INT32S DLL_CounterEventRead(PTR_T, PT_CounterEventRead*);
INT32S DLL_CounterFreqStart(PTR_T, PT_CounterFreqStart*);
INT32S DLL_CounterFreqRead(PTR_T, PT_CounterFreqRead*);
INT32S DLL_CounterPulseStart(PTR_T, PT_CounterPulseStart*);
INT32S DLL_CounterReset(PTR_T, INT32U);
INT32S DLL_EnableEvent(PTR_T, PT_EnableEvent*);
INT32S DLL_CheckEvent(PTR_T, PT_CheckEvent*);
INT32S DLL_ClearFlag(PTR_T, INT32U);
INT32S DLL_DeviceSetProperty(PTR_T, PT_DeviceSetParam*);
INT32S DLL_DeviceGetProperty(PTR_T, PT_DeviceGetParam*);
INT32S DLL_DioReadDIPorts(PTR_T, INT32U, INT32U, INT8U*);
INT32S DLL_DioWriteDOPorts(PTR_T, INT32U, INT32U, INT8U*);
INT32S DLL_DioReadDOPorts(PTR_T, INT32U, INT32U, INT8U*);
}

namespace lum::usbdaq {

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
    {77, fid_record<DLL_EnableEvent>()},
    {78, fid_record<DLL_CheckEvent>()},
    {108, fid_record<DLL_DeviceSetProperty>()},
    {109, fid_record<DLL_DeviceGetProperty>()},
    {118, fid_value32<DLL_ClearFlag>()},
    {134, fid_dio<DLL_DioReadDIPorts>()},
    {135, fid_dio<DLL_DioWriteDOPorts>()},
    {136, fid_dio<DLL_DioReadDOPorts>()},
});

}  // namespace lum::usbdaq

extern "C" DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum::lum_dispatch(lum::usbdaq::kFids, FID, param1, param2);
}

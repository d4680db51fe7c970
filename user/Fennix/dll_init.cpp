/* Entry of drv_fennix: the table of served function identifiers. */
#include "fennix_core.h"

extern "C" {
INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle);
INT32S DLL_DeviceClose(PTR_T* phandle);
INT32S DLL_AOConfig(PTR_T, PT_AOConfig*);
INT32S DLL_AOVoltageOut(PTR_T, PT_AOVoltageOut*);
INT32S DLL_AOScale(PTR_T, PT_AOScale*);
INT32S DLL_AOCurrentOut(PTR_T, PT_AOCurrentOut*);
INT32S DLL_WritePortByte(PTR_T, PT_WritePortByte*);
INT32S DLL_WritePortWord(PTR_T, PT_WritePortWord*);
INT32S DLL_ReadPortByte(PTR_T, PT_ReadPortByte*);
INT32S DLL_ReadPortWord(PTR_T, PT_ReadPortWord*);
INT32S DLL_EnableSyncAO(PTR_T, INT16U);
INT32S DLL_WriteSyncAO(PTR_T);
INT32S DLL_DeviceSetProperty(PTR_T, PT_DeviceSetParam*);
INT32S DLL_DeviceGetProperty(PTR_T, PT_DeviceGetParam*);
INT32S DLL_DioReadDIPorts(PTR_T, INT32U, INT32U, INT8U*);
INT32S DLL_DioWriteDOPorts(PTR_T, INT32U, INT32U, INT8U*);
INT32S DLL_DioReadDOPorts(PTR_T, INT32U, INT32U, INT8U*);
INT32S DLL_DeviceCalibrate(PTR_T);
}

namespace lum::fennix {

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

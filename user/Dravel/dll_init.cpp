/* Entry of drv_dravel: the table of served function identifiers. */
#include "UDravel.h"

extern "C" {
/* the operations of the other sources */
DLL_EXPORT INT32S DLL_DeviceOpen(INT8S*, PTR_T*);
// Takes the address of the handle, as the open does for its result, whereas the operations below
// take the handle itself. It therefore has its own adapter, fid_close, in the table.
DLL_EXPORT INT32S DLL_DeviceClose(PTR_T*);
// The usual shape: a handle and a pointer to the operation's parameter record, served through
// fid_record.
DLL_EXPORT INT32S DLL_AIConfig(PTR_T, PT_AIConfig*);
DLL_EXPORT INT32S DLL_AIBinaryIn(PTR_T, PT_AIBinaryIn*);
DLL_EXPORT INT32S DLL_AIScale(PTR_T, PT_AIScale*);
DLL_EXPORT INT32S DLL_AIVoltageIn(PTR_T, PT_AIVoltageIn*);
DLL_EXPORT INT32S DLL_MAIConfig(PTR_T, PT_MAIConfig*);
DLL_EXPORT INT32S DLL_MAIBinaryIn(PTR_T, PT_MAIBinaryIn*);
DLL_EXPORT INT32S DLL_MAIVoltageIn(PTR_T, PT_MAIVoltageIn*);
DLL_EXPORT INT32S DLL_AOConfig(PTR_T, PT_AOConfig*);
DLL_EXPORT INT32S DLL_AOBinaryOut(PTR_T, PT_AOBinaryOut*);
DLL_EXPORT INT32S DLL_AOVoltageOut(PTR_T, PT_AOVoltageOut*);
DLL_EXPORT INT32S DLL_AOScale(PTR_T, PT_AOScale*);
DLL_EXPORT INT32S DLL_WritePortByte(PTR_T, PT_WritePortByte*);
DLL_EXPORT INT32S DLL_WritePortWord(PTR_T, PT_WritePortWord*);
DLL_EXPORT INT32S DLL_ReadPortByte(PTR_T, PT_ReadPortByte*);
DLL_EXPORT INT32S DLL_ReadPortWord(PTR_T, PT_ReadPortWord*);
DLL_EXPORT INT32S DLL_CounterEventStart(PTR_T, PT_CounterEventStart*);
DLL_EXPORT INT32S DLL_CounterEventRead(PTR_T, PT_CounterEventRead*);
DLL_EXPORT INT32S DLL_CounterFreqStart(PTR_T, PT_CounterFreqStart*);
DLL_EXPORT INT32S DLL_CounterFreqRead(PTR_T, PT_CounterFreqRead*);
DLL_EXPORT INT32S DLL_CounterPulseStart(PTR_T, PT_CounterPulseStart*);
// The second argument is a plain 32-bit value and not a pointer, so the table must use fid_value32
// here, as for DLL_EnableSyncAO and DLL_ClearFlag.
DLL_EXPORT INT32S DLL_CounterReset(PTR_T, INT32U);
DLL_EXPORT INT32S DLL_FAIIntStart(PTR_T, PT_FAIIntStart*);
DLL_EXPORT INT32S DLL_FAIIntScanStart(PTR_T, PT_FAIIntScanStart*);
DLL_EXPORT INT32S DLL_FAICheck(PTR_T, PT_FAICheck*);
DLL_EXPORT INT32S DLL_FAITransfer(PTR_T, PT_FAITransfer*);
DLL_EXPORT INT32S DLL_EnableEvent(PTR_T, PT_EnableEvent*);
DLL_EXPORT INT32S DLL_CheckEvent(PTR_T, PT_CheckEvent*);
DLL_EXPORT INT32S DLL_EnableSyncAO(PTR_T, INT32U);
// Needs nothing but the handle and is served through fid_noarg, like DLL_DeviceCalibrate and
// DLL_FAIStop.
DLL_EXPORT INT32S DLL_WriteSyncAO(PTR_T);
DLL_EXPORT INT32S DLL_FAIDmaExStart(PTR_T, PT_FAIDmaExStart*);
DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T, PT_DeviceSetParam*);
DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T, PT_DeviceGetParam*);
DLL_EXPORT INT32S DLL_ClearFlag(PTR_T, INT32U);
// The three digital port operations take four arguments while dll_proc_entry carries only two
// parameters, so they go through the separate adapter fid_dio.
DLL_EXPORT INT32S DLL_DioReadDIPorts(PTR_T, INT32U, INT32U, INT8U*);
DLL_EXPORT INT32S DLL_DioWriteDOPorts(PTR_T, INT32U, INT32U, INT8U*);
DLL_EXPORT INT32S DLL_DioReadDOPorts(PTR_T, INT32U, INT32U, INT8U*);
DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T);
}

namespace lum::dravel {
namespace {

// Each row ties an identifier to an operation through an adapter, and the adapter has to match the
// operation's signature. Several operations answer to two identifiers: 7 and 144 read one voltage,
// 11 and 145 read several, 65 and 129 stop an acquisition. A change to one of these operations
// therefore shows under both numbers. The rows stand in ascending order, and the gaps, such as 2,
// 4 and 8, are identifiers this table does not serve. DLL_FAIStop is not declared above because
// its declaration comes with UDravel.h.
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
    {26, fid_record<DLL_WritePortByte>()},
    {27, fid_record<DLL_WritePortWord>()},
    {28, fid_record<DLL_ReadPortByte>()},
    {29, fid_record<DLL_ReadPortWord>()},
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
    {90, fid_value32<DLL_EnableSyncAO>()},
    {91, fid_noarg<DLL_WriteSyncAO>()},
    {101, fid_record<DLL_FAIDmaExStart>()},
    {108, fid_record<DLL_DeviceSetProperty>()},
    {109, fid_record<DLL_DeviceGetProperty>()},
    {118, fid_value32<DLL_ClearFlag>()},
    {129, fid_noarg<DLL_FAIStop>()},
    {134, fid_dio<DLL_DioReadDIPorts>()},
    {135, fid_dio<DLL_DioWriteDOPorts>()},
    {136, fid_dio<DLL_DioReadDOPorts>()},
    {144, fid_record<DLL_AIVoltageIn>()},
    {145, fid_record<DLL_MAIVoltageIn>()},
    {146, fid_noarg<DLL_DeviceCalibrate>()},
});

}  // namespace
}  // namespace lum::dravel

// What the two parameters mean depends on the identifier: for 0 they stand for a file name and the
// place for the new handle, for a record operation the handle and its record. The result of the
// dispatch goes back to the caller unchanged.
extern "C" DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum::lum_dispatch(lum::dravel::kFids, FID, param1, param2);
}

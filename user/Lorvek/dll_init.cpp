/* Entry of drv_lorvek: the table of served function identifiers. */
#include "ULorvek.h"

extern "C" {
/* the operations of the other sources */
DLL_EXPORT INT32S DLL_DeviceOpen(INT8S*, PTR_T*);
// Close takes the address of the handle, as open does, while the operations below take the handle
// itself. That is why its row uses an adapter of its own, fid_close.
DLL_EXPORT INT32S DLL_DeviceClose(PTR_T*);
// A handle plus a pointer to one record is the shape fid_record adapts. The record type differs
// per operation, so the identifier a caller sends and the record it passes must belong together.
DLL_EXPORT INT32S DLL_AIConfig(PTR_T, PT_AIConfig*);
DLL_EXPORT INT32S DLL_AIBinaryIn(PTR_T, PT_AIBinaryIn*);
DLL_EXPORT INT32S DLL_AIScale(PTR_T, PT_AIScale*);
DLL_EXPORT INT32S DLL_AIVoltageIn(PTR_T, PT_AIVoltageIn*);
DLL_EXPORT INT32S DLL_MAIConfig(PTR_T, PT_MAIConfig*);
DLL_EXPORT INT32S DLL_MAIBinaryIn(PTR_T, PT_MAIBinaryIn*);
DLL_EXPORT INT32S DLL_MAIVoltageIn(PTR_T, PT_MAIVoltageIn*);
DLL_EXPORT INT32S DLL_WritePortByte(PTR_T, PT_WritePortByte*);
DLL_EXPORT INT32S DLL_WritePortWord(PTR_T, PT_WritePortWord*);
DLL_EXPORT INT32S DLL_ReadPortByte(PTR_T, PT_ReadPortByte*);
DLL_EXPORT INT32S DLL_ReadPortWord(PTR_T, PT_ReadPortWord*);
DLL_EXPORT INT32S DLL_FAIIntStart(PTR_T, PT_FAIIntStart*);
DLL_EXPORT INT32S DLL_FAIIntScanStart(PTR_T, PT_FAIIntScanStart*);
DLL_EXPORT INT32S DLL_FAICheck(PTR_T, PT_FAICheck*);
DLL_EXPORT INT32S DLL_FAITransfer(PTR_T, PT_FAITransfer*);
// Listed under two identifiers, 65 and 129, so a change to it reaches callers of both. It takes no
// record, hence fid_noarg in both rows.
DLL_EXPORT INT32S DLL_FAITerminate(PTR_T);
DLL_EXPORT INT32S DLL_EnableEvent(PTR_T, PT_EnableEvent*);
DLL_EXPORT INT32S DLL_CheckEvent(PTR_T, PT_CheckEvent*);
DLL_EXPORT INT32S DLL_FAIDmaExStart(PTR_T, PT_FAIDmaExStart*);
DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T, PT_DeviceSetParam*);
DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T, PT_DeviceGetParam*);
// The second argument is a plain 32-bit value and not an address, so its row uses fid_value32
// where the other event operations use fid_record.
DLL_EXPORT INT32S DLL_ClearFlag(PTR_T, INT32U);
DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T);
}

namespace lum::lorvek {
namespace {

/* no outputs, counters or digital ports: their FIDs answer 27 */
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
    {26, fid_record<DLL_WritePortByte>()},
    {27, fid_record<DLL_WritePortWord>()},
    {28, fid_record<DLL_ReadPortByte>()},
    {29, fid_record<DLL_ReadPortWord>()},
    {57, fid_record<DLL_FAIIntStart>()},
    {58, fid_record<DLL_FAIIntScanStart>()},
    {63, fid_record<DLL_FAICheck>()},
    {64, fid_record<DLL_FAITransfer>()},
    {65, fid_noarg<DLL_FAITerminate>()},
    {77, fid_record<DLL_EnableEvent>()},
    {78, fid_record<DLL_CheckEvent>()},
    {101, fid_record<DLL_FAIDmaExStart>()},
    {108, fid_record<DLL_DeviceSetProperty>()},
    {109, fid_record<DLL_DeviceGetProperty>()},
    {118, fid_value32<DLL_ClearFlag>()},
    {129, fid_noarg<DLL_FAITerminate>()},
    {146, fid_noarg<DLL_DeviceCalibrate>()},
});

}  // namespace
}  // namespace lum::lorvek

// FID selects a row of kFids, and the adapter in that row fits the two untyped parameters to its
// operation: FID 5 leads to DLL_AIBinaryIn, FID 118 to DLL_ClearFlag.
extern "C" DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  // A new operation needs a declaration above and a row in kFids; this call stays as it is.
  return lum::lum_dispatch(lum::lorvek::kFids, FID, param1, param2);
}

// Entry of drv_pendrak: the table of served function identifiers (146, the calibration, is not
// among them; nor is 65: the stop is 129).
#include <array>

#include "dll_ops.h"

namespace lum::pendrak {
namespace {

// Turns a sparse list of identifier and handler pairs into a dense array, once at load, and hands
// that array to the frame's dispatcher on each call of the exported entry. The identifier is the
// index into the array, so the rows need no order. The array is constant once built, and calls
// read it without a lock.
struct FidRow {
  INT32U fid;
  LumFidEntry entry;
};

// The macro of a row has to fit its handler's parameters: a record pointer, a 32-bit value, the
// port arguments or nothing beyond the handle.
const FidRow kRows[] = {
    {0, LUM_FID_OPEN(DLL_DeviceOpen)},
    {1, LUM_FID_CLOSE(DLL_DeviceClose)},
    {3, LUM_FID_RECORD(DLL_AIConfig)},
    {5, LUM_FID_RECORD(DLL_AIBinaryIn)},
    {6, LUM_FID_RECORD(DLL_AIScale)},
    {7, LUM_FID_RECORD(DLL_AIVoltageIn)},
    {9, LUM_FID_RECORD(DLL_MAIConfig)},
    {10, LUM_FID_RECORD(DLL_MAIBinaryIn)},
    {11, LUM_FID_RECORD(DLL_MAIVoltageIn)},
    {14, LUM_FID_RECORD(DLL_AOConfig)},
    {15, LUM_FID_RECORD(DLL_AOBinaryOut)},
    {16, LUM_FID_RECORD(DLL_AOVoltageOut)},
    {17, LUM_FID_RECORD(DLL_AOScale)},
    {26, LUM_FID_RECORD(DLL_WritePortByte)},
    {27, LUM_FID_RECORD(DLL_WritePortWord)},
    {28, LUM_FID_RECORD(DLL_ReadPortByte)},
    {29, LUM_FID_RECORD(DLL_ReadPortWord)},
    {30, LUM_FID_RECORD(DLL_CounterEventStart)},
    {31, LUM_FID_RECORD(DLL_CounterEventRead)},
    {32, LUM_FID_RECORD(DLL_CounterFreqStart)},
    {33, LUM_FID_RECORD(DLL_CounterFreqRead)},
    {34, LUM_FID_RECORD(DLL_CounterPulseStart)},
    {35, LUM_FID_VALUE32(DLL_CounterReset)},
    {57, LUM_FID_RECORD(DLL_FAIIntStart)},
    {58, LUM_FID_RECORD(DLL_FAIIntScanStart)},
    {59, LUM_FID_RECORD(DLL_FAIDmaStart)},
    {60, LUM_FID_RECORD(DLL_FAIDmaScanStart)},
    {63, LUM_FID_RECORD(DLL_FAICheck)},
    {64, LUM_FID_RECORD(DLL_FAITransfer)},
    {77, LUM_FID_RECORD(DLL_EnableEvent)},
    {78, LUM_FID_RECORD(DLL_CheckEvent)},
    {108, LUM_FID_RECORD(DLL_DeviceSetProperty)},
    {109, LUM_FID_RECORD(DLL_DeviceGetProperty)},
    {118, LUM_FID_NOARG(DLL_ClearOverrun)},
    {129, LUM_FID_NOARG(DLL_FAIStop)},
    {134, LUM_FID_DIO(DLL_DioReadDIPorts)},
    {135, LUM_FID_DIO(DLL_DioWriteDOPorts)},
    {136, LUM_FID_DIO(DLL_DioReadDOPorts)},
};

std::array<LumFidEntry, LUM_FID_COUNT> MakeFidTable() {
  std::array<LumFidEntry, LUM_FID_COUNT> t{};  // every other slot: not served (27)
  // The identifier is used as an index without a check, so it has to stay below LUM_FID_COUNT; of
  // two rows with the same identifier the later would win.
  for (const FidRow& r : kRows) t[r.fid] = r.entry;
  return t;
}

// Has to stay below kRows, which MakeFidTable reads while this is initialised.
const std::array<LumFidEntry, LUM_FID_COUNT> kFids = MakeFidTable();

}  // namespace
}  // namespace lum::pendrak

extern "C" DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum_dispatch(lum::pendrak::kFids.data(), FID, param1, param2);
}

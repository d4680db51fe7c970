/* Entry of drv_dravel: the table of served function identifiers. */
#include <array>

#include "UDravel.h"

extern "C" {
/* the operations of the other sources */
DLL_EXPORT INT32S DLL_DeviceOpen(INT8S*, PTR_T*);
DLL_EXPORT INT32S DLL_DeviceClose(PTR_T*);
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
DLL_EXPORT INT32S DLL_CounterReset(PTR_T, INT32U);
DLL_EXPORT INT32S DLL_FAIIntStart(PTR_T, PT_FAIIntStart*);
DLL_EXPORT INT32S DLL_FAIIntScanStart(PTR_T, PT_FAIIntScanStart*);
DLL_EXPORT INT32S DLL_FAICheck(PTR_T, PT_FAICheck*);
DLL_EXPORT INT32S DLL_FAITransfer(PTR_T, PT_FAITransfer*);
DLL_EXPORT INT32S DLL_EnableEvent(PTR_T, PT_EnableEvent*);
DLL_EXPORT INT32S DLL_CheckEvent(PTR_T, PT_CheckEvent*);
DLL_EXPORT INT32S DLL_EnableSyncAO(PTR_T, INT32U);
DLL_EXPORT INT32S DLL_WriteSyncAO(PTR_T);
DLL_EXPORT INT32S DLL_FAIDmaExStart(PTR_T, PT_FAIDmaExStart*);
DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T, PT_DeviceSetParam*);
DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T, PT_DeviceGetParam*);
DLL_EXPORT INT32S DLL_ClearFlag(PTR_T, INT32U);
DLL_EXPORT INT32S DLL_DioReadDIPorts(PTR_T, INT32U, INT32U, INT8U*);
DLL_EXPORT INT32S DLL_DioWriteDOPorts(PTR_T, INT32U, INT32U, INT8U*);
DLL_EXPORT INT32S DLL_DioReadDOPorts(PTR_T, INT32U, INT32U, INT8U*);
}

namespace lum::dravel {
namespace {

template <class F>
LumFidEntry Entry(LumFidShape shape, F* fn) {
  return LumFidEntry{shape, reinterpret_cast<LumFn>(fn)};
}

std::array<LumFidEntry, LUM_FID_COUNT> MakeFids() {
  std::array<LumFidEntry, LUM_FID_COUNT> t{};
  t[0] = Entry(LUM_SHAPE_OPEN, DLL_DeviceOpen);
  t[1] = Entry(LUM_SHAPE_CLOSE, DLL_DeviceClose);
  t[3] = Entry(LUM_SHAPE_RECORD, DLL_AIConfig);
  t[5] = Entry(LUM_SHAPE_RECORD, DLL_AIBinaryIn);
  t[6] = Entry(LUM_SHAPE_RECORD, DLL_AIScale);
  t[7] = Entry(LUM_SHAPE_RECORD, DLL_AIVoltageIn);
  t[9] = Entry(LUM_SHAPE_RECORD, DLL_MAIConfig);
  t[10] = Entry(LUM_SHAPE_RECORD, DLL_MAIBinaryIn);
  t[11] = Entry(LUM_SHAPE_RECORD, DLL_MAIVoltageIn);
  t[14] = Entry(LUM_SHAPE_RECORD, DLL_AOConfig);
  t[15] = Entry(LUM_SHAPE_RECORD, DLL_AOBinaryOut);
  t[16] = Entry(LUM_SHAPE_RECORD, DLL_AOVoltageOut);
  t[17] = Entry(LUM_SHAPE_RECORD, DLL_AOScale);
  t[26] = Entry(LUM_SHAPE_RECORD, DLL_WritePortByte);
  t[27] = Entry(LUM_SHAPE_RECORD, DLL_WritePortWord);
  t[28] = Entry(LUM_SHAPE_RECORD, DLL_ReadPortByte);
  t[29] = Entry(LUM_SHAPE_RECORD, DLL_ReadPortWord);
  t[30] = Entry(LUM_SHAPE_RECORD, DLL_CounterEventStart);
  t[31] = Entry(LUM_SHAPE_RECORD, DLL_CounterEventRead);
  t[32] = Entry(LUM_SHAPE_RECORD, DLL_CounterFreqStart);
  t[33] = Entry(LUM_SHAPE_RECORD, DLL_CounterFreqRead);
  t[34] = Entry(LUM_SHAPE_RECORD, DLL_CounterPulseStart);
  t[35] = Entry(LUM_SHAPE_VALUE32, DLL_CounterReset);
  t[57] = Entry(LUM_SHAPE_RECORD, DLL_FAIIntStart);
  t[58] = Entry(LUM_SHAPE_RECORD, DLL_FAIIntScanStart);
  t[63] = Entry(LUM_SHAPE_RECORD, DLL_FAICheck);
  t[64] = Entry(LUM_SHAPE_RECORD, DLL_FAITransfer);
  t[65] = Entry(LUM_SHAPE_NOARG, DLL_FAIStop);
  t[77] = Entry(LUM_SHAPE_RECORD, DLL_EnableEvent);
  t[78] = Entry(LUM_SHAPE_RECORD, DLL_CheckEvent);
  t[90] = Entry(LUM_SHAPE_VALUE32, DLL_EnableSyncAO);
  t[91] = Entry(LUM_SHAPE_NOARG, DLL_WriteSyncAO);
  t[101] = Entry(LUM_SHAPE_RECORD, DLL_FAIDmaExStart);
  t[108] = Entry(LUM_SHAPE_RECORD, DLL_DeviceSetProperty);
  t[109] = Entry(LUM_SHAPE_RECORD, DLL_DeviceGetProperty);
  t[118] = Entry(LUM_SHAPE_VALUE32, DLL_ClearFlag);
  t[129] = Entry(LUM_SHAPE_NOARG, DLL_FAIStop);
  t[134] = Entry(LUM_SHAPE_DIO, DLL_DioReadDIPorts);
  t[135] = Entry(LUM_SHAPE_DIO, DLL_DioWriteDOPorts);
  t[136] = Entry(LUM_SHAPE_DIO, DLL_DioReadDOPorts);
  t[144] = Entry(LUM_SHAPE_RECORD, DLL_AIVoltageIn);
  t[145] = Entry(LUM_SHAPE_RECORD, DLL_MAIVoltageIn);
  return t;
}

const std::array<LumFidEntry, LUM_FID_COUNT> kFids = MakeFids();

}  // namespace
}  // namespace lum::dravel

extern "C" DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum_dispatch(lum::dravel::kFids.data(), FID, param1, param2);
}

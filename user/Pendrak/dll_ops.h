// Every operation drv_pendrak exports (the entry's table routes most of them).
#pragma once

#include "UPendrak.h"

namespace lum::pendrak {
extern "C" {
// Gives the operations C linkage, so that they are exported under plain names and their addresses
// can stand in the entry's table. Most take the open handle and a caller's parameter record, and
// answer an ERR_ code. Acquisition calls share state in the device record: a start stores the
// buffer and count that transfer and stop use later.
INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle);
// Takes the address of the handle, where the operations after it take the handle itself.
INT32S DLL_DeviceClose(PTR_T* phandle);
INT32S DLL_AIConfig(PTR_T phandle, PT_AIConfig* lpAIConfig);
INT32S DLL_AIScale(PTR_T phandle, PT_AIScale* lpAIScale);
INT32S DLL_MAIConfig(PTR_T phandle, PT_MAIConfig* lpMAIConfig);
INT32S DLL_MAIBinaryIn(PTR_T phandle, PT_MAIBinaryIn* lpMAIBinaryIn);
INT32S DLL_MAIVoltageIn(PTR_T phandle, PT_MAIVoltageIn* lpMAIVoltageIn);
INT32S DLL_AOConfig(PTR_T phandle, PT_AOConfig* lpAOConfig);
INT32S DLL_AOVoltageOut(PTR_T phandle, PT_AOVoltageOut* lpAOVoltageOut);
// This, DLL_WriteSyncAO and user_ao_range_set have no row in the entry's table.
INT32S DLL_EnableSyncAO(PTR_T phandle, INT32U flag);
INT32S DLL_WriteSyncAO(PTR_T phandle);
INT32S user_ao_range_set(PTR_T phandle, PT_AOConfig* lpAOConfig);
INT32S DLL_WritePortByte(PTR_T phandle, PT_WritePortByte* lpWritePortByte);
INT32S DLL_WritePortWord(PTR_T phandle, PT_WritePortWord* lpWritePortWord);
INT32S DLL_ReadPortByte(PTR_T phandle, PT_ReadPortByte* lpReadPortByte);
INT32S DLL_ReadPortWord(PTR_T phandle, PT_ReadPortWord* lpReadPortWord);
INT32S DLL_CounterEventStart(PTR_T phandle, PT_CounterEventStart* lpCounterEventStart);
INT32S DLL_CounterEventRead(PTR_T phandle, PT_CounterEventRead* lpCounterEventRead);
INT32S DLL_CounterFreqStart(PTR_T phandle, PT_CounterFreqStart* lpCounterFreqStart);
INT32S DLL_CounterFreqRead(PTR_T phandle, PT_CounterFreqRead* lpCounterFreqRead);
INT32S DLL_CounterPulseStart(PTR_T phandle, PT_CounterPulseStart* lpCounterPulseStart);
INT32S DLL_CounterReset(PTR_T phandle, INT32U counter);
INT32S DLL_FAIIntStart(PTR_T phandle, PT_FAIIntStart* lpFAIIntStart);
INT32S DLL_FAIIntScanStart(PTR_T phandle, PT_FAIIntScanStart* lpFAIIntScanStart);
INT32S DLL_FAIDmaStart(PTR_T phandle, PT_FAIDmaStart* lpFAIDmaStart);
INT32S DLL_FAIDmaScanStart(PTR_T phandle, PT_FAIDmaScanStart* lpFAIDmaScanStart);
// A non-negative answer of the kernel request is returned as it is, so a result other than
// ERR_NONE need not be an error.
INT32S DLL_FAICheck(PTR_T phandle, PT_FAICheck* lpFAICheck);
// Needs an earlier start, whose count bounds the window: after a start of 4096 samples, start 4000
// allows a count up to 96.
INT32S DLL_FAITransfer(PTR_T phandle, PT_FAITransfer* lpFAITransfer);
INT32S DLL_ClearOverrun(PTR_T phandle);
INT32S DLL_EnableEvent(PTR_T phandle, PT_EnableEvent* lpEnableEvent);
// A successful wait for EVT_AI_TERMINATED also stops the acquisition, unless it is cyclic.
INT32S DLL_CheckEvent(PTR_T phandle, PT_CheckEvent* lpCheckEvent);
INT32S DLL_DeviceSetProperty(PTR_T phandle, PT_DeviceSetParam* lpDeviceSetParam);
INT32S DLL_DeviceGetProperty(PTR_T phandle, PT_DeviceGetParam* lpDeviceGetParam);
INT32S DLL_DioReadDIPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer);
INT32S DLL_DioWriteDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer);
INT32S DLL_DioReadDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer);
}
}  // namespace lum::pendrak

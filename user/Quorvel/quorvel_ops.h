// The operations drv_quorvel exports: the dispatched frame operations and the twelve counter
// operations that a program calls by name.
#ifndef QUORVEL_OPS_H
#define QUORVEL_OPS_H

#include "quorvel_core.h"

namespace lum::quorvel {

// Only a cast, with no check: a zero handle becomes a null pointer, so it has to be tested before
// a field is used.
inline DEVICE_DATA* Device(PTR_T handle) { return reinterpret_cast<DEVICE_DATA*>(handle); }

extern "C" {
// The functions down to DLL_DioReadDOPorts each have a row in kFids, which fixes the FID that
// reaches them. The row's wrapper is instantiated on the function itself, so a changed parameter
// list must remain one that the wrapper accepts.
DLL_EXPORT INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle);
DLL_EXPORT INT32S DLL_DeviceClose(PTR_T* phandle);
DLL_EXPORT INT32S DLL_WritePortByte(PTR_T handle, PT_WritePortByte* lpWritePortByte);
DLL_EXPORT INT32S DLL_WritePortWord(PTR_T handle, PT_WritePortWord* lpWritePortWord);
DLL_EXPORT INT32S DLL_ReadPortByte(PTR_T handle, PT_ReadPortByte* lpReadPortByte);
DLL_EXPORT INT32S DLL_ReadPortWord(PTR_T handle, PT_ReadPortWord* lpReadPortWord);
DLL_EXPORT INT32S DLL_EnableEvent(PTR_T handle, PT_EnableEvent* lpEnableEvent);
// kCheckTypes also lists 0, which kEnableTypes does not.
DLL_EXPORT INT32S DLL_CheckEvent(PTR_T handle, PT_CheckEvent* lpCheckEvent);
DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T handle, PT_DeviceSetParam* lpDeviceSetParam);
DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T handle, PT_DeviceGetParam* lpDeviceGetParam);
// The three digital calls take plain arguments instead of a record pointer, so kFids wraps them
// with fid_dio and not fid_record.
DLL_EXPORT INT32S DLL_DioReadDIPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);
DLL_EXPORT INT32S DLL_DioWriteDOPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);
DLL_EXPORT INT32S DLL_DioReadDOPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);

// No kFids row leads to the functions from here on; a program finds them by symbol name. C linkage
// keeps that name unmangled, so a rename or a changed signature can break such a caller without a
// compile error.
DLL_EXPORT INT32S DLL_CounterConfig(PTR_T handle, PT_CounterConfig* lpCounterConfig);
DLL_EXPORT INT32S DLL_CounterEventStart(PTR_T handle, PT_CounterEventStart* lpCounterEventStart);
DLL_EXPORT INT32S DLL_CounterEventRead(PTR_T handle, PT_CounterEventRead* lpCounterEventRead);
DLL_EXPORT INT32S DLL_CounterPulseStart(PTR_T handle, PT_CounterPulseStart* lpCounterPulseStart);
DLL_EXPORT INT32S DLL_FreqOutStart(PTR_T handle, PT_FreqOutStart* lpFreqOutStart);
DLL_EXPORT INT32S DLL_FreqOutReset(PTR_T handle, INT32U channel);
DLL_EXPORT INT32S DLL_CounterFreqStart(PTR_T handle, PT_CounterFreqStart* lpCounterFreqStart);
DLL_EXPORT INT32S DLL_CounterFreqRead(PTR_T handle, PT_CounterFreqRead* lpCounterFreqRead);
DLL_EXPORT INT32S DLL_CounterPWMSetting(PTR_T handle, PT_CounterPWMSetting* lpCounterPWMSetting);
DLL_EXPORT INT32S DLL_CounterPWMEnable(PTR_T handle, INT32U channel);
DLL_EXPORT INT32S DLL_PWMStartRead(PTR_T handle, PT_PWMStartRead* lpPWMStartRead);
DLL_EXPORT INT32S DLL_CounterReset(PTR_T handle, INT32U channel);
}  // extern "C"

}  // namespace lum::quorvel

#endif

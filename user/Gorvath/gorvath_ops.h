/* The operations drv_gorvath exports (C names, called through dll_proc_entry or directly). */
#ifndef GORVATH_OPS_H
#define GORVATH_OPS_H

#include "UGorvath.h"

namespace lum::gorvath {
extern "C" {
// Declares the driver's operations with C linkage, so they can be called by name or by number
// through dll_proc_entry. Apart from open, close and the entry itself, each takes the device
// handle first, followed by a parameter record, plain values or nothing. Results come back through
// the pointers, while the return value carries the status, ERR_NONE on success.
DLL_EXPORT INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle);
// Takes the address of the handle, unlike the operations below, which take the handle itself.
DLL_EXPORT INT32S DLL_DeviceClose(PTR_T* phandle);
DLL_EXPORT INT32S DLL_AOConfig(PTR_T phandle, PT_AOConfig* lpAOConfig);
DLL_EXPORT INT32S DLL_AOBinaryOut(PTR_T phandle, PT_AOBinaryOut* lpAOBinaryOut);
DLL_EXPORT INT32S DLL_AOVoltageOut(PTR_T phandle, PT_AOVoltageOut* lpAOVoltageOut);
DLL_EXPORT INT32S DLL_AOScale(PTR_T phandle, PT_AOScale* lpAOScale);
DLL_EXPORT INT32S DLL_AOCurrentOut(PTR_T phandle, PT_AOCurrentOut* lpAOCurrentOut);
// The flag travels by value, so the function table wraps this one for a 16-bit argument.
DLL_EXPORT INT32S DLL_EnableSyncAO(PTR_T phandle, INT16U flag);
DLL_EXPORT INT32S DLL_WriteSyncAO(PTR_T phandle);
DLL_EXPORT INT32S DLL_WritePortByte(PTR_T phandle, PT_WritePortByte* lpWritePortByte);
DLL_EXPORT INT32S DLL_WritePortWord(PTR_T phandle, PT_WritePortWord* lpWritePortWord);
DLL_EXPORT INT32S DLL_ReadPortByte(PTR_T phandle, PT_ReadPortByte* lpReadPortByte);
DLL_EXPORT INT32S DLL_ReadPortWord(PTR_T phandle, PT_ReadPortWord* lpReadPortWord);
DLL_EXPORT INT32S DLL_CounterEventStart(PTR_T phandle, PT_CounterEventStart* lpCounterEventStart);
DLL_EXPORT INT32S DLL_CounterEventRead(PTR_T phandle, PT_CounterEventRead* lpCounterEventRead);
DLL_EXPORT INT32S DLL_CounterPulseStart(PTR_T phandle, PT_CounterPulseStart* lpCounterPulseStart);
DLL_EXPORT INT32S DLL_CounterReset(PTR_T phandle, INT32U counter);
DLL_EXPORT INT32S DLL_FAOScale(PTR_T phandle, PT_FAOScale* lpFAOScale);
DLL_EXPORT INT32S DLL_FAOLoad(PTR_T phandle, PT_FAOLoad* lpFAOLoad);
DLL_EXPORT INT32S DLL_FAOCheck(PTR_T phandle, PT_FAOCheck* lpFAOCheck);
DLL_EXPORT INT32S DLL_FAODmaExStart(PTR_T phandle, PT_FAODmaExStart* lpFAODmaExStart);
DLL_EXPORT INT32S DLL_FAOTerminate(PTR_T phandle);
DLL_EXPORT INT32S DLL_EnableEvent(PTR_T phandle, PT_EnableEvent* lpEnableEvent);
DLL_EXPORT INT32S DLL_CheckEvent(PTR_T phandle, PT_CheckEvent* lpCheckEvent);
DLL_EXPORT INT32S DLL_ClearFlag(PTR_T phandle, INT32U ID);
// A null record gives ERR_INVALID_PARAM before the handle is looked at; an unknown nID gives
// ERR_PROPERTY_NOT_SUPPORTED.
DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T phandle, PT_DeviceSetParam* lpDeviceSetParam);
// For PROP_AO_CHAN_RANGE the caller fills in usChan (0 to 3) in the buffer beforehand.
DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T phandle, PT_DeviceGetParam* lpDeviceGetParam);
// The board's profile row gives 2 input and 2 output ports, both in one word register.
DLL_EXPORT INT32S DLL_DioReadDIPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer);
DLL_EXPORT INT32S DLL_DioWriteDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer);
DLL_EXPORT INT32S DLL_DioReadDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer);
DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T phandle);
// FID must be a number listed in the function table, which also settles how the two parameters are
// read.
DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2);
}
}  // namespace lum::gorvath

#endif

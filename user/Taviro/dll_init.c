/* Entry of the Taviro-design plug-ins: the table of served function identifiers. */
#include "taviro_core.h"

/* Ties the host's numeric function identifiers to the plug-in's exported operations; the single
   entry point passes each call through this table. The slot index is the identifier, and the macro
   in a slot follows the target's arguments: a record pointer, a 32-bit value, a digital port range
   or the handle alone. Slots without an initializer, such as 2 and 4, are zero-filled by the
   language. Identifiers 65 and 129 both lead to DLL_FAITerminate. */
static const LumFidEntry kFids[LUM_FID_COUNT] = {
    [0] = LUM_FID_OPEN(DLL_DeviceOpen),
    [1] = LUM_FID_CLOSE(DLL_DeviceClose),
    [3] = LUM_FID_RECORD(DLL_AIConfig),
    [5] = LUM_FID_RECORD(DLL_AIBinaryIn),
    [6] = LUM_FID_RECORD(DLL_AIScale),
    [7] = LUM_FID_RECORD(DLL_AIVoltageIn),
    [9] = LUM_FID_RECORD(DLL_MAIConfig),
    [10] = LUM_FID_RECORD(DLL_MAIBinaryIn),
    [11] = LUM_FID_RECORD(DLL_MAIVoltageIn),
    [14] = LUM_FID_RECORD(DLL_AOConfig),
    [15] = LUM_FID_RECORD(DLL_AOBinaryOut),
    [16] = LUM_FID_RECORD(DLL_AOVoltageOut),
    [17] = LUM_FID_RECORD(DLL_AOScale),
    [26] = LUM_FID_RECORD(DLL_WritePortByte),
    [27] = LUM_FID_RECORD(DLL_WritePortWord),
    [28] = LUM_FID_RECORD(DLL_ReadPortByte),
    [29] = LUM_FID_RECORD(DLL_ReadPortWord),
    [30] = LUM_FID_RECORD(DLL_CounterEventStart),
    [31] = LUM_FID_RECORD(DLL_CounterEventRead),
    [32] = LUM_FID_RECORD(DLL_CounterFreqStart),
    [33] = LUM_FID_RECORD(DLL_CounterFreqRead),
    [34] = LUM_FID_RECORD(DLL_CounterPulseStart),
    [35] = LUM_FID_VALUE32(DLL_CounterReset),
    [57] = LUM_FID_RECORD(DLL_FAIIntStart),
    [58] = LUM_FID_RECORD(DLL_FAIIntScanStart),
    [63] = LUM_FID_RECORD(DLL_FAICheck),
    [64] = LUM_FID_RECORD(DLL_FAITransfer),
    [65] = LUM_FID_NOARG(DLL_FAITerminate),
    [77] = LUM_FID_RECORD(DLL_EnableEvent),
    [78] = LUM_FID_RECORD(DLL_CheckEvent),
    [108] = LUM_FID_RECORD(DLL_DeviceSetProperty),
    [109] = LUM_FID_RECORD(DLL_DeviceGetProperty),
    [118] = LUM_FID_VALUE32(DLL_ClearFlag),
    [129] = LUM_FID_NOARG(DLL_FAITerminate),
    [134] = LUM_FID_DIO(DLL_DioReadDIPorts),
    [135] = LUM_FID_DIO(DLL_DioWriteDOPorts),
    [136] = LUM_FID_DIO(DLL_DioReadDOPorts),
    [146] = LUM_FID_NOARG(DLL_DeviceCalibrate),
};

/* Neither the range of FID nor the two parameters are checked here; lum_dispatch gets them as they
   came, and its result is returned unchanged. */
DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum_dispatch(kFids, FID, param1, param2);
}

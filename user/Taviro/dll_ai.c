/* (not yet built: every operation here answers 27) */
#include LUM_BOARD_CFG

INT32S CheckGain(PTR_T phandle, INT16U gain) { (void)phandle; (void)gain; return ERR_FUNCTION_NOT_SUPPORTED; }
/* With no return value there is no way to report failure: both outputs stay as the caller set
   them, so the caller has to initialise them first. */
VOID GetScaleInfo(PTR_T phandle, INT16U gain, FP32* max_volt, FP32* gain_offset) { (void)phandle; (void)gain; (void)max_volt; (void)gain_offset; }
INT32S AIRangeSet(PTR_T phandle, INT16U start, INT16U num, INT16U* gain_list, INT16U gain_range) { (void)phandle; (void)start; (void)num; (void)gain_list; (void)gain_range; return ERR_FUNCTION_NOT_SUPPORTED; }
INT32S GetOneSample(DEVICE_DATA* privdata, INT16U delaytime, INT16U* pbuf) { (void)privdata; (void)delaytime; (void)pbuf; return ERR_FUNCTION_NOT_SUPPORTED; }
/* The reading is not written, so a caller must test the result before using its buffer. */
INT32S AIBinaryIn(PTR_T phandle, INT16U trigmode, INT16U channel, INT16U* reading) { (void)phandle; (void)trigmode; (void)channel; (void)reading; return ERR_FUNCTION_NOT_SUPPORTED; }
INT32S AIScale(DEVICE_DATA* privdata, INT16U raw, FP32 max_volt, INT16U gain_offset, FP32* scaled) { (void)privdata; (void)raw; (void)max_volt; (void)gain_offset; (void)scaled; return ERR_FUNCTION_NOT_SUPPORTED; }
/* The return type has no room for an error code, so 0 stands for no rate; code that divides by the
   result has to test for it. */
INT32U GetMaxRate(PTR_T phandle) { (void)phandle; return 0; }
/* The handle and the record are not looked at, here or in the exported calls below, so a NULL
   handle also gets 27 and not ERR_INVALID_HANDLE. */
DLL_EXPORT INT32S DLL_AIConfig(PTR_T phandle, PT_AIConfig* lpAIConfig) { (void)phandle; (void)lpAIConfig; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_AIBinaryIn(PTR_T phandle, PT_AIBinaryIn* lpAIBinaryIn) { (void)phandle; (void)lpAIBinaryIn; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_AIScale(PTR_T phandle, PT_AIScale* lpAIScale) { (void)phandle; (void)lpAIScale; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_AIVoltageIn(PTR_T phandle, PT_AIVoltageIn* lpAIVoltageIn) { (void)phandle; (void)lpAIVoltageIn; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_MAIConfig(PTR_T phandle, PT_MAIConfig* lpMAIConfig) { (void)phandle; (void)lpMAIConfig; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_MAIBinaryIn(PTR_T phandle, PT_MAIBinaryIn* lpMAIBinaryIn) { (void)phandle; (void)lpMAIBinaryIn; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_MAIVoltageIn(PTR_T phandle, PT_MAIVoltageIn* lpMAIVoltageIn) { (void)phandle; (void)lpMAIVoltageIn; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_TCMuxRead(PTR_T phandle, PT_TCMuxRead* lpTCMuxRead) { (void)phandle; (void)lpTCMuxRead; return ERR_FUNCTION_NOT_SUPPORTED; }
/* NULL means the type is unknown. The exported calls in dll_ai.cpp turn it into
   ERR_BOARD_NOT_SUPPORTED, and AoChannels in dll_ao.cpp into 0 channels. */
const TaviroVariant* FindVariant(INT32U device_type) { (void)device_type; return NULL; }

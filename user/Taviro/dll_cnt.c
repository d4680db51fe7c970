/* (not yet built: every operation here answers 27) */
#include LUM_BOARD_CFG

/* Answers the six counter calls with ERR_FUNCTION_NOT_SUPPORTED and does nothing else. No handle
   check comes first, so a null handle gets the same code as an open one, and nothing is written
   through the request pointers: the caller's count, overflow and frequency variables keep whatever
   they held before the call. */
DLL_EXPORT INT32S DLL_CounterEventStart(PTR_T phandle, PT_CounterEventStart* lpCounterEventStart) { (void)phandle; (void)lpCounterEventStart; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_CounterEventRead(PTR_T phandle, PT_CounterEventRead* lpCounterEventRead) { (void)phandle; (void)lpCounterEventRead; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_CounterFreqStart(PTR_T phandle, PT_CounterFreqStart* lpCounterFreqStart) { (void)phandle; (void)lpCounterFreqStart; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_CounterFreqRead(PTR_T phandle, PT_CounterFreqRead* lpCounterFreqRead) { (void)phandle; (void)lpCounterFreqRead; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_CounterPulseStart(PTR_T phandle, PT_CounterPulseStart* lpCounterPulseStart) { (void)phandle; (void)lpCounterPulseStart; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_CounterReset(PTR_T phandle, INT32U channel) { (void)phandle; (void)channel; return ERR_FUNCTION_NOT_SUPPORTED; }

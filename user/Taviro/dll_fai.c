/* (not yet built: every operation here answers 27) */
#include LUM_BOARD_CFG

/* Refuses the acquisition calls with ERR_FUNCTION_NOT_SUPPORTED: nothing is started, stopped or
   copied, and the device record stays untouched. PacerSetup has no result, so its caller cannot
   tell from the call that no divisors were loaded. */
VOID PacerSetup(DEVICE_DATA* privdata, INT8U rate) { (void)privdata; (void)rate; }
DLL_EXPORT INT32S DLL_FAIIntStart(PTR_T phandle, PT_FAIIntStart* lpFAIIntStart) { (void)phandle; (void)lpFAIIntStart; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_FAIIntScanStart(PTR_T phandle, PT_FAIIntScanStart* lpFAIIntScanStart) { (void)phandle; (void)lpFAIIntScanStart; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_FAICheck(PTR_T phandle, PT_FAICheck* lpFAICheck) { (void)phandle; (void)lpFAICheck; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_FAITransfer(PTR_T phandle, PT_FAITransfer* lpFAITransfer) { (void)phandle; (void)lpFAITransfer; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_FAITerminate(PTR_T phandle) { (void)phandle; return ERR_FUNCTION_NOT_SUPPORTED; }

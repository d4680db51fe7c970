/* (not yet built: every operation here answers 27) */
#include LUM_BOARD_CFG

/* Both property calls ignore their arguments and refuse, so a get writes neither the caller's
   buffer nor its length. */
DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T phandle, PT_DeviceSetParam* lpDeviceSetParam) { (void)phandle; (void)lpDeviceSetParam; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T phandle, PT_DeviceGetParam* lpDeviceGetParam) { (void)phandle; (void)lpDeviceGetParam; return ERR_FUNCTION_NOT_SUPPORTED; }

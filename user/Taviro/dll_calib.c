/* (not yet built: every operation here answers 27) */
#include LUM_BOARD_CFG

DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T phandle) { (void)phandle; return ERR_FUNCTION_NOT_SUPPORTED; }

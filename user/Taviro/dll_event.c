/* (not yet built: every operation here answers 27) */
#include LUM_BOARD_CFG

/* Refuses the event calls with ERR_FUNCTION_NOT_SUPPORTED: no event is enabled, waited for or
   cleared, and the request structures are left as they were. */
DLL_EXPORT INT32S DLL_EnableEvent(PTR_T phandle, PT_EnableEvent* lpEnableEvent) { (void)phandle; (void)lpEnableEvent; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_CheckEvent(PTR_T phandle, PT_CheckEvent* lpCheckEvent) { (void)phandle; (void)lpCheckEvent; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_ClearFlag(PTR_T phandle, INT32U ID) { (void)phandle; (void)ID; return ERR_FUNCTION_NOT_SUPPORTED; }

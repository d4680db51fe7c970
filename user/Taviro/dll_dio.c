/* (not yet built: every operation here answers 27) */
#include LUM_BOARD_CFG

/* Refuses the three digital port calls with ERR_FUNCTION_NOT_SUPPORTED, whatever the handle or
   port range. The buffer is neither read nor written, so after a refused read it still holds the
   caller's old bytes. */
DLL_EXPORT INT32S DLL_DioReadDIPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) { (void)phandle; (void)portstart; (void)portcount; (void)buffer; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_DioWriteDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) { (void)phandle; (void)portstart; (void)portcount; (void)buffer; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_DioReadDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer) { (void)phandle; (void)portstart; (void)portcount; (void)buffer; return ERR_FUNCTION_NOT_SUPPORTED; }

/* (not yet built: every operation here answers 27) */
#include LUM_BOARD_CFG

/* Gives the four raw port operations bodies that touch neither handle nor record and return
   ERR_FUNCTION_NOT_SUPPORTED, so null arguments get the same answer and a read leaves its record
   as it was. */
DLL_EXPORT INT32S DLL_WritePortByte(PTR_T phandle, PT_WritePortByte* lpWritePortByte) { (void)phandle; (void)lpWritePortByte; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_WritePortWord(PTR_T phandle, PT_WritePortWord* lpWritePortWord) { (void)phandle; (void)lpWritePortWord; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_ReadPortByte(PTR_T phandle, PT_ReadPortByte* lpReadPortByte) { (void)phandle; (void)lpReadPortByte; return ERR_FUNCTION_NOT_SUPPORTED; }
DLL_EXPORT INT32S DLL_ReadPortWord(PTR_T phandle, PT_ReadPortWord* lpReadPortWord) { (void)phandle; (void)lpReadPortWord; return ERR_FUNCTION_NOT_SUPPORTED; }

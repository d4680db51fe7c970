/* placeholder */
#include "fennix_core.h"
extern "C" {
DLL_EXPORT unsigned char DASTOPFlag = 0;
DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T handle) { (void)handle; return ERR_FUNCTION_NOT_SUPPORTED; }
}

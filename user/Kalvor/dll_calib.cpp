#include "kalvor.h"
namespace lum::taviro {
DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T phandle) { (void)phandle; return ERR_FUNCTION_NOT_SUPPORTED; }
}

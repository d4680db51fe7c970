#include "gorvath_ops.h"
namespace lum::gorvath {
extern "C" DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T phandle) { (void)phandle; return ERR_FUNCTION_NOT_SUPPORTED; }
}

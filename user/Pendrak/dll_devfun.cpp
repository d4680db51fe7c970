// Open, close, properties and the kernel's last error.
#include <sys/ioctl.h>

#include <cstdio>
#include <cstring>

#include "dll_ops.h"
#include "fai_request.h"

namespace lum::pendrak {

INT32S NegatedLastError(const DEVICE_DATA* d) {
  INT32S err = 0;
  if (ioctl(Fd(d), LUM_IOC_LAST_ERROR, &err) < 0) return ERR_GENERAL_FAILURE;
  // a failed request with no error number must not come back as success
  return err > 0 ? -err : ERR_GENERAL_FAILURE;
}

VOID ReleaseLockedBuffer(DEVICE_DATA* d) { UnlockOnce(d->locked_buf, d->locked_samples, &d->locked); }

namespace {

// DeviceInit: the board starts as the H variant, single-ended, with its control registers reset
VOID DeviceInit(DEVICE_DATA* d) {
  d->device_type = BOARD_PENDRAK_H;
  d->DevCfg.dwBoardID = BOARD_PENDRAK_H;
  d->usMuxChanCount = 16;
  for (INT16U reg : {REG_AD_LOW, REG_MUX, REG_STATUS, REG_TRIGGER, REG_CONTROL}) uOutp(Fd(d), reg, 0);
}

// one 4-byte property value for the caller
INT32S PutU32(PT_DeviceGetParam* p, INT32U value) { return SetUserBuf(p->pData, p->Length, 4, &value); }

}  // namespace

extern "C" DLL_EXPORT INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle) {
  if (phandle == nullptr) return ERR_INVALID_HANDLE;
  PTR_T h = 0;
  INT32S rc = lum_device_open(&lum_profile, filename, &h, sizeof(DEVICE_DATA));
  if (rc != ERR_NONE) return rc;
  DeviceInit(Dev(h));
  *phandle = h;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_DeviceClose(PTR_T* phandle) {
  if (phandle && *phandle) ReleaseLockedBuffer(Dev(*phandle));
  return lum_device_close(phandle);
}

extern "C" DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T phandle, PT_DeviceGetParam* p) {
  if (p == nullptr || p->pData == nullptr || p->Length == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  switch (p->nID) {
    case PROP_AI_CHAN_CONFIG: return PutU32(p, d->DevCfg.usChanConfig);
    case PROP_DI_CHAN_COUNT:
    case PROP_DO_CHAN_COUNT: return PutU32(p, 16);
    case PROP_DI_PORT_COUNT:
    case PROP_DO_PORT_COUNT: return PutU32(p, 2);
    default: break;
  }
  // everything else is the kernel's
  if (ioctl(Fd(d), LUM_IOC_GET_PARAM, p) < 0) {
    std::printf("%s Error!\n", "DLL_DeviceGetProperty");
    return NegatedLastError(d);
  }
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T phandle, PT_DeviceSetParam* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  switch (p->nID) {
    case PROP_BOARD_TYPE: {
      if (p->pData == nullptr || p->Length == 0) return ERR_INVALID_PARAM;
      // the variant of the low four bits, seen alike by every operation
      const Variant* v = VariantOfNibble(static_cast<INT8U>(*static_cast<const INT8U*>(p->pData) & 0x0Fu));
      if (v == nullptr) return ERR_INVALID_PARAM;
      d->device_type = v->type;
      d->DevCfg.dwBoardID = v->type;
      return ERR_NONE;
    }
    case PROP_AI_CHAN_CONFIG: {
      if (p->pData == nullptr || p->Length == 0) return ERR_INVALID_PARAM;
      const bool differential = *static_cast<const INT8U*>(p->pData) != 0;
      d->DevCfg.usChanConfig = differential ? 0xFFFFu : 0u;
      d->usMuxChanCount = differential ? 8 : 16;
      return ERR_NONE;
    }
    default:
      (void)ioctl(Fd(d), LUM_IOC_SET_PARAM, p);  // the kernel's answer is not reported
      return ERR_NONE;
  }
}

}  // namespace lum::pendrak

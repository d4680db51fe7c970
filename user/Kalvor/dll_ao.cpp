/*
 * Analog output (FIDs 14 to 17, 90, 91): two 16-bit outputs whose ranges live in the output
 * control word at 0x0E (frame/ao_control.h), and the synchronous update that holds new codes
 * until a 32-bit read of 0x0A.
 */
#include "ao_control.h"
#include "kalvor.h"
#include "kalvor_ao.h"

namespace lum::taviro {

#define KAL_AO_CHANNELS 2u
#define KAL_AO_LIMIT 10.0f

static INT8U IsKalvor(const DEVICE_DATA* dev) { return FindVariant(dev->device_type) != NULL; }

static INT8U WithinLimits(FP32 v) { return v >= -KAL_AO_LIMIT && v <= KAL_AO_LIMIT; } /* NaN: no */

/* output type 0 is a voltage range of +-10 V at most; type 1 has no range of its own */
INT32S AORangeSet(PTR_T phandle, INT16U output_type, INT16U channel, INT16U ref_src, FP32 max_value,
                  FP32 min_value) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (ref_src > 1 || output_type > 1) return ERR_INVALID_PARAM;
  if (channel >= KAL_AO_CHANNELS) return ERR_INVALID_CHANNEL;
  if (output_type == 0) {
    if (!WithinLimits(max_value) || !WithinLimits(min_value)) return ERR_VALUE_OUT_OF_RANGE;
    dev->ao_max_vol[channel] = max_value;
    dev->ao_min_vol[channel] = min_value;
  }
  dev->ao_src[channel] = ref_src;
  dev->output_type[channel] = (INT8U)output_type;
  return ERR_NONE;
}

/* the board drives voltages only: a channel set to another output type has no code (10) */
static INT32S AOScale(const DEVICE_DATA* dev, INT16U channel, FP32 value, INT16U* code) {
  if (dev->output_type[channel] != 0) return ERR_INVALID_PARAM;
  if (!IsKalvor(dev)) return ERR_BOARD_NOT_SUPPORTED;
  *code = KalAoCode(value, dev->ao_max_vol[channel], dev->ao_min_vol[channel]);
  return ERR_NONE;
}

INT32S AOBinaryOut(PTR_T phandle, INT16U channel, INT16U bin_data) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (channel >= KAL_AO_CHANNELS) return ERR_INVALID_CHANNEL;
  const INT32S fd = (INT32S)dev->fd;
  uOutpw(fd, TAV_REG_AO_REF,
         lum_ao_control_word(uInpw(fd, TAV_REG_AO_REF), channel, dev->ao_max_vol[channel], dev->ao_min_vol[channel],
                             dev->ao_src[channel], dev->sync_flag));
  uOutpw(fd, (INT16U)(TAV_REG_AO0 + 2u * channel), bin_data);
  return ERR_NONE;
}

/* the handle, the record, the board and the channel, in this order */
static INT32S AoChecks(const DEVICE_DATA* dev, const VOID* record, INT16U channel) {
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (record == NULL) return ERR_INVALID_PARAM;
  if (!IsKalvor(dev)) return ERR_BOARD_NOT_SUPPORTED;
  return channel >= KAL_AO_CHANNELS ? ERR_INVALID_CHANNEL : ERR_NONE;
}

extern "C" {

DLL_EXPORT INT32S DLL_AOConfig(PTR_T phandle, PT_AOConfig* lpAOConfig) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  INT32S rc = AoChecks(dev, lpAOConfig, lpAOConfig != NULL ? lpAOConfig->chan : 0);
  if (rc != ERR_NONE) return rc;
  const PT_AOConfig& p = *lpAOConfig;
  dev->output_type[p.chan] = 0;
  return AORangeSet(phandle, 0, p.chan, p.RefSrc, p.MaxValue, p.MinValue);
}

DLL_EXPORT INT32S DLL_AOBinaryOut(PTR_T phandle, PT_AOBinaryOut* lpAOBinaryOut) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  INT32S rc = AoChecks(dev, lpAOBinaryOut, lpAOBinaryOut != NULL ? lpAOBinaryOut->chan : 0);
  if (rc != ERR_NONE) return rc;
  return AOBinaryOut(phandle, lpAOBinaryOut->chan, lpAOBinaryOut->BinData);
}

DLL_EXPORT INT32S DLL_AOVoltageOut(PTR_T phandle, PT_AOVoltageOut* lpAOVoltageOut) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  INT32S rc = AoChecks(dev, lpAOVoltageOut, lpAOVoltageOut != NULL ? lpAOVoltageOut->chan : 0);
  if (rc != ERR_NONE) return rc;
  const INT16U c = lpAOVoltageOut->chan;
  const FP32 v = lpAOVoltageOut->OutputValue;
  if (!(v >= dev->ao_min_vol[c] && v <= dev->ao_max_vol[c])) return ERR_VALUE_OUT_OF_RANGE; /* NaN too */
  INT16U code = 0;
  rc = AOScale(dev, c, v, &code);
  if (rc != ERR_NONE) return rc; /* nothing reaches the converter */
  return AOBinaryOut(phandle, c, code);
}

DLL_EXPORT INT32S DLL_AOScale(PTR_T phandle, PT_AOScale* lpAOScale) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (lpAOScale == NULL) return ERR_INVALID_PARAM;
  if (lpAOScale->BinData == NULL) return ERR_NULL_POINTER;
  INT32S rc = AoChecks(dev, lpAOScale, lpAOScale->chan);
  if (rc != ERR_NONE) return rc;
  return AOScale(dev, lpAOScale->chan, lpAOScale->OutputValue, lpAOScale->BinData);
}

DLL_EXPORT INT32S DLL_EnableSyncAO(PTR_T phandle, INT32U enable) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (enable > 1) return ERR_INVALID_PARAM;
  if (!IsKalvor(dev)) return ERR_BOARD_NOT_SUPPORTED;
  dev->sync_flag = (INT16U)enable;
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_WriteSyncAO(PTR_T phandle) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (!IsKalvor(dev)) return ERR_BOARD_NOT_SUPPORTED;
  (void)uInpdw((INT32S)dev->fd, TAV_REG_AO0); /* the 32-bit read is the strobe */
  return ERR_NONE;
}

}  // extern "C"

}  // namespace lum::taviro

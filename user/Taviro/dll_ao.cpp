/*
 * Analog output: per-channel range settings kept in the device record, volts to codes, and the
 * output itself (the reference-control byte rebuilt from every channel's settings, then the
 * data word). The board's output resolution, range rules and reference encoding are kOutCnt.
 */
#include "taviro_core.h"
#include <math.h>
#include "taviro_outcnt.h"

namespace lum::taviro {

#define TAV_AO_LIMIT 10.0f /* any range end lies within +-10 V */

/* output channels of the record's type; 0 for a type without outputs or an unknown type */
static INT16U AoChannels(const DEVICE_DATA* dev) {
  const TaviroVariant* v = FindVariant(dev->device_type);
  return v != NULL ? v->ao_channels : 0;
}

/* 0 for a type with outputs, 24 for an unknown type, 27 for a known type without outputs */
static INT32S AoSupported(const DEVICE_DATA* dev) {
  const TaviroVariant* v = FindVariant(dev->device_type);
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  return v->ao_channels > 0 ? ERR_NONE : ERR_FUNCTION_NOT_SUPPORTED;
}

static INT8U WithinLimits(FP32 value) { return value >= -TAV_AO_LIMIT && value <= TAV_AO_LIMIT; }

/* the entry of `table` with exactly these ends, or NULL */
static const TavAoRange* FindRange(const TavAoRange* table, INT8U n, FP32 max_value, FP32 min_value) {
  for (INT8U i = 0; i < n; i++)
    if (table[i].max == max_value && table[i].min == min_value) return &table[i];
  return NULL;
}

INT32S CheckInternalRef(PTR_T phandle, FP32 max_value, FP32 min_value) {
  const DEVICE_DATA* dev = (const DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (AoChannels(dev) == 0) return ERR_BOARD_NOT_SUPPORTED;
  if (FindRange(kOutCnt.internal_ranges, kOutCnt.n_internal, max_value, min_value) != NULL) return ERR_NONE;
  return ERR_VALUE_OUT_OF_RANGE;
}

INT32S CheckExternalRef(PTR_T phandle, FP32 max_value, FP32 min_value) {
  const DEVICE_DATA* dev = (const DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (AoChannels(dev) == 0) return ERR_BOARD_NOT_SUPPORTED;
  if (!(WithinLimits(max_value) && WithinLimits(min_value) && max_value > min_value)) return ERR_VALUE_OUT_OF_RANGE;
  if (max_value == 0.0f || min_value == 0.0f) return ERR_NONE;
  if (kOutCnt.external_rule == TavExtRule::zero_or_equal_ends &&
      (INT32S)fabsf(max_value) == (INT32S)fabsf(min_value))  /* whole volts; both within +-10 */
    return ERR_NONE;
  return ERR_VALUE_OUT_OF_RANGE;
}

INT32S AORangeSet(PTR_T phandle, INT16U output_type, INT16U channel, INT16U ref_src, FP32 max_value,
                  FP32 min_value) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (ref_src > 1 || output_type != 0) return ERR_INVALID_PARAM;
  INT16U nch = AoChannels(dev);
  if (nch == 0) return ERR_BOARD_NOT_SUPPORTED;
  if (channel >= nch) return ERR_INVALID_CHANNEL;
  INT32S rc = ref_src == 0 ? CheckInternalRef(phandle, max_value, min_value)
                           : CheckExternalRef(phandle, max_value, min_value);
  if (rc != ERR_NONE) return rc;
  dev->ao_src[channel] = ref_src;
  dev->output_type[channel] = (INT8U)output_type;
  dev->ao_max_vol[channel] = max_value;
  dev->ao_min_vol[channel] = min_value;
  return ERR_NONE;
}

INT32S AOScale(PTR_T phandle, INT16U channel, FP32 output_value, INT16U* bin_data) {
  const DEVICE_DATA* dev = (const DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (bin_data == NULL) return ERR_NULL_POINTER;
  if (channel >= AoChannels(dev)) return ERR_INVALID_CHANNEL;
  FP32 max_value = dev->ao_max_vol[channel];
  FP32 min_value = dev->ao_min_vol[channel];
  if (max_value == min_value) { /* no range configured yet */
    *bin_data = 0;
    return ERR_NONE;
  }
  long double code = ((long double)output_value - min_value) * kOutCnt.ao_full_scale /
                     ((long double)max_value - min_value);
  if (code >= (long double)kOutCnt.ao_full_scale)
    *bin_data = kOutCnt.ao_max_code;
  else if (code >= 0.0L)
    *bin_data = (INT16U)code; /* truncated */
  else
    *bin_data = 0; /* below the range, or not a number: callers have refused these already */
  return ERR_NONE;
}

/* the reference-control byte from the stored settings of every channel */
static INT8U AoReferenceByte(const DEVICE_DATA* dev, INT16U nch) {
  INT32U byte = 0;
  if (kOutCnt.ref_style == TavRefStyle::range_code) {
    const TavAoRange* r = FindRange(kOutCnt.range_codes, kOutCnt.n_range_codes, dev->ao_max_vol[0], dev->ao_min_vol[0]);
    byte = (r != NULL ? r->code & 0x03u : 0u) | (dev->ao_src[0] == 1 ? 0x04u : 0u);
  } else {
    for (INT16U c = 0; c < nch; c++) {
      INT32U bits = (dev->ao_max_vol[c] == 10.0f ? 0x01u : 0u) | (dev->ao_src[c] == 1 ? 0x02u : 0u);
      byte |= bits << (2u * c);
    }
  }
  return (INT8U)byte;
}

INT32S AOBinaryOut(PTR_T phandle, INT16U channel, INT16U bin_data) {
  const DEVICE_DATA* dev = (const DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  INT16U nch = AoChannels(dev);
  if (nch == 0) return ERR_BOARD_NOT_SUPPORTED;
  if (channel >= nch) return ERR_INVALID_CHANNEL;
  /* the range of either channel takes effect with the next output of any channel */
  uOutp((INT32S)dev->fd, TAV_REG_AO_REF, AoReferenceByte(dev, nch));
  uOutpw((INT32S)dev->fd, (INT16U)(TAV_REG_AO0 + 2u * channel), (INT16U)(bin_data & kOutCnt.ao_max_code));
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_AOConfig(PTR_T phandle, PT_AOConfig* lpAOConfig) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (lpAOConfig == NULL) return ERR_INVALID_PARAM;
  if (kOutCnt.ao_config_type_check) {
    INT32S rc = AoSupported(dev);
    if (rc != ERR_NONE) return rc;
  }
  return AORangeSet(phandle, 0, lpAOConfig->chan, lpAOConfig->RefSrc, lpAOConfig->MaxValue, lpAOConfig->MinValue);
}

DLL_EXPORT INT32S DLL_AOBinaryOut(PTR_T phandle, PT_AOBinaryOut* lpAOBinaryOut) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (lpAOBinaryOut == NULL) return ERR_INVALID_PARAM;
  INT32S rc = AoSupported(dev);
  if (rc != ERR_NONE) return rc;
  if (lpAOBinaryOut->chan >= AoChannels(dev)) return ERR_INVALID_CHANNEL;
  if (lpAOBinaryOut->BinData > kOutCnt.ao_max_code) return ERR_INVALID_PARAM;
  return AOBinaryOut(phandle, lpAOBinaryOut->chan, lpAOBinaryOut->BinData);
}

/* a value inside the channel's range as the board takes it: clamped to the range or refused;
 * a value that is not a number is always refused */
static INT32S AoLimitValue(const DEVICE_DATA* dev, INT16U channel, FP32* value) {
  FP32 v = *value;
  FP32 max_value = dev->ao_max_vol[channel];
  FP32 min_value = dev->ao_min_vol[channel];
  if (v >= min_value && v <= max_value) return ERR_NONE;
  if (!kOutCnt.ao_clamp) return ERR_VALUE_OUT_OF_RANGE;
  if (v > max_value)
    *value = max_value;
  else if (v < min_value)
    *value = min_value;
  else
    return ERR_VALUE_OUT_OF_RANGE; /* NaN */
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_AOVoltageOut(PTR_T phandle, PT_AOVoltageOut* lpAOVoltageOut) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (lpAOVoltageOut == NULL) return ERR_INVALID_PARAM;
  INT32S rc = AoSupported(dev);
  if (rc != ERR_NONE) return rc;
  INT16U channel = lpAOVoltageOut->chan;
  if (channel >= AoChannels(dev)) return ERR_INVALID_CHANNEL;
  FP32 value = lpAOVoltageOut->OutputValue;
  rc = AoLimitValue(dev, channel, &value);
  if (rc != ERR_NONE) return rc;
  INT16U code = 0;
  rc = AOScale(phandle, channel, value, &code);
  if (rc != ERR_NONE) return rc;
  return AOBinaryOut(phandle, channel, code);
}

DLL_EXPORT INT32S DLL_AOScale(PTR_T phandle, PT_AOScale* lpAOScale) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  INT32S rc = AoSupported(dev); /* answered before the record is looked at */
  if (rc != ERR_NONE) return rc;
  if (lpAOScale == NULL) return ERR_INVALID_PARAM;
  if (lpAOScale->BinData == NULL) return ERR_NULL_POINTER;
  INT16U channel = lpAOScale->chan;
  if (channel >= AoChannels(dev)) return ERR_INVALID_CHANNEL;
  FP32 value = lpAOScale->OutputValue;
  if (!(value >= dev->ao_min_vol[channel] && value <= dev->ao_max_vol[channel])) return ERR_VALUE_OUT_OF_RANGE;
  return AOScale(phandle, channel, value, lpAOScale->BinData);
}

}  // namespace lum::taviro

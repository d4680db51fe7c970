/*
 * Analog output (FIDs 14 to 17, 90, 91): per-channel ranges with an internal 5 V or 10 V or an
 * external reference, 16-bit codes, and the synchronous update that holds new codes until the
 * strobe.
 */
#include <cmath>

#include "UDravel.h"
#include "ao_control.h"
#include "dravel_ao.h"

namespace lum::dravel {

/* the four internal ranges: exactly 0-5, 0-10, +-5 and +-10 V */
INT32S CheckInternalRef(FP32 max, FP32 min) {
  constexpr FP32 kPairs[4][2] = {{5.0f, 0.0f}, {10.0f, 0.0f}, {5.0f, -5.0f}, {10.0f, -10.0f}};
  // The exact float comparison works because whole volts are represented exactly. A pair such as
  // 4.99 and 0 matches no entry and is refused, not rounded to the nearest range.
  for (const auto& p : kPairs)
    if (max == p[0] && min == p[1]) return ERR_NONE;
  return ERR_VALUE_OUT_OF_RANGE;
}

/* both ends within +-10 V, min below max, and equal whole volts when both are non-zero */
INT32S CheckExternalRef(FP32 max, FP32 min) {
  // Written as a negated conjunction so that a NaN at either end fails a comparison and is
  // refused.
  if (!(min >= -10.0f && min <= 10.0f && max >= -10.0f && max <= 10.0f && min < max)) return ERR_VALUE_OUT_OF_RANGE;
  // Only the whole-volt parts are compared: 5.9 and -5.1 pass (5 and 5), while 5.0 and -4.9 fail
  // (5 and 4). With one end at zero the test is skipped, so 0 to 7.3 is accepted.
  if (max != 0.0f && min != 0.0f && std::trunc(std::fabs(max)) != std::trunc(std::fabs(min)))
    return ERR_VALUE_OUT_OF_RANGE;
  return ERR_NONE;
}

static INT32S CheckRange(INT16U ref, FP32 max, FP32 min) {
  return ref == 0 ? CheckInternalRef(max, min) : CheckExternalRef(max, min);
}

// Every check comes before the first store, so a refused call leaves the channel's earlier range
// intact. Only the device record changes here; user_gp_ao takes the range and source from it at
// the next output.
INT32S user_ao_range_set(DEVICE_DATA* dev, INT16U type, INT16U chan, INT16U ref, FP32 max, FP32 min) {
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const Variant* v = FindVariant(dev->device_type);
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (!v->ao_properties) return ERR_PROPERTY_NOT_SUPPORTED;
  if (ref > 1 || type != 0) return ERR_INVALID_PARAM;
  if (chan >= kAoChannels) return ERR_INVALID_CHANNEL;
  INT32S rc = CheckRange(ref, max, min);
  if (rc != ERR_NONE) return rc;
  dev->ao_max_vol[chan] = max;
  dev->ao_min_vol[chan] = min;
  dev->ao_src[chan] = ref;
  dev->output_type[chan] = (INT8U)type;
  return ERR_NONE;
}

// Maps a voltage linearly onto the channel's range, clamping values beyond its ends. On -5 to 5 V,
// 0 V gives 5 * 65536 / 10 = 32768. The caller must have checked chan, which indexes the arrays
// directly.
INT16U user_gp_aoscale(const DEVICE_DATA* dev, INT16U chan, FP32 value) {
  const FP64 max = dev->ao_max_vol[chan], min = dev->ao_min_vol[chan];
  const FP64 span = max - min;
  if (!(span > 0)) return 0; /* no range configured yet */
  FP64 v = value < min ? min : value > max ? max : (FP64)value;
  FP64 code = std::trunc((v - min) * 65536.0 / span);
  // The top of the range computes to 65536, which would wrap to 0 in 16 bits, hence the cap at
  // 65535.
  return code >= 65535.0 ? 65535 : code <= 0 ? 0 : (INT16U)code;
}

// The control word is written before the code, so the channel's range, source and update mode are
// in place when the code arrives. The output registers lie 2 apart: channel 1 is at REG_AO0 + 2.
VOID user_gp_ao(DEVICE_DATA* dev, INT16U chan, INT16U code) {
  const INT32S fd = Fd(dev);
  /* with the synchronous update off the codes must take effect at once again */
  const INT16U w = lum_ao_control_word(uInpw(fd, REG_AO_CONTROL), chan, dev->ao_max_vol[chan], dev->ao_min_vol[chan],
                                       dev->ao_src[chan], dev->sync_flag);
  uOutpw(fd, REG_AO_CONTROL, w);
  uOutpw(fd, (INT16U)(REG_AO0 + 2 * chan), code);
}

/* the handle, the record and a board with outputs, in this order */
static INT32S AoChecks(DEVICE_DATA* dev, const void* record) {
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (record == nullptr) return ERR_INVALID_PARAM;
  const Variant* v = FindVariant(dev->device_type);
  return v != nullptr && v->ao ? ERR_NONE : ERR_BOARD_NOT_SUPPORTED;
}

}  // namespace lum::dravel

using namespace lum;
using namespace lum::dravel;

extern "C" {

DLL_EXPORT INT32S DLL_AOConfig(PTR_T phandle, PT_AOConfig* lpAOConfig) {
  DEVICE_DATA* dev = Dev(phandle);
  if (INT32S rc = AoChecks(dev, lpAOConfig)) return rc;
  const PT_AOConfig& p = *lpAOConfig;
  if (p.chan >= kAoChannels) return ERR_INVALID_CHANNEL;
  if (p.RefSrc > 1) return ERR_INVALID_PARAM;
  return user_ao_range_set(dev, 0, p.chan, p.RefSrc, p.MaxValue, p.MinValue);
}

// The code goes out unscaled, so no configured range is checked here.
DLL_EXPORT INT32S DLL_AOBinaryOut(PTR_T phandle, PT_AOBinaryOut* lpAOBinaryOut) {
  DEVICE_DATA* dev = Dev(phandle);
  if (INT32S rc = AoChecks(dev, lpAOBinaryOut)) return rc;
  if (lpAOBinaryOut->chan >= kAoChannels) return ERR_INVALID_CHANNEL;
  user_gp_ao(dev, lpAOBinaryOut->chan, lpAOBinaryOut->BinData);
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_AOVoltageOut(PTR_T phandle, PT_AOVoltageOut* lpAOVoltageOut) {
  DEVICE_DATA* dev = Dev(phandle);
  if (INT32S rc = AoChecks(dev, lpAOVoltageOut)) return rc;
  const INT16U c = lpAOVoltageOut->chan;
  if (c >= kAoChannels) return ERR_INVALID_CHANNEL;
  const FP32 v = lpAOVoltageOut->OutputValue;
  // Unlike DLL_AOScale, a voltage outside the range is refused, not clamped.
  if (!(v >= dev->ao_min_vol[c] && v <= dev->ao_max_vol[c])) return ERR_VALUE_OUT_OF_RANGE; /* NaN too */
  user_gp_ao(dev, c, user_gp_aoscale(dev, c, v));
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_AOScale(PTR_T phandle, PT_AOScale* lpAOScale) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpAOScale == nullptr) return ERR_INVALID_PARAM;
  if (lpAOScale->BinData == nullptr) return ERR_NULL_POINTER;
  if (INT32S rc = AoChecks(dev, lpAOScale)) return rc;
  if (lpAOScale->chan >= kAoChannels) return ERR_INVALID_CHANNEL;
  // Both clamp comparisons in user_gp_aoscale are false for NaN, so it would reach the integer
  // conversion, which is undefined for it.
  if (std::isnan(lpAOScale->OutputValue)) return ERR_VALUE_OUT_OF_RANGE;
  *lpAOScale->BinData = user_gp_aoscale(dev, lpAOScale->chan, lpAOScale->OutputValue);
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_EnableSyncAO(PTR_T phandle, INT32U enable) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (enable > 1) return ERR_INVALID_PARAM;
  const Variant* v = FindVariant(dev->device_type);
  if (v == nullptr || !v->ao) return ERR_BOARD_NOT_SUPPORTED;
  // Only the flag is stored; the control register takes it up at the next user_gp_ao call.
  dev->sync_flag = (INT16U)enable;
  return ERR_NONE;
}

// The strobe is issued whatever sync_flag holds, and the value read is discarded.
DLL_EXPORT INT32S DLL_WriteSyncAO(PTR_T phandle) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const Variant* v = FindVariant(dev->device_type);
  if (v == nullptr || !v->ao) return ERR_BOARD_NOT_SUPPORTED;
  (void)uInpdw(Fd(dev), REG_AO0); /* the 32-bit read is the strobe */
  return ERR_NONE;
}

}  // extern "C"

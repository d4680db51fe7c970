/*
 * The one 12-bit output (channel 0): its range, volts to code and the code write. The range is
 * only recorded; the board's reference jumpers decide what the converter really puts out.
 */
#include <math.h>

#include "UEskran.h"

namespace lum::eskran {
namespace {

constexpr INT16U AO_MAX_CODE = 4095;

/* the integer parts of the limits as the references allow them */
bool RangeAllowed(INT16U ref, FP32 max_value, FP32 min_value) {
  // truncf cuts towards zero, so 5.5 counts as 5 and -0.5 as 0. Only this test uses the integer
  // parts; DLL_AOConfig stores the limits with their fractions.
  const FP32 imax = truncf(max_value), imin = truncf(min_value);
  switch (ref) {
    case 0: return (imax == 5.0f || imax == 10.0f) && imin == 0.0f;  /* internal */
    case 1: return imax >= 0.0f && imax <= 10.0f && imin >= -10.0f && imin <= 0.0f; /* external */
    default: return false;
  }
}

}  // namespace

INT16U AOCode(FP32 value, FP32 min, FP32 max) {
  // The two end tests come first, so equal limits never reach the division below. The caller must
  // have ruled out NaN, which would fail both tests.
  if (value >= max) return AO_MAX_CODE;
  if (value <= min) return 0;
  // The range is split into 4096 steps and the fraction is dropped: on 0 to 5 V, 2.5 V gives 2048
  // and 4.9988 V gives 4095.
  FP32 code = (value - min) / (max - min) * 4096.0f;
  // Catches a value just below max whose quotient rounds up to 4096, which would not fit 12 bits.
  return code >= static_cast<FP32>(AO_MAX_CODE) ? AO_MAX_CODE : static_cast<INT16U>(code);
}

// Only computes the code from the recorded range. DLL_AOVoltageOut and DLL_AOScale share it, so
// the code reported for a voltage is the one that would be written.
INT32S AOScale(const DEVICE_DATA* dev, INT16U channel, FP32 value, INT16U* bin_data) {
  if (channel != 0) return ERR_INVALID_CHANNEL;
  if (isnan(value)) return ERR_INVALID_PARAM;
  const AOSET& s = dev->ao_setting[0];
  *bin_data = AOCode(value, s.fAOMinVol, s.fAOMaxVol);
  return ERR_NONE;
}

INT32S AOBinaryOut(const DEVICE_DATA* dev, INT16U channel, INT16U bin_data) {
  if (channel != 0) return ERR_INVALID_CHANNEL;
  // Code 0xABC is sent as 0xC0 here and 0xAB in the next write. Bits above the twelfth are masked
  // away.
  uOutp(dev, REG_AO_LOW, static_cast<INT8U>((bin_data * 16u) & 0xFFu)); /* data bits 3-0 in the high nibble */
  uOutp(dev, REG_AO_HIGH, static_cast<INT8U>((bin_data / 16u) & 0xFFu));
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_AOConfig(PTR_T handle, PT_AOConfig* lpAOConfig) {
  if (lpAOConfig == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const PT_AOConfig& r = *lpAOConfig;
  if (r.chan != 0) return ERR_INVALID_CHANNEL;
  /* a limit that is not a number is no range either */
  if (isnan(r.MaxValue) || isnan(r.MinValue) || r.MinValue > r.MaxValue) return ERR_INVALID_PARAM;
  // Nothing is stored until every check has passed, so a refused call keeps the previous range.
  if (!RangeAllowed(r.RefSrc, r.MaxValue, r.MinValue)) return ERR_INVALID_PARAM;
  AOSET& s = dev->ao_setting[0];
  s.usAOSource = r.RefSrc;
  s.fAOMaxVol = r.MaxValue;
  s.fAOMinVol = r.MinValue;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_AOBinaryOut(PTR_T handle, PT_AOBinaryOut* lpAOBinaryOut) {
  if (lpAOBinaryOut == nullptr) return ERR_INVALID_PARAM;
  const DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  return AOBinaryOut(dev, lpAOBinaryOut->chan, lpAOBinaryOut->BinData);
}

extern "C" DLL_EXPORT INT32S DLL_AOVoltageOut(PTR_T handle, PT_AOVoltageOut* lpAOVoltageOut) {
  if (lpAOVoltageOut == nullptr) return ERR_INVALID_PARAM;
  const DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpAOVoltageOut->chan != 0) return ERR_INVALID_CHANNEL;
  const AOSET& s = dev->ao_setting[0];
  FP32 v = lpAOVoltageOut->OutputValue;
  if (isnan(v)) return ERR_INVALID_PARAM;
  // A voltage outside the range is limited, not refused: 7 V on 0 to 5 V becomes 5 V and code
  // 4095. NaN has to be rejected first, because it would pass both comparisons unchanged.
  v = v > s.fAOMaxVol ? s.fAOMaxVol : v < s.fAOMinVol ? s.fAOMinVol : v;
  INT16U code = 0;
  INT32S rc = AOScale(dev, 0, v, &code);
  if (rc != ERR_NONE) return rc;
  return AOBinaryOut(dev, 0, code);
}

extern "C" DLL_EXPORT INT32S DLL_AOScale(PTR_T handle, PT_AOScale* lpAOScale) {
  if (lpAOScale == nullptr) return ERR_INVALID_PARAM;
  // AOScale writes through this pointer without testing it, so the test belongs here.
  if (lpAOScale->BinData == nullptr) return ERR_NULL_POINTER;
  const DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  return AOScale(dev, lpAOScale->chan, lpAOScale->OutputValue, lpAOScale->BinData);
}

}  // namespace lum::eskran

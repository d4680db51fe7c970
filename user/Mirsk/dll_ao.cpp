/* Analog output: output ranges, volts to codes, writing a code. */
#include <math.h>

#include "Mirsk.h"
#include "usbdaq_math.h"

namespace lum::usbdaq {

/* the ranges of the outputs and the code the module knows each by */
struct AoRange {
  FP32 max, min;
  INT16U code;
};
// Codes are not consecutive, 2 has no range here, so a row's position must not be used as its
// code.
constexpr AoRange kAoRanges[] = {{5.0f, 0.0f, 0}, {10.0f, 0.0f, 1}, {5.0f, -5.0f, 3}, {10.0f, -10.0f, 4}};

// Exact comparison works because 5 and 10 have exact float values. A request for 9.99 V, or a NaN,
// matches no row and gives null.
static const AoRange* FindAoRange(FP32 max, FP32 min) {
  for (const AoRange& r : kAoRanges)
    if (r.max == max && r.min == min) return &r;
  return nullptr;
}

// Does not test channel, which indexes two-element arrays, so the caller must have limited it to 0
// or 1. Nothing is stored until every test has passed.
INT32S AORangeSet(DEVICE_DATA* dev, INT32U output_type, INT16U channel, INT16U ref_src, FP32 max_value,
                  FP32 min_value) {
  if (ref_src != 0) return ERR_INVALID_PARAM;
  // Types above 1 are unknown and give ERR_INVALID_PARAM; type 1 is known but not offered, so it
  // gets a different code.
  if (output_type > 1) return ERR_INVALID_PARAM;
  if (output_type == 1) return ERR_FUNCTION_NOT_SUPPORTED; /* current output */
  if (FindAoRange(max_value, min_value) == nullptr) return ERR_VALUE_OUT_OF_RANGE;
  dev->output_type[channel] = static_cast<INT8U>(output_type);
  dev->ao_max_vol[channel] = max_value;
  dev->ao_min_vol[channel] = min_value;
  dev->ao_src[channel] = ref_src;
  return ERR_NONE;
}

// Converts with the range stored for the channel, so the result depends on the last accepted
// AORangeSet.
static INT32S AOScale(DEVICE_DATA* dev, INT16U channel, FP32 value, INT32U output_type, INT16U* raw) {
  if (output_type != 0) return ERR_INVALID_PARAM;
  return AOScaleValue(value, dev->ao_min_vol[channel], dev->ao_max_vol[channel], usb_traits.ao_clamp,
                      usb_traits.ao_steps, usb_traits.ao_max_code, raw);
}

static INT32S AOBinaryOut(DEVICE_DATA* dev, INT16U channel, INT16U bin_data) {
  USB_AO_BINARYOUT rec{Swab16(&dev->usb, channel), Swab16(&dev->usb, bin_data)};
  return UsbCmdStatus(&dev->usb, usbreq::kAoBinaryOut, &rec, sizeof rec);
}

/* the common head of the output operations: the device, served, and an output channel */
static INT32S OutputChecks(PTR_T phandle, const void* table, INT16U chan, DEVICE_DATA** out) {
  // The record is taken as an untyped pointer because it is only compared with null; out is set
  // only when all tests pass.
  if (table == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (ServedForm(dev) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (chan > 1) return ERR_INVALID_CHANNEL;
  *out = dev;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_AOConfig(PTR_T phandle, PT_AOConfig* lpAOConfig) {
  DEVICE_DATA* dev = nullptr;
  // The arguments are evaluated before OutputChecks can refuse a null record, so chan must not be
  // read through it here; the 0 is never used.
  INT32S rc = OutputChecks(phandle, lpAOConfig, lpAOConfig ? lpAOConfig->chan : 0, &dev);
  if (rc != ERR_NONE) return rc;
  const INT16U chan = lpAOConfig->chan;
  dev->output_type[chan] = 0;
  rc = AORangeSet(dev, 0, chan, lpAOConfig->RefSrc, lpAOConfig->MaxValue, lpAOConfig->MinValue);
  if (rc != ERR_NONE) return rc;
  // Cannot be null: AORangeSet has just accepted the same pair of limits.
  const AoRange* range = FindAoRange(lpAOConfig->MaxValue, lpAOConfig->MinValue);
  // The module gets the range as its code, not as volts: 10 and -10 go out as 4.
  USB_AO_CONFIG rec{Swab16(&dev->usb, chan), Swab16(&dev->usb, dev->ao_src[chan]), Swab16(&dev->usb, range->code)};
  return UsbCmdStatus(&dev->usb, usbreq::kAoConfig, &rec, sizeof rec);
}

extern "C" DLL_EXPORT INT32S DLL_AOBinaryOut(PTR_T phandle, PT_AOBinaryOut* lpAOBinaryOut) {
  DEVICE_DATA* dev = nullptr;
  INT32S rc = OutputChecks(phandle, lpAOBinaryOut, lpAOBinaryOut ? lpAOBinaryOut->chan : 0, &dev);
  if (rc != ERR_NONE) return rc;
  // The code is sent as given, without a test against the configured range.
  return AOBinaryOut(dev, lpAOBinaryOut->chan, lpAOBinaryOut->BinData);
}

extern "C" DLL_EXPORT INT32S DLL_AOVoltageOut(PTR_T phandle, PT_AOVoltageOut* lpAOVoltageOut) {
  DEVICE_DATA* dev = nullptr;
  INT32S rc = OutputChecks(phandle, lpAOVoltageOut, lpAOVoltageOut ? lpAOVoltageOut->chan : 0, &dev);
  if (rc != ERR_NONE) return rc;
  const INT16U chan = lpAOVoltageOut->chan;
  const FP32 v = lpAOVoltageOut->OutputValue;
  // NaN needs its own test, since both comparisons are false for it. Values outside the range are
  // refused here whatever ao_clamp says, so clamping can only show in DLL_AOScale.
  if (isnan(v) || v > dev->ao_max_vol[chan] || v < dev->ao_min_vol[chan]) return ERR_VALUE_OUT_OF_RANGE;
  INT16U code = 0;
  rc = AOScale(dev, chan, v, dev->output_type[chan], &code);
  if (rc != ERR_NONE) return rc;
  return AOBinaryOut(dev, chan, code);
}

extern "C" DLL_EXPORT INT32S DLL_AOScale(PTR_T phandle, PT_AOScale* lpAOScale) {
  if (lpAOScale == nullptr) return ERR_INVALID_PARAM;
  // This comes before the handle and channel tests, so a missing result pointer decides the answer
  // first.
  if (lpAOScale->BinData == nullptr) return usb_traits.null_bindata;
  DEVICE_DATA* dev = nullptr;
  INT32S rc = OutputChecks(phandle, lpAOScale, lpAOScale->chan, &dev);
  if (rc != ERR_NONE) return rc;
  // Converts only and sends no request; the value is tested or clamped inside AOScale according to
  // ao_clamp.
  return AOScale(dev, lpAOScale->chan, lpAOScale->OutputValue, dev->output_type[lpAOScale->chan], lpAOScale->BinData);
}

}  // namespace lum::usbdaq

/*
 * Single-value output: range and reference per channel, volts or milliamperes to codes, the
 * control word of a channel and its data register, and the synchronous update.
 */
#include "gorvath_ops.h"
#include "wave_math.h"

namespace lum::gorvath {

namespace {
constexpr FP32 kVoltMin = -10.0f, kVoltMax = 10.0f;
constexpr FP32 kCurMin = 0.0f, kCurMax = 20.0f;

bool Within(FP32 v, FP32 lo, FP32 hi) { return v >= lo && v <= hi; } /* NaN is never within */
}  // namespace

// Checks everything before storing anything, so a refused request leaves the channel's earlier
// settings intact. No register is written here: ChannelBits turns the stored values into control
// bits at the next AOBinaryOut. The handle is dereferenced unchecked, so callers must rule out
// null first.
INT32S AORangeSet(PTR_T phandle, INT16U output_type, INT16U channel, INT16U ref_src, FP32 max_value, FP32 min_value) {
  DEVICE_DATA* dev = Dev(phandle);
  const GorvathVariant* v = FindVariant(dev->device_type);
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (channel >= v->channels) return ERR_INVALID_CHANNEL;
  if (ref_src > 1) return ERR_INVALID_PARAM;
  if (output_type == kKindVoltage) {
    // Equal ends are refused because they leave no span to scale a value over.
    if (!Within(max_value, kVoltMin, kVoltMax) || !Within(min_value, kVoltMin, kVoltMax) || max_value == min_value)
      return ERR_VALUE_OUT_OF_RANGE;
    dev->ao_max_vol[channel] = max_value;
    dev->ao_min_vol[channel] = min_value;
  } else if (output_type == kKindCurrent) {
    if (!Within(max_value, kCurMin, kCurMax) || !Within(min_value, kCurMin, kCurMax) || max_value == min_value)
      return ERR_VALUE_OUT_OF_RANGE;
    dev->ao_max_cur[channel] = max_value;
    dev->ao_min_cur[channel] = min_value;
  } else {
    return ERR_INVALID_PARAM;
  }
  dev->ao_src[channel] = ref_src;
  dev->output_type[channel] = output_type;
  return ERR_NONE;
}

// Converts only and touches no register. The caller passes the kind, which picks the stored
// voltage or current range; ValueOut and DLL_AOScale both pass the channel's stored output_type.
INT32S AOScale(PTR_T phandle, INT16U channel, FP32 output_value, INT16U output_type, INT16U* bin_data) {
  const DEVICE_DATA* dev = Dev(phandle);
  const GorvathVariant* v = FindVariant(dev->device_type);
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (channel >= v->channels) return ERR_INVALID_CHANNEL;
  if (output_type == kKindCurrent)
    return ScaleCode(output_value, dev->ao_min_cur[channel], dev->ao_max_cur[channel], v->code_span, bin_data);
  if (output_type == kKindVoltage)
    return ScaleCode(output_value, dev->ao_min_vol[channel], dev->ao_max_vol[channel], v->code_span, bin_data);
  return ERR_INVALID_PARAM;
}

// Computes the new control word without writing it, and changes only the bits of channel n. For
// channel 1 at -10 to 10 V on the internal reference it clears 0x2000 and sets 0x04 and 0x08; at
// -5 to 5 V only 0x08 is set.
INT16U ChannelBits(const DEVICE_DATA* dev, unsigned n, INT16U ctrl) {
  const INT16U bipolar = dev->ao_min_vol[n] < 0.0f ? CtlBipolar(n) : INT16U(0);
  switch (dev->ao_src[n]) {
    case 1: /* external reference */
      // The full-scale bit stays clear with an external reference; only the bipolar bit is put
      // back, from the sign of the stored minimum.
      ctrl = INT16U((ctrl | CtlExtRef(n)) & ~CtlFull10(n) & ~CtlBipolar(n));
      return INT16U(ctrl | bipolar);
    case 0: { /* internal reference: 10 V full scale when the range reaches 10 V */
      const INT16U full = dev->ao_max_vol[n] == 10.0f ? CtlFull10(n) : INT16U(0);
      ctrl = INT16U(ctrl & ~CtlExtRef(n) & ~CtlFull10(n) & ~CtlBipolar(n));
      return INT16U(ctrl | bipolar | full);
    }
    // AORangeSet stores no source above 1; with another value the word passes through unchanged.
    default:
      return ctrl;
  }
}

// The control register is shared by the channels, so it is read, changed for one channel and
// written back. It goes out before the data register, so that the new code meets the range it was
// scaled for.
INT32S AOBinaryOut(PTR_T phandle, INT16U channel, INT16U bin_data) {
  const DEVICE_DATA* dev = Dev(phandle);
  const GorvathVariant* v = FindVariant(dev->device_type);
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (channel >= v->channels) return ERR_INVALID_CHANNEL;
  INT16U ctrl = 0;
  if (!ReadWord(dev, kRegControl, &ctrl)) return ERR_DRIVER_IO; /* never write back a failed read */
  // For channel 2 this clears bit 10 (0x400); the stream bits of the other channels keep their
  // state.
  ctrl = INT16U(ChannelBits(dev, channel, ctrl) & ~CtlStream(channel)); /* the channel leaves the stream */
  uOutpw(Fd(dev), kRegControl, ctrl);
  uOutpw(Fd(dev), INT16U(kRegData0 + 2 * channel), INT16U(bin_data & kCodeMask));
  return ERR_NONE;
}

namespace {
/* volts or milliamperes on a channel: scaled with the channel's stored kind, then written */
INT32S ValueOut(PTR_T phandle, INT16U channel, FP32 value) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const GorvathVariant* v = FindVariant(dev->device_type);
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (channel >= v->channels) return ERR_INVALID_CHANNEL; /* before the channel's kind is read */
  INT16U code = 0;
  INT32S rc = AOScale(phandle, channel, value, dev->output_type[channel], &code);
  // A value that cannot be scaled ends here, before either register is touched.
  if (rc != ERR_NONE) return rc;
  return AOBinaryOut(phandle, channel, code);
}

// Run this before AOBinaryOut or AOScale, since both read the device record without a null test.
INT32S KnownBoard(PTR_T phandle) {
  const DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  return FindVariant(dev->device_type) ? ERR_NONE : ERR_BOARD_NOT_SUPPORTED;
}
}  // namespace

extern "C" DLL_EXPORT INT32S DLL_AOConfig(PTR_T phandle, PT_AOConfig* lpAOConfig) {
  if (lpAOConfig == nullptr) return ERR_INVALID_PARAM;
  if (Dev(phandle) == nullptr) return ERR_INVALID_HANDLE;
  // The per-channel arrays hold four entries; AORangeSet then checks the channel again against the
  // board's own count.
  if (lpAOConfig->chan > 3) return ERR_INVALID_CHANNEL;
  /* AORangeSet makes the channel a voltage channel when it accepts the range */
  return AORangeSet(phandle, kKindVoltage, lpAOConfig->chan, lpAOConfig->RefSrc, lpAOConfig->MaxValue,
                    lpAOConfig->MinValue);
}

// Takes a raw code, so the stored range does not scale it but still sets the channel's control
// bits. The channel number is checked in AOBinaryOut.
extern "C" DLL_EXPORT INT32S DLL_AOBinaryOut(PTR_T phandle, PT_AOBinaryOut* lpAOBinaryOut) {
  if (lpAOBinaryOut == nullptr) return ERR_INVALID_PARAM;
  INT32S rc = KnownBoard(phandle);
  if (rc != ERR_NONE) return rc;
  return AOBinaryOut(phandle, lpAOBinaryOut->chan, lpAOBinaryOut->BinData);
}

extern "C" DLL_EXPORT INT32S DLL_AOVoltageOut(PTR_T phandle, PT_AOVoltageOut* lpAOVoltageOut) {
  if (lpAOVoltageOut == nullptr) return ERR_INVALID_PARAM;
  return ValueOut(phandle, lpAOVoltageOut->chan, lpAOVoltageOut->OutputValue);
}

// Shares its path with DLL_AOVoltageOut: the channel's stored kind, not the export called, decides
// which range scales the value.
extern "C" DLL_EXPORT INT32S DLL_AOCurrentOut(PTR_T phandle, PT_AOCurrentOut* lpAOCurrentOut) {
  if (lpAOCurrentOut == nullptr) return ERR_INVALID_PARAM;
  return ValueOut(phandle, lpAOCurrentOut->chan, lpAOCurrentOut->OutputValue);
}

extern "C" DLL_EXPORT INT32S DLL_AOScale(PTR_T phandle, PT_AOScale* lpAOScale) {
  if (lpAOScale == nullptr || lpAOScale->BinData == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Dev(phandle);
  INT32S rc = KnownBoard(phandle);
  if (rc != ERR_NONE) return rc;
  // Must come before the call below, whose output_type argument is indexed by the channel before
  // AOScale can check it.
  if (lpAOScale->chan > 3) return ERR_INVALID_CHANNEL;
  return AOScale(phandle, lpAOScale->chan, lpAOScale->OutputValue, dev->output_type[lpAOScale->chan],
                 lpAOScale->BinData);
}

// One setting for the whole board. With flag 1, outputs written afterwards are held until
// DLL_WriteSyncAO strobes them, so the order is enable, write the channels, strobe.
extern "C" DLL_EXPORT INT32S DLL_EnableSyncAO(PTR_T phandle, INT16U flag) {
  if (flag > 1) return ERR_INVALID_PARAM;
  INT32S rc = KnownBoard(phandle);
  if (rc != ERR_NONE) return rc;
  uOutpw(Fd(Dev(phandle)), kRegSync, flag);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_WriteSyncAO(PTR_T phandle) {
  INT32S rc = KnownBoard(phandle);
  if (rc != ERR_NONE) return rc;
  uOutpw(Fd(Dev(phandle)), kRegSyncStrobe, 1);
  return ERR_NONE;
}

}  // namespace lum::gorvath

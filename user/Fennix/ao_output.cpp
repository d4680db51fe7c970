/* Analog output: configuration, binary, voltage and current output, scaling, synchronous output. */
#include <cmath>

#include "ao_scale.h"

namespace lum::fennix {

namespace {

/* Fennix range code of a stored voltage range (the order of the accepted pairs), or -1 */
int FennixRangeCode(const Variant& v, const DEVICE_DATA* dev, INT16U ch) {
  // Exact float comparison works here because AORangeSet stores a voltage pair only after it
  // matched an entry of this same table. The entry's index is the range code.
  for (size_t i = 0; i < v.volt_pairs.size(); ++i)
    if (v.volt_pairs[i].min == dev->ao_min_vol[ch] && v.volt_pairs[i].max == dev->ao_max_vol[ch])
      return static_cast<int>(i);
  // Also the result for a board with no pair table; WriteRangeField then leaves the range register
  // alone.
  return -1;
}

/* Hestrel range code of the channel's stored range: 0 for +-10 V, 2 for 0-20 mA, 3 for 4-20 mA */
INT16U SelectRangeCode(const DEVICE_DATA* dev, INT16U ch) {
  // A voltage channel gets 0 whatever current limits are stored.
  if (dev->output_type[ch] != static_cast<INT8U>(OutputKind::Current)) return 0;
  // AORangeSet accepts only 0 or 4 as the lower current limit, so anything but 4 means 0-20 mA.
  return dev->ao_min_cur[ch] == 4.0f ? 3 : 2;
}

// Sets the channel's range first and then its code, so the new code is output under the stored
// range.
INT32S WriteRangeField(DEVICE_DATA* dev, const Variant& v, INT16U ch, INT16U code) {
  const INT32S fd = fd_of(dev);
  const int range = FennixRangeCode(v, dev, ch);
  if (range >= 0) {
    INT8U field = uInp(fd, fennix_reg::kRange);
    // All channels share this register, two bits each, so the other fields must be read and kept.
    // Channel 1 with range 2 turns 0x05 into 0x09: bits 2 and 3 are cleared, then 2 << 2 is added.
    field = static_cast<INT8U>((field & ~(3u << (2 * ch))) | (static_cast<unsigned>(range) << (2 * ch)));
    uOutp(fd, fennix_reg::kRange, field);
  }
  // The code is cut to 12 bits, not refused: 0x1234 goes out as 0x0234. Data registers lie two
  // bytes apart.
  uOutpw(fd, static_cast<INT16U>(fennix_reg::kData0 + 2 * ch), static_cast<INT16U>(code & 0x0FFF));
  return ERR_NONE;
}

INT32S WriteSelectReload(DEVICE_DATA* dev, INT16U ch, INT16U code) {
  const INT32S fd = fd_of(dev);
  // The shift binds before the OR, so the channel is in the low bits and the range from bit 4 up:
  // channel 2 at 4-20 mA gives 0x32. Channel and range must be selected before the reload and the
  // data write.
  uOutpw(fd, hestrel_reg::kSelect, static_cast<INT16U>(ch | SelectRangeCode(dev, ch) << 4));
  uOutpw(fd, hestrel_reg::kReload, 0);
  uOutpw(fd, static_cast<INT16U>(hestrel_reg::kData0 + 2 * ch), code);
  return ERR_NONE;
}

INT32S WriteBytePair(DEVICE_DATA* dev, INT16U ch, INT16U code) {
  const INT32S fd = fd_of(dev);
  // Bit 0 set means the converter cannot take a code yet. Nothing is written and there is no wait,
  // so the caller has to try again.
  if (uInp(fd, sarnel_reg::kStatus) & 0x01) return ERR_DA_NOT_READY;
  // The high byte goes first, to the even offset, and keeps six bits, which makes a 14-bit code:
  // 0x2ABC is sent as 0x2A, then 0xBC.
  uOutp(fd, static_cast<INT16U>(sarnel_reg::kData0 + 2 * ch), static_cast<INT8U>((code >> 8) & 0x3F));
  uOutp(fd, static_cast<INT16U>(sarnel_reg::kData0 + 2 * ch + 1), static_cast<INT8U>(code & 0xFF));
  return ERR_NONE;
}

/* the output operations share their checks: record, handle, board, channel */
template <class Rec>
INT32S CheckOutput(PTR_T handle, const Rec* rec, DEVICE_DATA** dev, const Variant** v) {
  // On success both dev and v are set and rec->chan is a valid index into the per-channel arrays;
  // callers rely on this before they touch any of them.
  if (rec == nullptr) return ERR_INVALID_PARAM;
  *dev = device(handle);
  if (*dev == nullptr) return ERR_INVALID_HANDLE;
  return CheckChannel(*dev, rec->chan, v);
}

// The kind comes from the operation called, not from the channel's stored output_type, and picks
// which pair of stored limits the value is scaled against.
INT32S ScaleAndWrite(DEVICE_DATA* dev, const Variant& v, INT16U ch, OutputKind kind, FP32 value) {
  const bool volt = kind == OutputKind::Voltage;
  const ScaleResult s = ScaleToCode(v, kind, value, volt ? dev->ao_min_vol[ch] : dev->ao_min_cur[ch],
                                    volt ? dev->ao_max_vol[ch] : dev->ao_max_cur[ch]);
  // A value that cannot be scaled leaves the output as it was.
  if (s.rc != ERR_NONE) return s.rc;
  return AOBinaryOutCode(dev, v, ch, s.code);
}

}  // namespace

// The single point where a code reaches the hardware, for raw and scaled output alike. The board's
// row picks the register sequence, and the channel must already have passed CheckChannel.
INT32S AOBinaryOutCode(DEVICE_DATA* dev, const Variant& v, INT16U channel, INT16U code) {
  switch (v.path) {
    case OutputPath::RangeField: return WriteRangeField(dev, v, channel, code);
    case OutputPath::SelectReload: return WriteSelectReload(dev, channel, code);
    case OutputPath::SerialWord: return IvaroWriteWord(dev, channel, ivaro_reg::kSelData, code);
    case OutputPath::BytePair: return WriteBytePair(dev, channel, code);
  }
  return ERR_BOARD_NOT_SUPPORTED;
}

}  // namespace lum::fennix

using namespace lum;
using namespace lum::fennix;

extern "C" {

DLL_EXPORT INT32S DLL_AOConfig(PTR_T handle, PT_AOConfig* lpAOConfig) {
  DEVICE_DATA* dev = nullptr;
  const Variant* v = nullptr;
  // Has to come before the store below, which uses chan as an array index.
  if (INT32S rc = CheckOutput(handle, lpAOConfig, &dev, &v)) return rc;
  /* the channel is a voltage output from here on, whether or not its range is accepted */
  dev->output_type[lpAOConfig->chan] = static_cast<INT8U>(OutputKind::Voltage);
  // The maximum goes before the minimum, and both are FP32, so the compiler would not notice a
  // swap.
  return AORangeSet(handle, 0, lpAOConfig->chan, lpAOConfig->RefSrc, lpAOConfig->MaxValue, lpAOConfig->MinValue);
}

DLL_EXPORT INT32S DLL_AOBinaryOut(PTR_T handle, PT_AOBinaryOut* lpAOBinaryOut) {
  DEVICE_DATA* dev = nullptr;
  const Variant* v = nullptr;
  if (INT32S rc = CheckOutput(handle, lpAOBinaryOut, &dev, &v)) return rc;
  // The code is not checked against a range here; each write path masks it, or not, in its own
  // way.
  return AOBinaryOutCode(dev, *v, lpAOBinaryOut->chan, lpAOBinaryOut->BinData);
}

DLL_EXPORT INT32S DLL_AOVoltageOut(PTR_T handle, PT_AOVoltageOut* lpAOVoltageOut) {
  DEVICE_DATA* dev = nullptr;
  const Variant* v = nullptr;
  if (INT32S rc = CheckOutput(handle, lpAOVoltageOut, &dev, &v)) return rc;
  return ScaleAndWrite(dev, *v, lpAOVoltageOut->chan, OutputKind::Voltage, lpAOVoltageOut->OutputValue);
}

DLL_EXPORT INT32S DLL_AOCurrentOut(PTR_T handle, PT_AOCurrentOut* lpAOCurrentOut) {
  DEVICE_DATA* dev = nullptr;
  const Variant* v = nullptr;
  if (INT32S rc = CheckOutput(handle, lpAOCurrentOut, &dev, &v)) return rc;
  // The value is in milliamperes, like the stored current limits.
  return ScaleAndWrite(dev, *v, lpAOCurrentOut->chan, OutputKind::Current, lpAOCurrentOut->OutputValue);
}

// Does the conversion of the output calls without writing to the board. The kind is the one last
// configured for the channel.
DLL_EXPORT INT32S DLL_AOScale(PTR_T handle, PT_AOScale* lpAOScale) {
  if (lpAOScale == nullptr) return ERR_INVALID_PARAM;
  if (lpAOScale->BinData == nullptr) return ERR_NULL_POINTER;
  DEVICE_DATA* dev = nullptr;
  const Variant* v = nullptr;
  if (INT32S rc = CheckOutput(handle, lpAOScale, &dev, &v)) return rc;
  const INT16U ch = lpAOScale->chan;
  const OutputKind kind = static_cast<OutputKind>(dev->output_type[ch]);
  const bool volt = kind == OutputKind::Voltage;
  const ScaleResult s = ScaleToCode(*v, kind, lpAOScale->OutputValue, volt ? dev->ao_min_vol[ch] : dev->ao_min_cur[ch],
                                    volt ? dev->ao_max_vol[ch] : dev->ao_max_cur[ch]);
  // On failure the caller's BinData is left untouched.
  if (s.rc != ERR_NONE) return s.rc;
  *lpAOScale->BinData = s.code;
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_EnableSyncAO(PTR_T handle, INT16U enable) {
  DEVICE_DATA* dev = device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (enable > 1) return ERR_INVALID_PARAM;
  const Variant* v = FindVariant(dev->device_type);
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  // Offset and access width differ by board, so both come from its row.
  lum_port_write(&lum_profile.port, fd_of(dev), v->sync_enable.offset, v->sync_enable.width, enable);
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_WriteSyncAO(PTR_T handle) {
  DEVICE_DATA* dev = device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const Variant* v = FindVariant(dev->device_type);
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  // The same 0 is written on every board; only the register and width vary.
  lum_port_write(&lum_profile.port, fd_of(dev), v->sync_strobe.offset, v->sync_strobe.width, 0);
  return ERR_NONE;
}

}  // extern "C"

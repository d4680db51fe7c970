// Analog outputs: configuration, codes, volts and the synchronous update of the two-output module.
#include <cmath>

#include "dll_ops.h"
#include "pendrak_counter.h"

namespace lum::pendrak {
namespace {

// Turns volts into 12-bit codes and writes them to the output registers. DLL_AOConfig stores the
// limits in DevCfg.AoSettings, which DLL_AOVoltageOut uses for its range check and scale, so it
// comes first; the code then goes out through DLL_AOBinaryOut. The synchronous calls look the
// variant up by device_type, the other variant checks by dwBoardID. user_ao_range_set fills the
// separate AOSettings table.
inline constexpr INT16U kAoSettings = 16;  // entries of AoSettings

}  // namespace

extern "C" DLL_EXPORT INT32S DLL_AOConfig(PTR_T phandle, PT_AOConfig* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  const Variant* v = FindVariant(d->DevCfg.dwBoardID);
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (p->chan >= v->ao_channels) return ERR_INVALID_CHANNEL;
  // Only the record changes; no register is written until a value is output.
  AOSET& s = d->DevCfg.AoSettings[p->chan];
  s.usAOSource = p->RefSrc;
  s.fAOMaxVol = p->MaxValue;
  s.fAOMinVol = p->MinValue;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_AOBinaryOut(PTR_T phandle, PT_AOBinaryOut* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  const Variant* v = FindVariant(d->DevCfg.dwBoardID);
  // Variant and channel errors carry the device number here: with ulDeviceNum 0 they come back as
  // 4096 plus the code.
  if (v == nullptr) return DeviceCode(d, ERR_BOARD_NOT_SUPPORTED);
  if (p->chan >= v->ao_channels) return DeviceCode(d, ERR_INVALID_CHANNEL);
  // Code 0xABC on channel 1 puts 0xC0 in register 0x06 and 0xAB in 0x07; bits above the twelfth
  // are dropped.
  const INT16U reg = static_cast<INT16U>(REG_DA0_LOW + 2 * p->chan);
  uOutp(Fd(d), reg, static_cast<INT8U>((p->BinData & 0x0Fu) << 4));
  uOutp(Fd(d), static_cast<INT16U>(reg + 1), static_cast<INT8U>((p->BinData >> 4) & 0xFFu));
  return ERR_NONE;
}

// Computes a code without touching the board. The channel is bounded by the settings array rather
// than by the variant's outputs, and the code is cut to 16 bits, not clamped to 4095.
extern "C" DLL_EXPORT INT32S DLL_AOScale(PTR_T phandle, PT_AOScale* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (p->chan >= kAoSettings) return ERR_INVALID_CHANNEL;
  if (p->BinData == nullptr) return ERR_INVALID_PARAM;
  INT32S code = 0;
  if (!AOCode(p->OutputValue, d->DevCfg.AoSettings[p->chan].fAOMaxVol, &code)) return ERR_INVALID_PARAM;
  *p->BinData = static_cast<INT16U>(static_cast<INT32U>(code) & 0xFFFFu);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_AOVoltageOut(PTR_T phandle, PT_AOVoltageOut* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  const Variant* v = FindVariant(d->DevCfg.dwBoardID);
  // Repeats the checks of DLL_AOBinaryOut so that the caller gets plain codes instead of
  // device-numbered ones.
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (p->chan >= v->ao_channels) return ERR_INVALID_CHANNEL;
  const AOSET& s = d->DevCfg.AoSettings[p->chan];
  // NaN is outside every range
  if (!(p->OutputValue >= s.fAOMinVol && p->OutputValue <= s.fAOMaxVol)) return ERR_OUTPUT_OUT_OF_RANGE;
  INT32S code = 0;
  if (!AOCode(p->OutputValue, s.fAOMaxVol, &code)) return ERR_OUTPUT_OUT_OF_RANGE;
  // a negative value of a bipolar range must not wrap to near full scale
  code = code < 0 ? 0 : code > 4095 ? 4095 : code;
  PT_AOBinaryOut out{p->chan, static_cast<INT16U>(code)};
  return DLL_AOBinaryOut(phandle, &out);
}

extern "C" DLL_EXPORT INT32S DLL_EnableSyncAO(PTR_T phandle, INT32U flag) {
  if (flag > 1) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  const Variant* v = FindVariant(d->device_type);
  if (v == nullptr || !v->sync_ao) return ERR_BOARD_NOT_SUPPORTED;
  // Only recorded in the device record; the update itself is triggered by DLL_WriteSyncAO.
  d->sync_flag = static_cast<INT16U>(flag);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_WriteSyncAO(PTR_T phandle) {
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  const Variant* v = FindVariant(d->device_type);
  if (v == nullptr || !v->sync_ao) return ERR_BOARD_NOT_SUPPORTED;
  (void)uInpdw(Fd(d), REG_CONTROL);  // the read is the strobe
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S user_ao_range_set(PTR_T phandle, PT_AOConfig* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (p->chan >= kAoSettings) return ERR_INVALID_CHANNEL;
  if (p->RefSrc > 1 || d->output_type[p->chan] > 1) return ERR_INVALID_PARAM;
  AOSET& s = d->AOSettings[p->chan];
  // Only output type 0 takes new limits, within -10 to 10 inclusive; type 1 keeps its limits and
  // takes just the reference source. A refused range returns before anything is stored.
  if (d->output_type[p->chan] == 0) {
    if (p->MinValue < -10.0f || p->MaxValue > 10.0f) return ERR_VALUE_OUT_OF_RANGE;
    s.fAOMinVol = p->MinValue;
    s.fAOMaxVol = p->MaxValue;
  }
  s.usAOSource = p->RefSrc;
  return ERR_NONE;
}

}  // namespace lum::pendrak

// Polled analog input: configuration, conversions and scaling.
#include <algorithm>

#include "dll_ops.h"

namespace lum::pendrak {
namespace {

// Runs software-triggered conversions in two stages that share the multiplexer, the range register
// and usHighGain. The configuration calls set all three; the read calls then trigger, wait and
// fetch a sample without selecting a channel or range, so configuration must come first. Voltage
// reads go through DLL_AIBinaryIn and scale its word, and the multi-channel reads repeat the
// single read once per list position.
INT16U HighestInput(const DEVICE_DATA* d) { return static_cast<INT16U>(d->usMuxChanCount - 1); }

// the checks of the multi-channel operations: a list that fits the inputs
bool ChannelListOk(const DEVICE_DATA* d, INT16U num, INT16U start) {
  // Length and start are checked separately because the list may wrap: with 16 inputs, start 14
  // and 4 channels gives 14, 15, 0, 1.
  return num != 0 && num - 1 <= HighestInput(d) && start <= HighestInput(d);
}

// configures one channel: multiplexer, range code, settling reads; the multiplexer is written
// before the variant and the range are checked
INT32S ConfigureChannel(DEVICE_DATA* d, INT16U chan, INT16U gain) {
  const INT32S fd = Fd(d);
  // Start and stop nibbles are equal, so the multiplexer stays on one channel: channel 5 writes
  // 0x55.
  uOutp(fd, REG_MUX, static_cast<INT8U>(chan | chan << 4));
  const Variant* v = FindVariant(d->DevCfg.dwBoardID);
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (gain > v->highest_code) return ERR_INVALID_GAIN;
  uOutp(fd, REG_AD_HIGH, static_cast<INT8U>(gain));
  const INT16U n = SettleReads(v, gain);
  for (INT16U i = 1; i < n; ++i) (void)uInpdw(fd, REG_STATUS);
  // Replaces whatever an earlier list left here, so DLL_MAIConfig must store its own settling
  // value after its loop.
  d->usHighGain = kSettleReads;
  uOutp(fd, REG_STATUS, 0);
  return ERR_NONE;
}

// GetOneSample: one conversion of the multiplexer's next channel. The sample is read and stored
// even when the converter never reports ready (70).
INT32S GetOneSample(DEVICE_DATA* d, INT16U* sample) {
  const INT32S fd = Fd(d);
  INT32S rc = ERR_NONE;
  // Writing this register starts a conversion; reading it further down returns the low data byte.
  uOutp(fd, REG_AD_LOW, 0);
  INT32U polls = 0;
  while (uInp(fd, REG_STATUS) & STATUS_BUSY) {
    // Bounds the wait so that a converter stuck at busy cannot hang the caller; the 2048th busy
    // status ends it.
    if (++polls >= kBusyPolls) {
      rc = ERR_TIMEOUT;
      break;
    }
  }
  for (INT32U i = 1; i < d->usHighGain; ++i) (void)uInp(fd, REG_STATUS);
  // High byte 0x12 and low byte 0x34 make the word 0x1234, whose upper 12 bits, 0x123, are the
  // reading used for scaling.
  const INT16U high = uInp(fd, REG_AD_HIGH);
  const INT16U low = uInp(fd, REG_AD_LOW);
  *sample = static_cast<INT16U>(high << 8 | low);
  return rc;
}

}  // namespace

extern "C" DLL_EXPORT INT32S DLL_AIConfig(PTR_T phandle, PT_AIConfig* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (p->DasChan > HighestInput(d)) return ERR_INVALID_CHANNEL;
  return ConfigureChannel(d, p->DasChan, p->DasGain);
}

// Configures the listed channels one after another, then opens the multiplexer to the whole list.
// An error stops at the failing entry: earlier range codes stay written, and the multiplexer is
// left on the failing channel.
extern "C" DLL_EXPORT INT32S DLL_MAIConfig(PTR_T phandle, PT_MAIConfig* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (p->GainArray == nullptr) return ERR_INVALID_PARAM;
  if (!ChannelListOk(d, p->NumChan, p->StartChan)) return ERR_INVALID_CHANNEL;
  const Variant* v = FindVariant(d->DevCfg.dwBoardID);
  const INT16U inputs = static_cast<INT16U>(HighestInput(d) + 1);
  INT16U settle = kSettleReads;  // the slowest range of the list sets the settling for all
  INT16U last = p->StartChan;
  for (INT16U k = 0; k < p->NumChan; ++k) {
    last = WrapChannel(p->StartChan, k, inputs);
    INT32S rc = ConfigureChannel(d, last, p->GainArray[k]);
    if (rc != ERR_NONE) return rc;
    // GainArray is indexed by list position, not by channel number.
    if (v && v->high_gain) settle = std::max(settle, SettleReads(v, p->GainArray[k]));
  }
  d->usHighGain = settle;
  // Has to follow the loop, since each ConfigureChannel narrows the multiplexer to a single
  // channel. Start 14 with 4 of 16 inputs ends on channel 1 and writes 0x1E.
  uOutp(Fd(d), REG_MUX, static_cast<INT8U>(last << 4 | p->StartChan));
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_AIBinaryIn(PTR_T phandle, PT_AIBinaryIn* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (FindVariant(d->DevCfg.dwBoardID) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (p->TrigMode != 0) return ERR_FUNCTION_NOT_SUPPORTED;
  if (p->reading == nullptr) return ERR_INVALID_PARAM;
  // Selects software triggering before GetOneSample issues its trigger write.
  uOutp(Fd(d), REG_TRIGGER, 0);
  return GetOneSample(d, p->reading);  // the whole word, channel bits included
}

// The gain only selects the scaling here and is not written to the board, so it has to match the
// range configured for the channel. It is checked before the conversion, and a failed call leaves
// the voltage unwritten.
extern "C" DLL_EXPORT INT32S DLL_AIVoltageIn(PTR_T phandle, PT_AIVoltageIn* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  const Variant* v = FindVariant(d->DevCfg.dwBoardID);
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (p->gain > v->highest_code) return ERR_INVALID_GAIN;
  if (p->voltage == nullptr) return ERR_INVALID_PARAM;
  FP32 fs = 0;
  INT16U offset = 0;
  // With full scale 10 and offset 2048, the word 0xC000 reads as 3072 and scales to (3072 - 2048)
  // * 10 / 2048 = 5 V.
  if (!GetScaleInfo(d, p->gain, &fs, &offset)) return ERR_INVALID_GAIN;
  INT16U word = 0;
  PT_AIBinaryIn in{p->chan, p->TrigMode, &word};
  INT32S rc = DLL_AIBinaryIn(phandle, &in);
  if (rc != ERR_NONE) return rc;  // no voltage from a conversion that did not finish
  *p->voltage = ScaleSample(word, fs, offset, 4095);
  return ERR_NONE;
}

// Plain arithmetic on the caller's numbers; the handle is ignored, so no open device is needed.
extern "C" DLL_EXPORT INT32S DLL_AIScale(PTR_T, PT_AIScale* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  // a zero denominator as well as MaxCount == offset
  if (p->MaxCount == p->offset || static_cast<INT32S>(p->MaxCount) - p->offset + 1 == 0) return ERR_INVALID_SCALE;
  if (p->voltage == nullptr) return ERR_INVALID_PARAM;
  *p->voltage = ScaleSample(p->reading, p->MaxVolt, p->offset, p->MaxCount);
  return ERR_NONE;
}

// Stops at the first failing conversion. Earlier entries keep their readings, and after a timeout
// the failing entry is filled too, because GetOneSample stores its word regardless.
extern "C" DLL_EXPORT INT32S DLL_MAIBinaryIn(PTR_T phandle, PT_MAIBinaryIn* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (p->ReadingArray == nullptr) return ERR_INVALID_PARAM;
  if (!ChannelListOk(d, p->NumChan, p->StartChan)) return ERR_INVALID_CHANNEL;
  // Refused before the first conversion, and with a different code from the one DLL_AIBinaryIn
  // gives for the same mode.
  if (p->TrigMode != 0) return ERR_INVALID_PARAM;
  const INT16U inputs = static_cast<INT16U>(HighestInput(d) + 1);
  for (INT16U k = 0; k < p->NumChan; ++k) {
    PT_AIBinaryIn in{WrapChannel(p->StartChan, k, inputs), p->TrigMode, &p->ReadingArray[k]};
    INT32S rc = DLL_AIBinaryIn(phandle, &in);
    if (rc != ERR_NONE) return rc;
  }
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_MAIVoltageIn(PTR_T phandle, PT_MAIVoltageIn* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (p->GainArray == nullptr || p->VoltageArray == nullptr) return ERR_INVALID_PARAM;
  if (!ChannelListOk(d, p->NumChan, p->StartChan)) return ERR_INVALID_CHANNEL;
  if (p->TrigMode != 0) return ERR_INVALID_PARAM;
  const INT16U inputs = static_cast<INT16U>(HighestInput(d) + 1);
  for (INT16U k = 0; k < p->NumChan; ++k) {
    // Range code and result both follow list position k, while the channel number wraps past the
    // last input.
    PT_AIVoltageIn in{WrapChannel(p->StartChan, k, inputs), p->GainArray[k], p->TrigMode, &p->VoltageArray[k]};
    INT32S rc = DLL_AIVoltageIn(phandle, &in);
    if (rc != ERR_NONE) return rc;
  }
  return ERR_NONE;
}

}  // namespace lum::pendrak

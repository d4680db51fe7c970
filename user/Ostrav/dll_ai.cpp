/* Analog input: ranges of consecutive inputs, polled readings with the data-ready poll, the
 * 4-20 mA loop handling, volts. */
#include <string.h>

#include "Ostrav.h"

namespace lum::ostrav {

/* 2/5 polls before a conversion that never becomes ready counts as a failed transfer (each poll
 * is a USB round trip, so this is well over the module's longest conversion) */
constexpr INT32U kReadyPolls = 2000;

// Spans wrap past the last input: start 6 with i = 3 is input 1.
static INT16U input_at(INT16U start, INT16U i) { return static_cast<INT16U>((start + i) % kInputs); }

// The sum of start and num is deliberately not limited, since spans wrap. The bound on num matters
// more: the helpers below index arrays of kInputs entries and do not check it again.
static bool bad_span(INT16U start, INT16U num) { return num == 0 || num > kInputs || start >= kInputs; }

// Works in two passes, so one bad gain refuses the whole call with the device record unchanged.
// The caller must have checked start and num.
INT32S ConfigInputs(DEVICE_DATA* dev, INT16U start, INT16U num, const INT16U* gains) {
  INT32U index[kInputs] = {};
  /* every position is checked before anything is recorded or sent */
  for (INT16U i = 0; i < num; ++i) {
    const INT16U in = input_at(start, i);
    if (gains[i] == kSkipGain) continue;
    if (dev->usThermoCouple[in] != 0) {
      // A thermocouple input may use any range of the full list, and what gets recorded is its
      // thermocouple mark, not the range index. Other inputs are held to the user ranges.
      if (GetGainIndex(gains[i]) < 0) return ERR_INVALID_GAIN;
      index[i] = dev->usThermoCouple[in];
    } else {
      const INT32S k = CheckGainIndex(gains[i]);
      if (k < 0) return ERR_INVALID_GAIN;
      index[i] = static_cast<INT32U>(k);
    }
  }
  USB_MAI_SETGAIN_A rec;
  // Entries past num go out as zero.
  memset(&rec, 0, sizeof rec);
  rec.usStartChan = LE2BE_Word(start);
  rec.usNumChan = LE2BE_Word(num);
  for (INT16U i = 0; i < num; ++i) {
    INT16U code = gains[i];
    if (code != kSkipGain) {
      // The two records are indexed differently: this one by position in the call, GainArray by
      // input. With start 6, position 2 writes dwAIGainIndex[2] but GainArray[0].
      dev->dwAIGainIndex[i] = index[i];
      dev->GainArray[input_at(start, i)] = code;
      const INT32S k = GetGainIndex(code);
      // Bit 15 marks the current-loop codes, which are replaced by the list's lParam on the wire.
      // GainArray keeps the original code, because ReadInputs needs it to recognise a 4-20 mA
      // input. k is valid here, as the first pass refused unknown codes.
      if (code & 0x8000) code = static_cast<INT16U>(glGainList[k].lParam); /* the module's current input */
    }
    rec.usGainArray[i] = LE2BE_Word(code);
  }
  const INT32S rc = OstravCommand(dev, usbreq::kMaiSetGain, &rec, sizeof rec, true);
  // A failed transfer keeps its own code; a refused lock or a nonzero module status is reported as
  // a driver error.
  if (rc == ERR_USB_TRANSFER) return rc;
  if (rc != 0) return ERR_DRIVER_IO;
  // The range indexes are sent to the module only while a cold-junction correction is being
  // measured.
  if (dev->usCJCErrorCali == 1 &&
      SetChannelStatus(dev, CHL_STATUS_GAIN_INDEX, start, num, dev->dwAIGainIndex) != 0)
    return ERR_DRIVER_IO;
  return ERR_NONE;
}

/* Under the lock: start the conversions, wait for them, and the status of the start. */
static INT32S convert(DEVICE_DATA* dev, INT16U start, INT16U num, USB_MAI_BINARYIN_RX* rx) {
  // The lock covers the start, the polls and the status read as one conversation. Releasing it in
  // between would let another command slip in, and the final status could then belong to that
  // command.
  SemaHold lock(dev->usb.semid);
  if (!lock.held()) return ERR_DRIVER_IO;
  INT16U tx[3] = {LE2BE_Word(start), LE2BE_Word(num), 0};
  if (USBCtrlOut(&dev->usb, usbreq::kMaiConvert.group, usbreq::kMaiConvert.command, 0,
                 reinterpret_cast<INT8U*>(tx), sizeof tx) != ERR_NONE)
    return ERR_DRIVER_IO;
  bool ready = false;
  for (INT32U poll = 0; poll < kReadyPolls && !ready; ++poll) {
    if (USBCtrlIn(&dev->usb, usbreq::kMaiResult.group, usbreq::kMaiResult.command, 0,
                  reinterpret_cast<INT8U*>(rx), sizeof *rx) != ERR_NONE)
      return ERR_USB_TRANSFER;
    // Only zero or nonzero matters, so the word needs no byte swap; the same holds for the status
    // below.
    ready = rx->ulRetCode != 0; /* the first word: nonzero once the data are ready */
  }
  if (!ready) return ERR_USB_TRANSFER;
  INT32U status = 0;
  if (USBCtrlIn(&dev->usb, usbreq::kStatus.group, usbreq::kStatus.command, 0, reinterpret_cast<INT8U*>(&status),
                sizeof status) != ERR_NONE)
    return ERR_USB_TRANSFER;
  return status != 0 ? ERR_DRIVER_IO : ERR_NONE;
}

// On failure readings is left untouched, because the codes are first collected in rx.
INT32S ReadInputs(DEVICE_DATA* dev, INT16U start, INT16U num, INT16U* readings) {
  USB_MAI_BINARYIN_RX rx;
  memset(&rx, 0, sizeof rx);
  const INT32S rc = convert(dev, start, num, &rx);
  if (rc != ERR_NONE) return rc;
  for (INT16U i = 0; i < num; ++i) {
    const INT16U in = input_at(start, i);
    // Each reading arrives as a big-endian 32-bit word with the code in its low half: bytes 00 00
    // 12 34 give 0x1234.
    INT16U r = static_cast<INT16U>(LE2BE_DWord(rx.ulData[i]) & 0xFFFFu);
    // GainArray can still hold the loop code while the input is read as a thermocouple, so both
    // are tested. last_current is passed by address and carries over from one read to the next.
    if (dev->GainArray[in] == kCurrent4to20 && dev->usThermoCouple[in] == 0)
      r = CurrentLoopCode(r, dev->dwCurrentDisAction[in], &dev->last_current[in]);
    readings[i] = r;
  }
  return ERR_NONE;
}

// The gains are used for scaling only and are not sent to the module. They must match the ranges
// the inputs were configured with, or the volts come out wrong.
INT32S VoltsOfInputs(DEVICE_DATA* dev, INT16U start, INT16U num, const INT16U* gains, FP32* volts) {
  FP32 max[kInputs], off[kInputs];
  for (INT16U i = 0; i < num; ++i)
    if (GetScaleInfo(gains[i], &max[i], &off[i]) != 0) return ERR_INVALID_GAIN; /* tested before the read */
  INT16U readings[kInputs];
  // Every read failure, a failed transfer included, is reported as a driver error here, unlike in
  // the binary reads.
  if (ReadInputs(dev, start, num, readings) != ERR_NONE) return ERR_DRIVER_IO;
  for (INT16U i = 0; i < num; ++i) {
    const INT16U offset = static_cast<INT16U>(static_cast<INT32S>(off[i]));
    // A scale error ends the loop, so volts before this position are already written.
    if (ScaleReading(readings[i], max[i], 0xFFFF, offset, &volts[i]) != ERR_NONE) return ERR_INVALID_SCALE;
  }
  return ERR_NONE;
}

/* ---------------------------------------------------------------- the operations */

extern "C" DLL_EXPORT INT32S DLL_MAIConfig(PTR_T handle, PT_MAIConfig* lpMAIConfig) {
  // The order of the checks decides the answer: a bad span together with a null GainArray reports
  // the channel error.
  if (handle == 0) return ERR_INVALID_HANDLE;
  if (lpMAIConfig == nullptr) return ERR_INVALID_PARAM;
  if (bad_span(lpMAIConfig->StartChan, lpMAIConfig->NumChan)) return ERR_INVALID_CHANNEL;
  if (lpMAIConfig->GainArray == nullptr) return ERR_INVALID_PARAM;
  return ConfigInputs(device_of(handle), lpMAIConfig->StartChan, lpMAIConfig->NumChan, lpMAIConfig->GainArray);
}

// A span of one, with the address of DasGain serving as a one-entry array. The range index lands
// in position 0 whatever the input.
extern "C" DLL_EXPORT INT32S DLL_AIConfig(PTR_T handle, PT_AIConfig* lpAIConfig) {
  if (handle == 0) return ERR_INVALID_HANDLE;
  if (lpAIConfig == nullptr) return ERR_INVALID_PARAM;
  if (lpAIConfig->DasChan >= kInputs) return ERR_INVALID_CHANNEL;
  return ConfigInputs(device_of(handle), lpAIConfig->DasChan, 1, &lpAIConfig->DasGain);
}

extern "C" DLL_EXPORT INT32S DLL_MAIBinaryIn(PTR_T handle, PT_MAIBinaryIn* lpMAIBinaryIn) {
  // In the binary reads a null block or null array reports an invalid handle, where the
  // configuration and voltage calls report an invalid parameter.
  if (handle == 0 || lpMAIBinaryIn == nullptr || lpMAIBinaryIn->ReadingArray == nullptr) return ERR_INVALID_HANDLE;
  if (bad_span(lpMAIBinaryIn->StartChan, lpMAIBinaryIn->NumChan)) return ERR_INVALID_CHANNEL;
  return ReadInputs(device_of(handle), lpMAIBinaryIn->StartChan, lpMAIBinaryIn->NumChan,
                    lpMAIBinaryIn->ReadingArray);
}

extern "C" DLL_EXPORT INT32S DLL_AIBinaryIn(PTR_T handle, PT_AIBinaryIn* lpAIBinaryIn) {
  if (handle == 0 || lpAIBinaryIn == nullptr || lpAIBinaryIn->reading == nullptr) return ERR_INVALID_HANDLE;
  if (lpAIBinaryIn->chan >= kInputs) return ERR_INVALID_CHANNEL;
  return ReadInputs(device_of(handle), lpAIBinaryIn->chan, 1, lpAIBinaryIn->reading);
}

// Pure arithmetic on the caller's values, so the handle is not checked and may be zero.
extern "C" DLL_EXPORT INT32S DLL_AIScale(PTR_T handle, PT_AIScale* lpAIScale) {
  (void)handle;
  if (lpAIScale == nullptr || lpAIScale->voltage == nullptr) return ERR_INVALID_PARAM;
  return ScaleReading(lpAIScale->reading, lpAIScale->MaxVolt, lpAIScale->MaxCount, lpAIScale->offset,
                      lpAIScale->voltage);
}

extern "C" DLL_EXPORT INT32S DLL_MAIVoltageIn(PTR_T handle, PT_MAIVoltageIn* lpMAIVoltageIn) {
  if (handle == 0) return ERR_INVALID_HANDLE;
  if (lpMAIVoltageIn == nullptr) return ERR_INVALID_PARAM;
  if (bad_span(lpMAIVoltageIn->StartChan, lpMAIVoltageIn->NumChan)) return ERR_INVALID_CHANNEL;
  if (lpMAIVoltageIn->GainArray == nullptr || lpMAIVoltageIn->VoltageArray == nullptr) return ERR_INVALID_PARAM;
  return VoltsOfInputs(device_of(handle), lpMAIVoltageIn->StartChan, lpMAIVoltageIn->NumChan,
                       lpMAIVoltageIn->GainArray, lpMAIVoltageIn->VoltageArray);
}

// A single gain and a single result stand in for the arrays, so the checks and error codes of
// VoltsOfInputs apply unchanged.
extern "C" DLL_EXPORT INT32S DLL_AIVoltageIn(PTR_T handle, PT_AIVoltageIn* lpAIVoltageIn) {
  if (handle == 0) return ERR_INVALID_HANDLE;
  if (lpAIVoltageIn == nullptr || lpAIVoltageIn->voltage == nullptr) return ERR_INVALID_PARAM;
  if (lpAIVoltageIn->chan >= kInputs) return ERR_INVALID_CHANNEL;
  return VoltsOfInputs(device_of(handle), lpAIVoltageIn->chan, 1, &lpAIVoltageIn->gain, lpAIVoltageIn->voltage);
}

}  // namespace lum::ostrav

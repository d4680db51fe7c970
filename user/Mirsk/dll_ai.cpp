/* Polled analog input: input ranges, single and block readings, scaling. */
#include <stdio.h>

#include "Mirsk.h"
#include "scope.h"
#include "usbdaq_math.h"

namespace lum::usbdaq {

/* the scaling of a gain code: its full scale and the code of 0 V (codes beyond the table: 8) */
static INT32S GetScaleInfo(INT32U gain, FP32* max_volt, INT16U* gain_offset) {
  // The test has to come before the table is read, because gain is a 32-bit value from the caller
  // and max_volt has 32 entries. Codes 0 to 15 are bipolar and have 0 V at mid_count; codes from
  // 16 up are unipolar and have it at 0.
  if (!GainValid(usb_traits.max_volt, usb_traits.gain_range, gain)) return ERR_INVALID_GAIN;
  *max_volt = usb_traits.max_volt[gain];
  *gain_offset = gain < 16 ? usb_traits.mid_count : 0;
  return ERR_NONE;
}

// Looks up full scale and zero code for the gain, then leaves the arithmetic to AIScale. With an
// invalid gain it returns before volts is touched.
INT32S ScaleReading(INT16U raw, INT32U gain, FP32* volts) {
  FP32 max_volt = 0;
  INT16U offset = 0;
  INT32S rc = GetScaleInfo(gain, &max_volt, &offset);
  if (rc != ERR_NONE) return rc;
  // The mask drops bits that are not part of a reading, so raw may come straight from a caller's
  // buffer.
  return AIScale(static_cast<INT16U>(raw & usb_traits.code_mask), max_volt, usb_traits.full_count, offset, volts);
}

// Tests everything before building the record, so a refused channel or gain sends nothing to the
// module.
static INT32S AIRangeSet(DEVICE_DATA* dev, INT16U channel, INT16U gain_code, INT16U gain_range) {
  if (channel >= 16) return ERR_INVALID_CHANNEL;
  if (!GainValid(usb_traits.max_volt, gain_range, gain_code)) return ERR_INVALID_GAIN;
  if (ServedForm(dev) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  // The record starts zeroed and length decides how much of it is sent: 4 bytes for channel and
  // gain, 6 when the pair mask goes along.
  USB_AI_SETGAIN rec{};
  INT16U length = 4;
  if (dev->form->pairs) {
    // The channel must be replaced before it is copied into the record below, so that a form with
    // pairs is addressed by the pair's base channel.
    channel = PairBase(dev->sd_mask, channel);
    rec.usChanConfig = Swab16(&dev->usb, dev->sd_mask);
    length = 6;
  }
  rec.usChannel = Swab16(&dev->usb, channel);
  rec.usGain = Swab16(&dev->usb, gain_code);
  return UsbCmdStatus(&dev->usb, usbreq::kAiSetGain, &rec, length); /* the gain is the module's to keep */
}

// The order of the tests decides which code a call with several errors gets: a bad gain is
// reported before a bad start or count, and both before an unserved board.
static INT32S MAIRangeSet(DEVICE_DATA* dev, INT16U start, INT16U num, const INT16U* gain_list, INT16U gain_range) {
  if (gain_list == nullptr && usb_traits.null_gains_first) return ERR_NULL_POINTER;
  // A count of 0 still allocates one element, so it is not mistaken for a failed allocation and
  // gets ERR_INVALID_CHANNEL further down.
  WorkArray<INT16U> gains(num ? num : 1);
  if (!gains) return ERR_MEMORY_ALLOC;
  if (gain_list == nullptr) return ERR_BAD_ADDRESS;
  for (INT32U i = 0; i < num; ++i) {
    // The copy is what gets tested and later sent; the caller's list is read once per entry.
    gains[i] = gain_list[i];
    if (!GainValid(usb_traits.max_volt, gain_range, gains[i])) return ERR_INVALID_GAIN;
  }
  // With pairs in the mask fewer than 16 logical channels remain, so num is held against that
  // number. The test must precede the loops below, which index usGainArray up to num - 1.
  if (num == 0 || start > 15 || num > LogicalChannels(dev->sd_mask)) return ERR_INVALID_CHANNEL;
  if (ServedForm(dev) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  const ScanSpan span = ScanBounds(dev->sd_mask, start, num);
  INT32S rc;
  if (dev->form->pairs) {
    USB_MAI_SETGAIN rec{};
    rec.usStartChan = Swab16(&dev->usb, span.start);
    rec.usNumChan = Swab16(&dev->usb, num);
    rec.usChanConfig = Swab16(&dev->usb, dev->sd_mask);
    rec.usStopChan = Swab16(&dev->usb, span.stop);
    for (INT32U i = 0; i < num; ++i) rec.usGainArray[i] = Swab16(&dev->usb, gains[i]);
    // The whole record is sent whatever num is; gain entries past num stay 0 from the
    // initialisation.
    rc = UsbCmdStatus(&dev->usb, usbreq::kMaiSetGain, &rec, sizeof rec);
  } else {
    USB_MAI_SETGAIN_A rec{};
    rec.usStartChan = Swab16(&dev->usb, span.start);
    rec.usNumChan = Swab16(&dev->usb, num);
    for (INT32U i = 0; i < num; ++i) rec.usGainArray[i] = Swab16(&dev->usb, gains[i]);
    rc = UsbCmdStatus(&dev->usb, usbreq::kMaiSetGain, &rec, sizeof rec);
  }
  // The scan range is recorded only after the request succeeded, so a failure leaves the previous
  // one in place. What is stored is the span from ScanBounds, in host byte order, not the caller's
  // start.
  if (rc != ERR_NONE) return rc;
  dev->start_chan = span.start;
  dev->stop_chan = span.stop;
  dev->num_chan = num;
  return ERR_NONE;
}

// Shared by the binary and the voltage operation. The caller's reading is written only when both
// the transfer and the module report success.
static INT32S AIBinaryIn(DEVICE_DATA* dev, INT16U trig_mode, INT16U channel, INT16U* bufptr) {
  if (bufptr == nullptr) return usb_traits.null_reading;
  if (channel >= 16) {
    if (usb_traits.bad_chan_msg) printf(usb_traits.bad_chan_msg, channel);
    return ERR_INVALID_CHANNEL;
  }
  if (trig_mode > 1) return ERR_INVALID_TRIGGER_MODE;
  if (ServedForm(dev) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (dev->form->pairs) channel = PairBase(dev->sd_mask, channel);
  USB_AI_BINARYIN_TX tx{Swab16(&dev->usb, channel), Swab16(&dev->usb, trig_mode)};
  USB_AI_BINARYIN_RX rx{};
  // Sends the conversion request and fetches its answer. A failed transfer ends here; a failure
  // the module itself reports comes in ulRetCode, tested next.
  INT32S rc = UsbCmdAnswer(&dev->usb, usbreq::kAiConvert, &tx, sizeof tx, usbreq::kAiResult, &rx, sizeof rx);
  if (rc != ERR_NONE) return rc;
  const INT32U ret = Swab32(&dev->usb, rx.ulRetCode);
  if (ret != 0) return static_cast<INT32S>(ret); /* the firmware's own code */
  *bufptr = static_cast<INT16U>(Swab32(&dev->usb, rx.ulData) & usb_traits.code_mask);
  return ERR_NONE;
}

static INT32S MAIBinaryIn(DEVICE_DATA* dev, INT16U start, INT16U num, INT16U trig_mode, INT16U* bufptr) {
  if (bufptr == nullptr) return ERR_INVALID_PARAM;
  if (num == 0 || start > 15 || num > LogicalChannels(dev->sd_mask)) return ERR_INVALID_CHANNEL;
  if (trig_mode > 1) return ERR_INVALID_TRIGGER_MODE;
  if (ServedForm(dev) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  const ScanSpan span = ScanBounds(dev->sd_mask, start, num);
  USB_MAI_BINARYIN_TX tx{Swab16(&dev->usb, span.start), Swab16(&dev->usb, num), Swab16(&dev->usb, trig_mode),
                         Swab16(&dev->usb, span.stop)};
  // The record is always filled with four 16-bit fields. Sending 6 bytes instead of 8 leaves out
  // the last, the stop channel, for forms without pairs.
  const INT16U length = dev->form->pairs ? 8 : 6;
  USB_MAI_BINARYIN_RX rx{};
  INT32S rc = UsbCmdAnswer(&dev->usb, usbreq::kMaiConvert, &tx, length, usbreq::kMaiResult, &rx, sizeof rx);
  if (rc != ERR_NONE) return rc;
  // Only the low 16 bits count as the result here, whereas the single reading uses all 32:
  // 0x00010007 gives 7.
  const INT32U ret = Swab32(&dev->usb, rx.ulRetCode) & 0xFFFFu;
  if (ret != 0) return static_cast<INT32S>(ret);
  // Each reading arrives as a 32-bit word in wire order and is masked after the swap. With a
  // code_mask of 0x0FFF, a swapped word of 0x0001F800 is stored as 0x0800.
  for (INT32U i = 0; i < num; ++i)
    bufptr[i] = static_cast<INT16U>(Swab32(&dev->usb, rx.ulData[i]) & usb_traits.code_mask);
  return ERR_NONE;
}

/* ---------------------------------------------------------------- exported operations */

extern "C" DLL_EXPORT INT32S DLL_AIConfig(PTR_T phandle, PT_AIConfig* lpAIConfig) {
  if (lpAIConfig == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  // Tested here ahead of AIRangeSet, so an unserved board answers ERR_BOARD_NOT_SUPPORTED even
  // when the channel or gain is wrong too.
  if (ServedForm(dev) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  return AIRangeSet(dev, lpAIConfig->DasChan, lpAIConfig->DasGain, usb_traits.gain_range);
}

extern "C" DLL_EXPORT INT32S DLL_MAIConfig(PTR_T phandle, PT_MAIConfig* lpMAIConfig) {
  if (lpMAIConfig == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (ServedForm(dev) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  return MAIRangeSet(dev, lpMAIConfig->StartChan, lpMAIConfig->NumChan, lpMAIConfig->GainArray,
                     usb_traits.gain_range);
}

extern "C" DLL_EXPORT INT32S DLL_AIBinaryIn(PTR_T phandle, PT_AIBinaryIn* lpAIBinaryIn) {
  if (lpAIBinaryIn == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  // The served test is left to AIBinaryIn, where it follows the pointer, channel and trigger
  // tests.
  return AIBinaryIn(dev, lpAIBinaryIn->TrigMode, lpAIBinaryIn->chan, lpAIBinaryIn->reading);
}

extern "C" DLL_EXPORT INT32S DLL_MAIBinaryIn(PTR_T phandle, PT_MAIBinaryIn* lpMAIBinaryIn) {
  if (lpMAIBinaryIn == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  return MAIBinaryIn(dev, lpMAIBinaryIn->StartChan, lpMAIBinaryIn->NumChan, lpMAIBinaryIn->TrigMode,
                     lpMAIBinaryIn->ReadingArray);
}

extern "C" DLL_EXPORT INT32S DLL_AIVoltageIn(PTR_T phandle, PT_AIVoltageIn* lpAIVoltageIn) {
  if (lpAIVoltageIn == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  // Gain and result pointer are tested first, so a call that could not deliver volts starts no
  // conversion.
  if (!GainValid(usb_traits.max_volt, usb_traits.gain_range, lpAIVoltageIn->gain)) return ERR_INVALID_GAIN;
  if (lpAIVoltageIn->voltage == nullptr) return ERR_NULL_POINTER;
  INT16U raw = 0;
  INT32S rc = AIBinaryIn(dev, lpAIVoltageIn->TrigMode, lpAIVoltageIn->chan, &raw);
  if (rc != ERR_NONE) return rc;
  // The gain is used for scaling only and is not sent to the module, so it must equal the one set
  // through DLL_AIConfig for the volts to be right.
  return ScaleReading(raw, lpAIVoltageIn->gain, lpAIVoltageIn->voltage);
}

extern "C" DLL_EXPORT INT32S DLL_MAIVoltageIn(PTR_T phandle, PT_MAIVoltageIn* lpMAIVoltageIn) {
  if (lpMAIVoltageIn == nullptr || lpMAIVoltageIn->GainArray == nullptr || lpMAIVoltageIn->VoltageArray == nullptr)
    return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const INT16U num = lpMAIVoltageIn->NumChan;
  WorkArray<INT16U> gains(num ? num : 1);
  if (!gains) return ERR_MEMORY_ALLOC;
  // All gains are checked before the scan runs, so one bad code anywhere in the list prevents the
  // conversion.
  for (INT32U i = 0; i < num; ++i) {
    gains[i] = lpMAIVoltageIn->GainArray[i];
    if (!GainValid(usb_traits.max_volt, usb_traits.gain_range, gains[i])) return ERR_INVALID_GAIN;
  }
  WorkArray<INT16U> readings(num ? num : 1);
  if (!readings) return ERR_MEMORY_ALLOC;
  // A count of 0 passes the allocations above and is refused here with ERR_INVALID_CHANNEL.
  INT32S rc = MAIBinaryIn(dev, lpMAIVoltageIn->StartChan, num, lpMAIVoltageIn->TrigMode, readings.get());
  if (rc != ERR_NONE) return rc;
  for (INT32U i = 0; i < num; ++i) {
    // Volts go directly into the caller's array, so a failure partway leaves the earlier entries
    // written.
    rc = ScaleReading(readings[i], gains[i], &lpMAIVoltageIn->VoltageArray[i]);
    if (rc != ERR_NONE) return rc;
  }
  return ERR_NONE;
}

// Pure arithmetic on the record: full scale, count and offset come from the caller, not from the
// gain table, and the handle is ignored.
extern "C" DLL_EXPORT INT32S DLL_AIScale(PTR_T phandle, PT_AIScale* lpAIScale) {
  (void)phandle;
  if (lpAIScale == nullptr) return ERR_INVALID_PARAM;
  if (lpAIScale->voltage == nullptr) return ERR_NULL_POINTER;
  return AIScale(static_cast<INT16U>(lpAIScale->reading & usb_traits.code_mask), lpAIScale->MaxVolt,
                 lpAIScale->MaxCount, lpAIScale->offset, lpAIScale->voltage);
}

}  // namespace lum::usbdaq

/* Counters: counter 0 counts events or measures a frequency, counter 1 puts out pulses. */
#include "Mirsk.h"
#include "usbdaq_math.h"

namespace lum::usbdaq {

// Checks each counter request, packs it into a wire record and runs one USB exchange on the device
// found from the handle. Starts and the reset return the module's status, while the two reads send
// an ask and turn the answer's words into the caller's results. Event and frequency calls accept
// counter 0 only and the pulse call counter 1 only. Request fields go through Swab16 for the
// module's byte order, except in the pulse record.
constexpr INT16U kFreqGate = 15000; /* the firmware's measurement constant */

extern "C" DLL_EXPORT INT32S DLL_CounterEventStart(PTR_T phandle, PT_CounterEventStart* lpCounterEventStart) {
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr || lpCounterEventStart == nullptr) return ERR_INVALID_PARAM;
  if (lpCounterEventStart->counter != 0) return ERR_INVALID_CHANNEL;
  USB_CNT_EVENTSTART rec{Swab16(&dev->usb, 0)};
  return UsbCmdStatus(&dev->usb, usbreq::kCntEventStart, &rec, sizeof rec);
}

extern "C" DLL_EXPORT INT32S DLL_CounterEventRead(PTR_T phandle, PT_CounterEventRead* lpCounterEventRead) {
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr || lpCounterEventRead == nullptr) return ERR_INVALID_PARAM;
  if (lpCounterEventRead->counter != 0) return ERR_INVALID_CHANNEL;
  // Both result pointers are checked before the request goes out, so a refused call causes no USB
  // traffic and writes neither value.
  if (lpCounterEventRead->count == nullptr || lpCounterEventRead->overflow == nullptr) return ERR_NULL_POINTER;
  USB_CNT_EVENTREAD_TX tx{Swab16(&dev->usb, 0)};
  USB_CNT_EVENTREAD_RX rx{};
  INT32S rc =
      UsbCmdAnswer(&dev->usb, usbreq::kCntEventAsk, &tx, sizeof tx, usbreq::kCntEventAnswer, &rx, sizeof rx);
  if (rc != ERR_NONE) return rc;
  *lpCounterEventRead->count = Swab32(&dev->usb, rx.ulCount);
  *lpCounterEventRead->overflow = Swab16(&dev->usb, rx.usOverflow);
  // The count and overflow are already stored when the module reports a failure, so the return
  // code decides whether they count. The code needs no swap because it is only compared with zero.
  return rx.ulRetCode != 0 ? ERR_EVENT_COUNT_FAILED : ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterFreqStart(PTR_T phandle, PT_CounterFreqStart* lpCounterFreqStart) {
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr || lpCounterFreqStart == nullptr) return ERR_INVALID_PARAM;
  if (lpCounterFreqStart->counter != 0) return ERR_INVALID_CHANNEL;
  USB_CNT_FREQSTART rec{};
  rec.usCounter = Swab16(&dev->usb, 0);
  // Swapping 16 bits keeps the value in the slot's low half: 15000 is 0x3A98 and becomes 0x983A
  // when the orders differ. Swab32 would move it to the other half, as 0x983A0000.
  rec.Context[0] = Swab16(&dev->usb, kFreqGate); /* a 16-bit field in a 32-bit slot */
  return UsbCmdStatus(&dev->usb, usbreq::kCntFreqStart, &rec, sizeof rec);
}

extern "C" DLL_EXPORT INT32S DLL_CounterFreqRead(PTR_T phandle, PT_CounterFreqRead* lpCounterFreqRead) {
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr || lpCounterFreqRead == nullptr) return ERR_INVALID_PARAM;
  if (lpCounterFreqRead->counter != 0) return ERR_INVALID_CHANNEL;
  if (lpCounterFreqRead->freq == nullptr) return ERR_NULL_POINTER;
  USB_CNT_FREQ_READ_Tx tx{Swab16(&dev->usb, 0)};
  USB_CNT_FREQ_READ_Rx rx{};
  INT32S rc = UsbCmdAnswer(&dev->usb, usbreq::kCntFreqAsk, &tx, sizeof tx, usbreq::kCntFreqAnswer, &rx, sizeof rx);
  if (rc != ERR_NONE) return rc;
  /* the measurement words are the firmware's as they arrive */
  const INT32U c0 = rx.Context[0], c1 = rx.Context[1], c2 = rx.Context[2];
  *lpCounterFreqRead->freq = FreqFromWords(dev->base_clk, c0, c1, c2);
  // A zero first word ends the call with ERR_NONE whatever RetCode holds; the frequency has
  // already been written by then.
  if (c0 == 0) return ERR_NONE;
  return rx.RetCode != 0 ? ERR_DRIVER_IO : ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_CounterPulseStart(PTR_T phandle, PT_CounterPulseStart* lpCounterPulseStart) {
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr || lpCounterPulseStart == nullptr) return ERR_INVALID_PARAM;
  if (lpCounterPulseStart->counter != 1) return ERR_INVALID_CHANNEL;
  PulseCounts counts{};
  // The counts are worked out before any request is built, so a period that PulseDivisors refuses
  // never reaches the module.
  INT32S rc = PulseDivisors(dev->base_clk, lpCounterPulseStart->period, usb_traits.pulse_needs_cycle, &counts);
  if (rc != ERR_NONE) return rc;
  /* the pulse counts travel in the host's order whatever the form */
  USB_CNT_PULSESTART rec{};
  rec.usCounter = 1;
  rec.Context[0] = counts.prescale;
  rec.Context[1] = counts.half;
  rec.Context[2] = counts.cycle;
  return UsbCmdStatus(&dev->usb, usbreq::kCntPulseStart, &rec, sizeof rec);
}

extern "C" DLL_EXPORT INT32S DLL_CounterReset(PTR_T phandle, INT32U counter) {
  DEVICE_DATA* dev = device_of(phandle);
  // The number is tested at its full 32 bits before the 16-bit swap, so 65536 is refused instead
  // of being cut to 0.
  if (dev == nullptr || counter > 1) return ERR_INVALID_PARAM;
  USB_CNT_RESET rec{Swab16(&dev->usb, counter)};
  return UsbCmdStatus(&dev->usb, usbreq::kCntReset, &rec, sizeof rec);
}

}  // namespace lum::usbdaq

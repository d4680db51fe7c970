/*
 * The waveform stream: the board's DMA engine takes tagged samples from the caller's buffer and
 * routes each to the channel in its tag, paced by counters 1 and 2 (or a fixed clock). A start
 * validates everything, prepares the control word and the buffer, and only when the kernel has
 * accepted the stream records it in the device record: a refused start leaves a running
 * stream's buffer, length and control word as they were.
 */
#include <cerrno>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include "fai_request.h"
#include "gorvath_ops.h"
#include "wave_math.h"

namespace lum::gorvath {

namespace {

constexpr INT32U kEvtLowConsumed = 0x2007u;  /* first half output: refill it */
constexpr INT32U kEvtHighConsumed = 0x2006u; /* second half output */

INT32S StartChecks(const GorvathVariant& v, const PT_FAODmaExStart& s) {
  if (s.StartChan > 3) return ERR_INVALID_CHANNEL;
  if (s.NumChans == 0 || s.NumChans > v.channels) return ERR_INVALID_PARAM;
  if (s.buffer == nullptr) return ERR_NULL_POINTER;
  if (s.SampleRate == 0 || s.SampleRate > v.max_rate) return ERR_INVALID_SAMPLE_RATE;
  if (s.SampleRate > v.pacer_limit && s.PacerSource == 0 && s.SampleRate != v.fixed_clocks[0] &&
      s.SampleRate != v.fixed_clocks[1])
    return ERR_INVALID_SAMPLE_RATE;
  /* count * 2 bytes must stay below 32 MB; compared on the count so that nothing wraps */
  if (s.count == 0 || s.count % s.NumChans != 0 || (s.count & 1u) || s.count > v.max_count)
    return ERR_INVALID_TRANSFER_RANGE;
  if (s.PacerSource > 1 || s.CyclicMode > 1) return ERR_INVALID_PARAM;
  return ERR_NONE;
}

/* The control word of a start from the word read before: every channel's range, reference and
 * full-scale bits from its settings, the stream bits exactly the start's channels. Returns the
 * channel mask. */
INT16U SetReferenceControl(const DEVICE_DATA* dev, const GorvathVariant& v, const PT_FAODmaExStart& s, INT16U before,
                           INT16U* ctrl) {
  const INT16U mask = ChannelMask(s.StartChan, s.NumChans);
  INT16U c = before;
  for (unsigned n = 0; n < v.channels; ++n) c = ChannelBits(dev, n, c);
  *ctrl = INT16U((c & ~kCtlStreamMask) | (mask << 8));
  return mask;
}

/* the caller's buffer tagged in place: groups of one sample per enabled channel, ascending */
VOID SetBufferChan(INT16U* buf, INT32U count, INT16U mask) { TagSamples(buf, buf, count, mask, 0); }

INT32S StartError(int err) {
  if (err == EFAULT) return ERR_BAD_ADDRESS;
  if (err == EBUSY) return ERR_ACQUISITION_BUSY;
  return ERR_DRIVER_IO;
}

INT32S KnownBoard(const DEVICE_DATA* dev, const GorvathVariant** v) {
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  *v = FindVariant(dev->device_type);
  return *v ? ERR_NONE : ERR_BOARD_NOT_SUPPORTED;
}

}  // namespace

extern "C" DLL_EXPORT INT32S DLL_FAODmaExStart(PTR_T phandle, PT_FAODmaExStart* lpFAODmaExStart) {
  if (lpFAODmaExStart == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Dev(phandle);
  const GorvathVariant* v = nullptr;
  INT32S rc = KnownBoard(dev, &v);
  if (rc != ERR_NONE) return rc;
  const PT_FAODmaExStart s = *lpFAODmaExStart;
  rc = StartChecks(*v, s);
  if (rc != ERR_NONE) return rc;

  INT16U before = 0;
  if (!ReadWord(dev, kRegControl, &before)) return ERR_DRIVER_IO;
  INT16U ctrl = 0;
  const INT16U mask = SetReferenceControl(dev, *v, s, before, &ctrl);

  INT16U divisor1 = 0, divisor2 = 0;
  GetPacerRate(v->pacer_mhz, s.SampleRate, &divisor1, &divisor2);

  INT16U* buf = reinterpret_cast<INT16U*>(s.buffer);
  SetBufferChan(buf, s.count, mask);
  const size_t bytes = size_t(s.count) * 2u;
  (VOID)mlock(buf, bytes); /* the kernel pins the pages itself; the lock only keeps them resident */

  uOutpw(Fd(dev), kRegControl, ctrl);
  lum_dma_user u = DmaRecord({buf, s.count, s.PacerSource, s.CyclicMode, 0, s.SampleRate, 0, divisor1, divisor2});
  if (ioctl(Fd(dev), LUM_IOC_FAO_START, &u) < 0) {
    const int err = errno;
    uOutpw(Fd(dev), kRegControl, before); /* a running stream keeps its routing */
    if (buf != dev->user_buf) (VOID)munlock(buf, bytes);
    return StartError(err);
  }
  dev->enabled_chan = mask;
  dev->conv_num = s.count;
  dev->user_buf = buf;
  dev->sample_rate = s.SampleRate;
  dev->divisor1 = divisor1;
  dev->divisor2 = divisor2;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_FAOScale(PTR_T phandle, PT_FAOScale* lpFAOScale) {
  if (lpFAOScale == nullptr || lpFAOScale->VoltArray == nullptr || lpFAOScale->BinArray == nullptr)
    return ERR_INVALID_PARAM;
  if (lpFAOScale->count == 0) return ERR_INVALID_TRANSFER_RANGE;
  if (lpFAOScale->chan > 3) return ERR_INVALID_CHANNEL;
  const DEVICE_DATA* dev = Dev(phandle);
  const GorvathVariant* v = nullptr;
  INT32S rc = KnownBoard(dev, &v);
  if (rc != ERR_NONE) return rc;
  const INT16U chan = lpFAOScale->chan;
  const INT16U kind = dev->output_type[chan];
  const FP32* volts = lpFAOScale->VoltArray;
  /* every value is checked, last to first, before any code is stored: on an error the caller's
   * codes stay as they were */
  for (INT32U k = lpFAOScale->count; k-- > 0;) {
    INT16U code = 0;
    rc = AOScale(phandle, chan, volts[k], kind, &code);
    if (rc != ERR_NONE) return rc;
  }
  for (INT32U k = lpFAOScale->count; k-- > 0;) {
    INT16U code = 0;
    (VOID)AOScale(phandle, chan, volts[k], kind, &code);
    lpFAOScale->BinArray[k] = INT16U(code & kCodeMask);
  }
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_FAOLoad(PTR_T phandle, PT_FAOLoad* lpFAOLoad) {
  if (lpFAOLoad == nullptr || lpFAOLoad->DataBuffer == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Dev(phandle);
  const GorvathVariant* v = nullptr;
  INT32S rc = KnownBoard(dev, &v);
  if (rc != ERR_NONE) return rc;
  if (dev->user_buf == nullptr) return ERR_INVALID_TRANSFER_RANGE; /* no stream: never started, or stopped */
  const INT32U half = dev->conv_num / 2;
  if (lpFAOLoad->start != 0 && lpFAOLoad->start != half) return ERR_INVALID_PARAM;
  if (lpFAOLoad->count == 0 || lpFAOLoad->count != half) return ERR_INVALID_TRANSFER_RANGE;
  TagSamples(lpFAOLoad->DataBuffer, dev->user_buf + lpFAOLoad->start, lpFAOLoad->count, dev->enabled_chan,
             lpFAOLoad->start);
  INT32U flag = lpFAOLoad->start == 0 ? kEvtLowConsumed : kEvtHighConsumed; /* the kernel reads 16 bits */
  if (ioctl(Fd(dev), LUM_IOC_CLEAR_FLAG, &flag) < 0) return ERR_DRIVER_IO;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_FAOCheck(PTR_T phandle, PT_FAOCheck* lpFAOCheck) {
  if (lpFAOCheck == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Dev(phandle);
  const GorvathVariant* v = nullptr;
  INT32S rc = KnownBoard(dev, &v);
  if (rc != ERR_NONE) return rc;
  if (ioctl(Fd(dev), LUM_IOC_FAO_CHECK, lpFAOCheck) < 0) return ERR_BAD_ADDRESS;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_FAOTerminate(PTR_T phandle) {
  DEVICE_DATA* dev = Dev(phandle);
  const GorvathVariant* v = nullptr;
  INT32S rc = KnownBoard(dev, &v);
  if (rc != ERR_NONE) return rc;
  int r = ioctl(Fd(dev), LUM_IOC_FAO_STOP, nullptr);
  if (r < 0) return INT32S(r);
  if (dev->user_buf != nullptr) (VOID)munlock(dev->user_buf, size_t(dev->conv_num) * 2u);
  /* the buffer is the caller's again: later loads find no stream */
  dev->user_buf = nullptr;
  dev->conv_num = 0;
  dev->enabled_chan = 0;
  return ERR_NONE;
}

}  // namespace lum::gorvath

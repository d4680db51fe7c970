/*
 * Interrupt acquisition: one start routine for a single channel and a scan, the transfer out of
 * the caller's buffer (the kernel brings the samples in on request 0x610B), status and stop.
 *
 * The caller's buffer is locked from a start the kernel accepted until the acquisition is
 * terminated (or the device closed); a refused start gives it back at once. The board is
 * programmed only after the kernel has accepted the start, and the acquisition is recorded
 * only then, so a refused start leaves the previous one's buffer and window in place.
 */
#include <errno.h>
#include <string.h>
#include <sys/ioctl.h>

#include "UEskran.h"
#include "fai_request.h"

namespace lum::eskran {
namespace {

enum class FaiMode { Single, Scan };

INT32S CheckGainCode(const DEVICE_DATA* dev, INT16U num_chan, const INT16U* gain_array) {
  if (gain_array == nullptr) return ERR_INVALID_PARAM;
  for (INT16U i = 0; i < num_chan; ++i)
    if (gain_array[i] > dev->max_ai_gain_code) return ERR_INVALID_GAIN;
  return ERR_NONE;
}

/* the board after an accepted start: pacer parked, ranges per scan position, the scan, the FIFO
 * interrupt, the trigger source, then the pacer */
VOID ProgramBoard(const DEVICE_DATA* dev, INT16U trig_src, INT16U intr_count) {
  PacerSetup(dev, 0);
  uOutp(dev, REG_CLOCK, 1);
  uOutp(dev, REG_CONTROL, 0);
  uOutp(dev, REG_STATUS, 0);
  uOutp(dev, REG_FIFO_INT, 0);
  uOutp(dev, REG_ACQ_PREP, 0);
  INT16U ch = dev->start_chan;
  for (INT16U i = 0; i < dev->num_chan; ++i) {
    uOutp(dev, REG_MUX, static_cast<INT8U>((ch << 4) | ch));
    uOutp(dev, REG_AD_HIGH, static_cast<INT8U>(dev->gain_array[i]));
    ch = static_cast<INT16U>((ch + 1u) % dev->max_ai_chan_num);
  }
  uOutp(dev, REG_MUX, static_cast<INT8U>((dev->stop_chan << 4) | dev->start_chan));
  if (intr_count == dev->half_fifo_size) {
    uOutp(dev, REG_FIFO_RESET, 0);
    uOutp(dev, REG_FIFO_INT, 1);
  }
  INT8U control = trig_src == 1 ? CTRL_EXTERNAL : CTRL_PACER;
  if (intr_count == 1) control |= CTRL_INT_EACH;
  uOutp(dev, REG_CONTROL, control);
  if (trig_src == 0) PacerSetup(dev, 1);
}

INT32S FAICommonStart(DEVICE_DATA* dev, INT16U trig_src, INT32U sample_rate, INT16U num_chan, INT16U start_chan,
                      INT16U* gain_array, INT16U* ubuf, INT32U count, INT16U cyclic, INT16U intr_count,
                      FaiMode fai_mode) {
  (VOID) fai_mode; /* both starts use request 0x6107 */
  if (ubuf == nullptr) return ERR_NULL_POINTER;
  if (num_chan == 0 || num_chan > dev->max_ai_chan_num || start_chan >= dev->max_ai_chan_num)
    return ERR_INVALID_CHANNEL;
  if (trig_src > 1) return ERR_INVALID_TRIGGER_MODE;
  const INT16U stop_chan = static_cast<INT16U>((start_chan + num_chan - 1u) % dev->max_ai_chan_num);
  if (intr_count != 1 && intr_count != dev->half_fifo_size) return ERR_INVALID_INTR_COUNT;
  /* the byte size of the buffer must fit the request's 32 bits */
  if (count == 0 || count % intr_count != 0 || count < 2u * intr_count || count > 0x7FFFFFFFu)
    return ERR_INVALID_TRANSFER_RANGE;
  /* the pacer needs a rate; an external trigger does not use one */
  if (sample_rate > MAX_AI_RATE || (trig_src == 0 && sample_rate == 0)) return ERR_INVALID_SAMPLE_RATE;
  INT32S rc = CheckGainCode(dev, num_chan, gain_array);
  if (rc != ERR_NONE) return rc;

  INT16U divisor1 = 0, divisor2 = 0;
  GetPacerRate(static_cast<INT16U>(dev->timer_clock / 1000000u), sample_rate, &divisor1, &divisor2);

  lum_int_user req;
  memset(&req, 0, sizeof req);
  req.trig_src = trig_src;
  req.divisor1 = divisor1;
  req.divisor2 = divisor2;
  req.numchan = num_chan;
  req.startchan = start_chan;
  req.gainlist = gain_array;
  req.cyclic = cyclic;
  req.intrcount = intr_count;
  req.samplerate = sample_rate;
  req.bufsize = count * 2u; /* bytes */
  req.userptr = ubuf;

  /* the flag of this attempt: a refusal must not touch the running acquisition's */
  INT32U locked = 0;
  if (LockedRequest(static_cast<INT32S>(dev->fd), LUM_IOC_INT_SCAN_START, &req, ubuf, count, &locked) != 0)
    return errno == EBUSY ? ERR_ACQUISITION_BUSY : ERR_INVALID_PARAM;

  dev->ubuffer = ubuf;
  dev->convert_num = count;
  dev->buffer_locked = locked;
  dev->start_chan = start_chan;
  dev->stop_chan = stop_chan;
  dev->num_chan = num_chan;
  for (INT16U i = 0; i < num_chan; ++i) dev->gain_array[i] = gain_array[i];
  dev->divisor1 = divisor1;
  dev->divisor2 = divisor2;
  ProgramBoard(dev, trig_src, intr_count);
  dev->ai_start_status = 1;
  return ERR_NONE;
}

/* the transfer window lies inside the acquired samples */
bool WindowOk(const DEVICE_DATA* dev, INT32U start, INT32U count) {
  return count != 0 && count <= dev->convert_num && start <= dev->convert_num &&
         static_cast<uint64_t>(start) + count <= dev->convert_num;
}

INT32S TransferVolts(const DEVICE_DATA* dev, INT32U start, INT32U count, FP32* out) {
  for (INT32U i = 0; i < count; ++i) {
    const INT16U word = dev->ubuffer[start + i];
    const INT16U pos = ScanPosition(word & 0xFu, dev->start_chan, dev->max_ai_chan_num);
    FP32 max_volt = 0.0f, zero = 0.0f;
    INT32S rc = GetChannelScaleInfo(dev, dev->gain_array[pos], &max_volt, &zero);
    if (rc == ERR_NONE) rc = AIChannelScale(static_cast<INT16U>(word >> 4), max_volt, AI_FULL_COUNT,
                                            static_cast<INT16U>(zero), &out[i]);
    if (rc != ERR_NONE) return rc;
  }
  return ERR_NONE;
}

}  // namespace

VOID PacerSetup(const DEVICE_DATA* dev, INT8U setup) {
  LoadPacer(static_cast<INT32S>(dev->fd), setup, dev->divisor1, dev->divisor2);
}

extern "C" DLL_EXPORT INT32S DLL_FAIIntStart(PTR_T handle, PT_FAIIntStart* lpFAIIntStart) {
  if (lpFAIIntStart == nullptr || lpFAIIntStart->SampleRate > MAX_AI_RATE) return ERR_INVALID_PARAM;
  if (lpFAIIntStart->buffer == nullptr) return ERR_NULL_POINTER;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const PT_FAIIntStart& r = *lpFAIIntStart;
  INT16U gain = r.gain; /* a one-entry gain list */
  return FAICommonStart(dev, r.TrigSrc, r.SampleRate, 1, r.chan, &gain, r.buffer, r.count, r.cyclic, r.IntrCount,
                        FaiMode::Single);
}

extern "C" DLL_EXPORT INT32S DLL_FAIIntScanStart(PTR_T handle, PT_FAIIntScanStart* lpFAIIntScanStart) {
  if (lpFAIIntScanStart == nullptr) return ERR_NULL_POINTER;
  if (lpFAIIntScanStart->GainList == nullptr) return ERR_INVALID_PARAM;
  if (lpFAIIntScanStart->buffer == nullptr) return ERR_NULL_POINTER;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const PT_FAIIntScanStart& r = *lpFAIIntScanStart;
  return FAICommonStart(dev, r.TrigSrc, r.SampleRate, r.NumChans, r.StartChan, r.GainList, r.buffer, r.count,
                        r.cyclic, r.IntrCount, FaiMode::Scan);
}

extern "C" DLL_EXPORT INT32S DLL_FAITransfer(PTR_T handle, PT_FAITransfer* lpFAITransfer) {
  if (lpFAITransfer == nullptr) return ERR_INVALID_PARAM;
  if (lpFAITransfer->DataBuffer == nullptr) return ERR_NULL_POINTER;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const INT32U start = lpFAITransfer->start, count = lpFAITransfer->count;
  if (!WindowOk(dev, start, count)) return ERR_INVALID_TRANSFER_RANGE;

  const int rc = ioctl(static_cast<int>(dev->fd), LUM_IOC_FAI_TRANSFER, lpFAITransfer);
  const INT16U type = lpFAITransfer->DataType;
  if (type > 1) return ERR_INVALID_PARAM;
  if (rc < 0) return ERR_INVALID_PARAM; /* the buffer does not hold the window */
  if (type == 0) {
    INT16U* out = static_cast<INT16U*>(lpFAITransfer->DataBuffer);
    for (INT32U i = 0; i < count; ++i) out[i] = static_cast<INT16U>(dev->ubuffer[start + i] >> 4);
  } else {
    INT32S scaled = TransferVolts(dev, start, count, static_cast<FP32*>(lpFAITransfer->DataBuffer));
    if (scaled != ERR_NONE) return scaled;
  }
  return rc;
}

extern "C" DLL_EXPORT INT32S DLL_FAICheck(PTR_T handle, PT_FAICheck* lpFAICheck) {
  if (lpFAICheck == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const int rc = ioctl(static_cast<int>(dev->fd), LUM_IOC_FAI_CHECK, lpFAICheck);
  return rc < 0 ? ERR_INVALID_PARAM : rc;
}

extern "C" DLL_EXPORT INT32S DLL_FAITerminate(PTR_T handle) {
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (!dev->ai_start_status) return ERR_NONE;
  const int rc = ioctl(static_cast<int>(dev->fd), LUM_IOC_FAI_STOP, 0);
  dev->ai_start_status = 0;
  UnlockOnce(dev->ubuffer, dev->convert_num, &dev->buffer_locked);
  return rc < 0 ? ERR_INVALID_PARAM : rc;
}

}  // namespace lum::eskran

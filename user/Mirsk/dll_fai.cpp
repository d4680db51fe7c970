/*
 * Paced acquisition into the caller's buffer: the plug-in checks the request, arms the module
 * (2/7 or 2/9), hands the buffer to the kernel driver (0x6106/0x6107), which moves the samples
 * and raises the half-buffer events, and starts the module (2/48). Halves are fetched whole,
 * raw or in volts, and their ready flag is cleared only after the copy.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Mirsk.h"
#include "scope.h"
#include "usbdaq_math.h"

namespace lum::usbdaq {

constexpr INT16U kHalfFifo = 512;
constexpr INT32U kDrainPasses = 256;        /* the first form's drain after a stop */
constexpr useconds_t kDrainPauseUs = 500000;

/* one start, single input or scan, as the caller gave it */
struct FaiRequest {
  bool scan;
  INT16U trig_src;
  INT32U rate;
  INT16U chan;         /* single input; the scan's first input */
  INT16U nchan;
  const INT16U* gains; /* nchan codes */
  INT16U* buffer;
  INT32U count;
  INT16U cyclic;
  INT16U intr_count;
};

static bool RateAllowed(const FormInfo* form, bool scan, INT32U rate) {
  const INT32U max = scan ? form->fai_scan_max : form->fai_single_max;
  return rate != 0 && rate <= max && rate > form->fai_rate_floor;
}

static bool GainsValid(const INT16U* gains, INT32U n) {
  for (INT32U i = 0; i < n; ++i)
    if (!GainValid(usb_traits.max_volt, usb_traits.gain_range, gains[i])) return false;
  return true;
}

/* the buffer checks shared by both starts (59, 34) */
static INT32S CheckBuffer(const FaiRequest& rq) {
  if (rq.buffer == nullptr || (reinterpret_cast<uintptr_t>(rq.buffer) & 1u)) return ERR_NULL_POINTER;
  if (rq.count == 0 || (rq.count & 1u) || rq.count % rq.nchan != 0) return ERR_INVALID_TRANSFER_RANGE;
#if SIZE_MAX / 2 < UINT32_MAX
  if (rq.count > SIZE_MAX / sizeof(INT16U)) return ERR_INVALID_TRANSFER_RANGE;
#endif
  return ERR_NONE;
}

/* the arm request of a single input (2/7) */
static INT32S ArmSingle(DEVICE_DATA* dev, const FaiRequest& rq) {
  const UsbChannel* u = &dev->usb;
  const bool a = is_form_a(dev);
  USB_FAI_INTSTART rec{};
  rec.usChannel = Swab16(u, dev->form->pairs ? PairBase(dev->sd_mask, rq.chan) : rq.chan);
  rec.usGain = Swab16(u, rq.gains[0]);
  rec.usExtTrig = Swab16(u, rq.trig_src);
  rec.usDivisor = Swab16(u, dev->divisor);
  rec.ulConvNum = Swab32(u, rq.count);
  rec.usCyclic = Swab16(u, rq.cyclic);
  rec.ulSampleRate = Swab32(u, a ? dev->sample_rate : dev->actual_rate);
  rec.usChanConfig = Swab16(u, a ? 0 : dev->sd_mask);
  return UsbCmdStatus(u, usbreq::kFaiIntStart, &rec, sizeof rec);
}

/* the arm request of a scan (2/9): the first form's record has no channel configuration */
static INT32S ArmScan(DEVICE_DATA* dev, const FaiRequest& rq, const ScanSpan& span) {
  const UsbChannel* u = &dev->usb;
  auto fill = [&](auto& rec) {
    rec.usStartChan = Swab16(u, span.start);
    rec.usNumChan = Swab16(u, rq.nchan);
    rec.usExtTrig = Swab16(u, rq.trig_src);
    rec.usDivisor = Swab16(u, dev->divisor);
    rec.ulConvNum = Swab32(u, rq.count);
    rec.usCyclic = Swab16(u, rq.cyclic);
    for (INT32U i = 0; i < rq.nchan; ++i) rec.usGainArray[i] = Swab16(u, rq.gains[i]);
  };
  if (is_form_a(dev)) {
    USB_FAI_INTSCAN_A rec{};
    fill(rec);
    rec.ulSampleRate = Swab32(u, dev->sample_rate);
    return UsbCmdStatus(u, usbreq::kFaiIntScan, &rec, sizeof rec);
  }
  USB_FAI_INTSCAN rec{};
  fill(rec);
  rec.ulSampleRate = Swab32(u, dev->actual_rate);
  rec.usChanConfig = Swab16(u, dev->sd_mask);
  rec.usStopChan = Swab16(u, span.stop);
  return UsbCmdStatus(u, usbreq::kFaiIntScan, &rec, sizeof rec);
}

/*
 * The armed module's buffer goes to the kernel, then the module starts. The device record
 * takes the new buffer, count, channels and gains only once the kernel has accepted it: a
 * refused start leaves a running acquisition's transfers as they were.
 */
static INT32S HandOver(DEVICE_DATA* dev, const FaiRequest& rq) {
  const bool a = is_form_a(dev);
  lum_int_user req;
  memset(&req, 0, sizeof req);
  req.trig_src = rq.trig_src;
  req.divisor1 = req.divisor2 = a ? 0 : dev->divisor;
  req.samplerate = a ? dev->sample_rate : dev->actual_rate;
  req.userptr = rq.buffer;
  req.bufsize = rq.count;
  req.intrcount = rq.intr_count;
  req.cyclic = rq.cyclic;
  req.half_fifo_size = kHalfFifo;
  (void)mlock(rq.buffer, size_t(rq.count) * sizeof(INT16U)); /* it stays locked */
  const int rc = ioctl(static_cast<int>(dev->fd), rq.scan ? LUM_IOC_INT_SCAN_START : LUM_IOC_INT_START, &req);
  if (rc < 0) {
    printf("AI Int mode start Error!");
    return rc;
  }
  dev->user_buf = rq.buffer;
  dev->conv_num = rq.count;
  dev->int_cnt = rq.intr_count;
  dev->cyclic = rq.cyclic;
  dev->clk_src = rq.trig_src;
  dev->num_chan = rq.nchan;
  dev->half_fifo_size = kHalfFifo;
  for (INT32U i = 0; i < 16; ++i) dev->gain_array[i] = i < rq.nchan ? rq.gains[i] : 0;
  if (!dev->form->fai_go) return ERR_NONE; /* the first form converts once the kernel runs */
  INT8U go[4] = {};
  return UsbSendPlain(&dev->usb, usbreq::kFaiGo, go, sizeof go, usb_traits.go_locked);
}

/* the rate fields are the record's at once (property 10 reads them back) */
static void RecordRate(DEVICE_DATA* dev, INT32U rate) {
  dev->sample_rate = rate;
  GetActualRate(kModuleClockMHz, rate, &dev->divisor, &dev->actual_rate);
}

static INT32S StartSingle(DEVICE_DATA* dev, const FaiRequest& rq) {
  RecordRate(dev, rq.rate);
  if (ServedForm(dev) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (!RateAllowed(dev->form, false, rq.rate)) return ERR_INVALID_SAMPLE_RATE;
  if (rq.trig_src > 1) return ERR_INVALID_TRIGGER_SOURCE;
  if (rq.chan >= 16) return ERR_INVALID_CHANNEL;
  if (!GainsValid(rq.gains, 1)) return ERR_INVALID_GAIN;
  INT32S rc = CheckBuffer(rq);
  if (rc != ERR_NONE) return rc;
  rc = ArmSingle(dev, rq);
  if (rc != ERR_NONE) return rc;
  return HandOver(dev, rq);
}

static INT32S StartScan(DEVICE_DATA* dev, const FaiRequest& rq) {
  const INT32U ngains = rq.nchan < 16 ? rq.nchan : 16; /* more positions are refused with 7 below */
  if (usb_traits.scan_gains_first && !GainsValid(rq.gains, ngains)) return ERR_INVALID_GAIN;
  if (rq.nchan == 0 || rq.chan > 15 || rq.nchan > LogicalChannels(dev->sd_mask)) return ERR_INVALID_CHANNEL;
  const ScanSpan span = ScanBounds(dev->sd_mask, rq.chan, rq.nchan);
  RecordRate(dev, rq.rate);
  if (ServedForm(dev) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (!RateAllowed(dev->form, true, rq.rate)) return ERR_INVALID_SAMPLE_RATE;
  if (!GainsValid(rq.gains, ngains)) return ERR_INVALID_GAIN;
  if (rq.trig_src > 1) return ERR_INVALID_TRIGGER_SOURCE;
  INT32S rc = CheckBuffer(rq);
  if (rc != ERR_NONE) return rc;
  rc = ArmScan(dev, rq, span);
  if (rc != ERR_NONE) return rc;
  return HandOver(dev, rq);
}

/* the state query; the message of a refused one names the operation */
static INT32S QueryState(DEVICE_DATA* dev, PT_FAICheck* out, const char* op) {
  const int rc = ioctl(static_cast<int>(dev->fd), LUM_IOC_FAI_CHECK, out);
  if (rc < 0) {
    printf("%s error!\n ", op);
    return rc;
  }
  return ERR_NONE;
}

/* Mirsk: the kernel stops first, then the module under the lock (M: a missed stop is repeated;
 * the first form: drained block by block until the kernel reports the end, lock held). */
static INT32S StopKernelFirst(DEVICE_DATA* dev) {
  const int rc = ioctl(static_cast<int>(dev->fd), LUM_IOC_FAI_STOP, 0);
  if (rc < 0) {
    printf("%s error!\n ", "DLL_FAIStop");
    return rc;
  }
  SemaHold lock(dev->usb.semid);
  if (!lock.held()) return ERR_DRIVER_IO;
  INT8U word[4] = {};
  INT32S r = USBCtrlOut(&dev->usb, usbreq::kFaiStop.group, usbreq::kFaiStop.command, 0, word, sizeof word);
  if (r != ERR_NONE) return r;
  if (ServedForm(dev) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (dev->form->form == UsbForm::M) {
    INT8U flags[4] = {};
    r = USBCtrlIn(&dev->usb, usbreq::kStopFlags.group, usbreq::kStopFlags.command, 0, flags, sizeof flags);
    if (r != ERR_NONE) return r;
    if (flags[0] & 1u) {
      memset(word, 0, sizeof word);
      return USBCtrlOut(&dev->usb, usbreq::kFaiStop.group, usbreq::kFaiStop.command, 0, word, sizeof word);
    }
    return ERR_NONE;
  }
  for (INT32U pass = 0; pass < kDrainPasses; ++pass) {
    usleep(kDrainPauseUs);
    PT_FAICheck st{};
    const int q = ioctl(static_cast<int>(dev->fd), LUM_IOC_FAI_CHECK, &st);
    if (q < 0) return q;
    if (st.stopped) break;
    memset(word, 0, sizeof word);
    r = USBCtrlOut(&dev->usb, usbreq::kFaiDrain.group, usbreq::kFaiDrain.command, 0, word, sizeof word);
    if (r != ERR_NONE) return r;
  }
  return ERR_NONE;
}

/* Nevrel: the module stops first; the kernel stops whatever the module answered, since the
 * caller takes the buffer back after the call. The first failure is returned. */
static INT32S StopModuleFirst(DEVICE_DATA* dev) {
  INT32S first = ERR_NONE;
  {
    SemaHold lock(dev->usb.semid);
    if (!lock.held()) {
      first = ERR_DRIVER_IO;
    } else {
      INT8U word[4] = {};
      first = USBCtrlOut(&dev->usb, usbreq::kFaiStop.group, usbreq::kFaiStop.command, 0, word, sizeof word);
    }
  }
  const int rc = ioctl(static_cast<int>(dev->fd), LUM_IOC_FAI_STOP, 0);
  if (first != ERR_NONE) return first;
  return rc < 0 ? rc : ERR_NONE;
}

/*
 * Volts of samples [start, start + count), sample p at the gain of scan position p mod num_chan.
 * The scale of each position is worked out once. Its span (full count - offset + 1) is a power
 * of two on these modules, so multiplying by max / span gives exactly what AIScale's division
 * gives; any other span goes through AIScale sample by sample.
 */
static INT32S HalfInVolts(const DEVICE_DATA* dev, INT32U start, INT32U count, FP32* out) {
  const INT32U nchan = dev->num_chan ? (dev->num_chan < 16 ? dev->num_chan : 16) : 1;
  FP64 offset[16], factor[16];
  bool exact = true;
  for (INT32U k = 0; k < nchan; ++k) {
    const INT32U gain = dev->gain_array[k];
    if (!GainValid(usb_traits.max_volt, usb_traits.gain_range, gain)) return ERR_INVALID_GAIN;
    const INT32S off = gain < 16 ? usb_traits.mid_count : 0;
    const INT32S span = INT32S(usb_traits.full_count) - off + 1;
    exact = exact && span > 0 && (span & (span - 1)) == 0;
    offset[k] = FP64(off);
    factor[k] = exact ? FP64(usb_traits.max_volt[gain]) / FP64(span) : 0.0;
  }
  const INT16U* src = dev->user_buf + start;
  INT32U pos = start % nchan;
  for (INT32U i = 0; i < count; ++i) {
    const INT16U raw = static_cast<INT16U>(src[i] & usb_traits.code_mask);
    if (exact) {
      out[i] = static_cast<FP32>((FP64(raw) - offset[pos]) * factor[pos]);
    } else {
      const INT32S rc = ScaleReading(raw, dev->gain_array[pos], &out[i]);
      if (rc != ERR_NONE) return rc;
    }
    if (++pos == nchan) pos = 0;
  }
  return ERR_NONE;
}

/* ---------------------------------------------------------------- exported operations */

extern "C" DLL_EXPORT INT32S DLL_FAIIntStart(PTR_T phandle, PT_FAIIntStart* lpFAIIntStart) {
  if (lpFAIIntStart == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const INT16U gain = lpFAIIntStart->gain;
  const FaiRequest rq{.scan = false,
                      .trig_src = lpFAIIntStart->TrigSrc,
                      .rate = lpFAIIntStart->SampleRate,
                      .chan = lpFAIIntStart->chan,
                      .nchan = 1,
                      .gains = &gain,
                      .buffer = lpFAIIntStart->buffer,
                      .count = lpFAIIntStart->count,
                      .cyclic = lpFAIIntStart->cyclic,
                      .intr_count = lpFAIIntStart->IntrCount};
  return StartSingle(dev, rq);
}

extern "C" DLL_EXPORT INT32S DLL_FAIIntScanStart(PTR_T phandle, PT_FAIIntScanStart* lpFAIIntScanStart) {
  PT_FAIIntScanStart* p = lpFAIIntScanStart;
  if (p == nullptr || p->GainList == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  /* the codes are copied first: the caller may reuse its list once the call returns */
  const INT32U n = p->NumChans < 16 ? p->NumChans : 16;
  WorkArray<INT16U> gains(n ? n : 1);
  if (!gains) return ERR_MEMORY_ALLOC;
  for (INT32U i = 0; i < n; ++i) gains[i] = p->GainList[i];
  const FaiRequest rq{.scan = true,
                      .trig_src = p->TrigSrc,
                      .rate = p->SampleRate,
                      .chan = p->StartChan,
                      .nchan = p->NumChans,
                      .gains = gains.get(),
                      .buffer = p->buffer,
                      .count = p->count,
                      .cyclic = p->cyclic,
                      .intr_count = p->IntrCount};
  return StartScan(dev, rq);
}

extern "C" DLL_EXPORT INT32S DLL_FAICheck(PTR_T phandle, PT_FAICheck* lpFAICheck) {
  if (lpFAICheck == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  return QueryState(dev, lpFAICheck, "DLL_FAICheck");
}

extern "C" DLL_EXPORT INT32S DLL_FAITransfer(PTR_T phandle, PT_FAITransfer* lpFAITransfer) {
  PT_FAITransfer* t = lpFAITransfer;
  if (t == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (dev->user_buf == nullptr || t->DataBuffer == nullptr) return ERR_NULL_POINTER;
  const INT32U half = dev->conv_num / 2;
  if (t->start != 0 && t->start != half) return ERR_INVALID_PARAM;
  if (t->count != half) return ERR_INVALID_TRANSFER_RANGE;
  if (t->DataType == 0) {
    memcpy(t->DataBuffer, dev->user_buf + t->start, size_t(t->count) * sizeof(INT16U));
  } else if (t->DataType == 1) {
    const INT32S rc = HalfInVolts(dev, t->start, t->count, static_cast<FP32*>(t->DataBuffer));
    if (rc != ERR_NONE) return rc;
  } else {
    return ERR_INVALID_PARAM;
  }
  INT32U flag = t->start != 0 ? EVT_AI_HIGH_HALF_READY : EVT_AI_LOW_HALF_READY;
  if (ioctl(static_cast<int>(dev->fd), LUM_IOC_CLEAR_FLAG, &flag) < 0) return ERR_DRIVER_IO;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_FAIStop(PTR_T phandle) {
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  return usb_traits.stop_module_first ? StopModuleFirst(dev) : StopKernelFirst(dev);
}

}  // namespace lum::usbdaq

/*
 * Background acquisition (FIDs 57, 58, 101, 63, 64, 65/129): the three starts, each with its own
 * check order and result, the status, the transfer of whole halves and the stop.
 *
 * Every start checks everything before it touches the board's pacer or queue and before the
 * kernel hears of it; its parameters are stored only once the board is known to be idle, so a
 * start refused while an acquisition runs leaves that acquisition's buffer and counts intact.
 */
#include <cstring>

#include "UDravel.h"
#include "fai_request.h"

namespace lum::dravel {

namespace {

/* the trigger bits of the control register: 0 idle, 2 an acquisition runs, other a conversion mode */
INT16U TriggerBits(DEVICE_DATA* dev) { return (INT16U)(uInpw(Fd(dev), REG_CONTROL) & CTRL_TRIGGER_BITS); }

// Callers pass non-zero bits, since zero means idle and the start goes on. Bits equal to 2 report
// a running acquisition, and any other pattern reports a busy counter.
INT32S BusyResult(INT16U bits) { return bits == CTRL_TRIGGER_PACER ? ERR_ACQUISITION_BUSY : ERR_COUNTER_BUSY; }

// Samples are 16-bit words, so bit 0 of the address must be clear. An odd address is refused just
// like a null one, and the starts answer ERR_NULL_POINTER for both.
bool BufferOk(const INT16U* buf) { return buf != nullptr && ((PTR_T)buf & 1u) == 0; }

/* 1 to 0x100000 samples, even, whole scans and whole FIFO halves */
bool CountOk(INT32U count, INT32U nchan) {
  // The test for nchan == 0 must stay ahead of count % nchan, which would otherwise divide by
  // zero. The count has to be even because DLL_FAITransfer hands the buffer out as two equal
  // halves.
  return count >= 1 && count <= kMaxCount && count % 2 == 0 && nchan != 0 && count % nchan == 0 &&
         count % kHalfFifo == 0;
}

/* parameters of the acquisition about to start, and the pacer divisors for its rate */
void StoreParameters(DEVICE_DATA* dev, INT32U rate, INT16U* buf, INT32U count, INT16U int_cnt, INT16U cyclic,
                     INT16U trig_src) {
  /* a buffer still locked from an acquisition that ended without a stop is the caller's again */
  UnlockOnce(dev->user_buf, dev->conv_num, &dev->buf_locked);
  dev->sample_rate = rate;
  // The unlock above reads the previous buffer and length from the record, so these two fields may
  // be overwritten only after it.
  dev->user_buf = buf;
  dev->conv_num = count;
  dev->int_cnt = int_cnt;
  dev->cyclic = cyclic;
  dev->trig_src = trig_src;
  // The divisors stay in the record: PacerSetup and IntRecord read them for the interrupt starts,
  // and the DMA start copies them into its request.
  GetPacerRate(kPacerClockMHz, rate, &dev->divisor1, &dev->divisor2);
  // Re-arms the automatic stop: DLL_CheckEvent stops a terminated acquisition only while this flag
  // is 0.
  dev->fai_stopped = 0;
}

/* the trigger bits cleared, bits 6 and 15 kept */
void ClearTrigger(DEVICE_DATA* dev) {
  const INT32S fd = Fd(dev);
  uOutpw(fd, REG_CONTROL, (INT16U)(uInpw(fd, REG_CONTROL) & CTRL_KEEP));
}

// Builds the request from the record alone, so StoreParameters must have run and half_fifo_size
// must be set first.
lum_int_user IntRecord(const DEVICE_DATA* dev) {
  lum_int_user u;
  // Fields not set below reach the kernel as zero. The scan start fills in its channel count,
  // start channel and gain list afterwards.
  std::memset(&u, 0, sizeof u);
  u.trig_src = dev->trig_src;
  u.divisor1 = dev->divisor1;
  u.divisor2 = dev->divisor2;
  u.cyclic = dev->cyclic;
  u.intrcount = dev->int_cnt;
  u.samplerate = dev->sample_rate;
  u.bufsize = dev->conv_num;
  u.userptr = dev->user_buf;
  u.half_fifo_size = dev->half_fifo_size;
  return u;
}

}  // namespace

// Uses whatever divisors StoreParameters left in the record, so it must follow that call.
VOID PacerSetup(DEVICE_DATA* dev, INT32S arg) { LoadPacer(Fd(dev), arg, dev->divisor1, dev->divisor2); }

VOID ResetCounter(DEVICE_DATA* dev, INT16U n) {
  // The counter number goes into the top two bits of the control byte and also picks the data
  // register, two offsets per counter. Counter 1 gives 0x79 and counter 2 gives 0xB9.
  lum_timer_set(&lum_profile.port, Fd(dev), REG_TIMER_CTRL, (INT16U)(REG_COUNTER0 + 2 * n),
                (INT8U)((n * 64u) | 0x39u), 0);
}

}  // namespace lum::dravel

using namespace lum;
using namespace lum::dravel;

extern "C" {

DLL_EXPORT INT32S DLL_FAIIntStart(PTR_T phandle, PT_FAIIntStart* lpFAIIntStart) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpFAIIntStart == nullptr) return ERR_INVALID_PARAM;
  const PT_FAIIntStart& p = *lpFAIIntStart;
  if (INT16U bits = TriggerBits(dev)) return BusyResult(bits);
  StoreParameters(dev, p.SampleRate, p.buffer, p.count, p.IntrCount, p.cyclic, p.TrigSrc);
  if (FindVariant(dev->device_type) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  dev->half_fifo_size = kHalfFifo;
  if (p.SampleRate > kMaxRate) return ERR_INVALID_SAMPLE_RATE;
  if (p.TrigSrc > 1) return ERR_INVALID_TRIGGER_SOURCE;
  if (p.chan >= kChannels) return ERR_INVALID_CHANNEL;
  if (!BufferOk(p.buffer)) return ERR_NULL_POINTER;
  if (!CountOk(p.count, 1)) return ERR_INVALID_TRANSFER_RANGE;

  PacerSetup(dev, -1);
  ClearTrigger(dev);
  // One channel is treated as a list of length one, hence the address of the gain. A failure
  // returns before the buffer is locked or the kernel is asked.
  INT32S rc = user_ai_range_set(dev, p.chan, 1, &p.gain);
  if (rc != ERR_NONE) return rc;
  lum_int_user u = IntRecord(dev);
  return LockedRequest(Fd(dev), LUM_IOC_INT_START, &u, p.buffer, p.count, &dev->buf_locked) != 0 ? ERR_DRIVER_IO
                                                                                                : ERR_NONE;
}

DLL_EXPORT INT32S DLL_FAIIntScanStart(PTR_T phandle, PT_FAIIntScanStart* lpFAIIntScanStart) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpFAIIntScanStart == nullptr) return ERR_INVALID_PARAM;
  const PT_FAIIntScanStart& p = *lpFAIIntScanStart;
  // Unlike the other two starts, this one answers ERR_COUNTER_BUSY even when the bits show a
  // running acquisition.
  if (TriggerBits(dev) != 0) return ERR_COUNTER_BUSY;
  StoreParameters(dev, p.SampleRate, p.buffer, p.count, p.IntrCount, p.cyclic, p.TrigSrc);
  const Variant* v = FindVariant(dev->device_type);
  // The row itself is needed here, not just its existence: the L variant is in the table but has
  // scan starts switched off.
  if (v == nullptr || !v->int_scan) return ERR_BOARD_NOT_SUPPORTED;
  dev->half_fifo_size = kHalfFifo;
  if (p.SampleRate > kMaxRate) return ERR_INVALID_SAMPLE_RATE;
  if (p.TrigSrc > 1) return ERR_INVALID_TRIGGER_SOURCE;
  // Start and length are checked separately and their sum is not limited, because the queue wraps
  // from 15 to 0. Four single-ended entries from channel 14 cover 14, 15, 0 and 1.
  if (p.NumChans < 1 || p.NumChans > kChannels || p.StartChan >= kChannels) return ERR_INVALID_CHANNEL;
  if (p.GainList == nullptr || !BufferOk(p.buffer)) return ERR_NULL_POINTER;
  if (!CountOk(p.count, p.NumChans)) return ERR_INVALID_TRANSFER_RANGE;

  PacerSetup(dev, -1);
  ClearTrigger(dev);
  INT32S rc = user_ai_range_set(dev, p.StartChan, p.NumChans, p.GainList);
  if (rc != ERR_NONE) return rc;
  lum_int_user u = IntRecord(dev);
  u.numchan = p.NumChans;
  u.startchan = p.StartChan;
  u.gainlist = p.GainList;
  /* the request's own value is the result */
  return LockedRequest(Fd(dev), LUM_IOC_INT_SCAN_START, &u, p.buffer, p.count, &dev->buf_locked);
}

DLL_EXPORT INT32S DLL_FAIDmaExStart(PTR_T phandle, PT_FAIDmaExStart* lpFAIDmaExStart) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpFAIDmaExStart == nullptr) return ERR_INVALID_PARAM;
  const PT_FAIDmaExStart& p = *lpFAIDmaExStart;
  if (INT16U bits = TriggerBits(dev)) return BusyResult(bits);
  // The DMA record has no interrupt count, so 0 is stored for it.
  StoreParameters(dev, p.SampleRate, p.buffer0, p.count, 0, p.CyclicMode, p.TrigSrc);
  dev->trig_mode = p.TrigMode;
  dev->clk_src = p.ClockSrc;
  if (FindVariant(dev->device_type) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  dev->half_fifo_size = kHalfFifo;
  // Of the three starts, this one alone also has a lower limit on the rate.
  if (p.SampleRate < kMinDmaRate || p.SampleRate > kMaxRate) return ERR_INVALID_SAMPLE_RATE;
  if (p.ClockSrc > 1) return ERR_INVALID_CLOCK_SOURCE;
  if (p.TrigMode != 0) return ERR_INVALID_TRIGGER_MODE;
  if (p.CyclicMode > 1) return ERR_INVALID_CYCLIC_MODE;
  if (p.NumChans < 1 || p.NumChans > kChannels || p.StartChan >= kChannels) return ERR_INVALID_CHANNEL;
  if (p.GainList == nullptr || !BufferOk(p.buffer0)) return ERR_NULL_POINTER;
  if (!CountOk(p.count, p.NumChans)) return ERR_INVALID_TRANSFER_RANGE;

  INT32S rc = user_ai_range_set(dev, p.StartChan, p.NumChans, p.GainList);
  if (rc != ERR_NONE) return rc;
  ClearTrigger(dev);
  // PacerSetup is not called on this path; the divisors travel to the kernel inside the request.
  lum_dma_user u = DmaRecord(DmaParams{p.buffer0, p.count, p.TrigSrc, p.CyclicMode, p.ClockSrc, p.SampleRate,
                                       kHalfFifo, dev->divisor1, dev->divisor2});
  return LockedRequest(Fd(dev), LUM_IOC_DMA_START, &u, p.buffer0, p.count, &dev->buf_locked) != 0 ? ERR_DRIVER_IO
                                                                                                : ERR_NONE;
}

DLL_EXPORT INT32S DLL_FAICheck(PTR_T phandle, PT_FAICheck* lpFAICheck) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpFAICheck == nullptr) return ERR_INVALID_PARAM;
  return ioctl(Fd(dev), LUM_IOC_FAI_CHECK, lpFAICheck) < 0 ? ERR_DRIVER_IO : ERR_NONE;
}

DLL_EXPORT INT32S DLL_FAITransfer(PTR_T phandle, PT_FAITransfer* lpFAITransfer) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpFAITransfer == nullptr) return ERR_INVALID_PARAM;
  const PT_FAITransfer& t = *lpFAITransfer;
  if (dev->user_buf == nullptr || t.DataBuffer == nullptr) return ERR_NULL_POINTER;
  // Measured in samples. With conv_num 2048, a transfer must start at 0 or 1024 and ask for
  // exactly 1024.
  const INT32U half = dev->conv_num / 2;
  if (t.start != 0 && t.start != half) return ERR_INVALID_PARAM;
  if (t.count != half) return ERR_INVALID_TRANSFER_RANGE;

  const INT16U* src = dev->user_buf + t.start;
  if (t.DataType == 0) {
    std::memcpy(t.DataBuffer, src, (size_t)t.count * sizeof(INT16U));
  } else if (t.DataType == 1) {
    /* one range code per sample position of the queue; none programmed: nothing to scale with */
    const INT32U ncodes = dev->num_codes;
    // This also protects the modulo below, which would divide by zero without a programmed range
    // code.
    if (ncodes == 0) return ERR_INVALID_TRANSFER_RANGE;
    struct PositionScale {
      FP64 offset, full_scale, span; /* user_gp_aiscale's terms for max count 65535 */
    } scale[kChannels];
    for (INT32U k = 0; k < ncodes; ++k) {
      FP32 fs = 0;
      INT16U offset = 0;
      // An error is passed on before anything is written to the caller's buffer, and the half's
      // ready flag stays set.
      if (INT32S rc = user_get_scale_info(dev->gain_array[k], &fs, &offset)) return rc;
      scale[k] = PositionScale{(FP64)offset, (FP64)fs, 65536.0 - (FP64)offset};
    }
    FP32* out = static_cast<FP32*>(t.DataBuffer);
    // The scale follows the sample's place in the whole buffer, not in this half: a start of 10
    // with 4 codes begins at position 2.
    INT32U pos = t.start % ncodes;
    for (INT32U i = 0; i < t.count; ++i) {
      const PositionScale& sc = scale[pos];
      // With offset 32768 and full scale 5 the span is 32768, so a raw 49152 gives 16384 * 5 /
      // 32768 = 2.5 and a raw 0 gives -5.
      out[i] = (FP32)(((FP64)src[i] - sc.offset) * sc.full_scale / sc.span);
      if (++pos == ncodes) pos = 0;
    }
  } else {
    return ERR_INVALID_PARAM;
  }
  // The flag is cleared only after the copy, so the half stays marked ready while it is being
  // read. If the request below fails, the data has already been delivered.
  INT32U flag = t.start == 0 ? EVT_AI_LOW_HALF_READY : EVT_AI_HIGH_HALF_READY;
  return ioctl(Fd(dev), LUM_IOC_CLEAR_FLAG, &flag) < 0 ? ERR_DRIVER_IO : ERR_NONE;
}

DLL_EXPORT INT32S DLL_FAIStop(PTR_T phandle) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  int rc = ioctl(Fd(dev), LUM_IOC_FAI_STOP, 0);
  // The request's own value is returned. The counters, the stopped flag and the buffer lock are
  // left as they were, so a later stop still finds everything to release.
  if (rc != 0) return rc;
  ResetCounter(dev, 1);
  ResetCounter(dev, 2);
  // Pairs with the acquire load in DLL_CheckEvent, so that a thread seeing 1 there does not stop
  // the acquisition a second time.
  __atomic_store_n(&dev->fai_stopped, (INT16U)1, __ATOMIC_RELEASE);
  // The unlock comes after the kernel's stop has succeeded, because the buffer must remain locked
  // while an acquisition may still fill it.
  UnlockOnce(dev->user_buf, dev->conv_num, &dev->buf_locked);
  return ERR_NONE;
}

}  // extern "C"

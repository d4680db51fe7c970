/*
 * Background acquisition (FIDs 57, 58, 101, 63, 64, 65/129): the three starts, each with its own
 * check order and result, the status, the transfer of whole halves and the stop.
 *
 * A start checks everything first and keeps what it computes in its own locals; only a start the
 * kernel has accepted becomes the acquisition's bookkeeping (buffer, count, rate, divisors, the
 * gain of each sample position). A start refused while an acquisition runs therefore leaves the
 * running acquisition's transfers as they were.
 */
#include <errno.h>

#include <cstring>

#include "ULorvek.h"
#include "fai_request.h"

namespace lum::lorvek {

namespace {

// Samples are 16 bits wide, so an odd address is refused as well as a null one.
bool BufferOk(const INT16U* buf) { return buf != nullptr && ((PTR_T)buf & 1u) == 0; }

/* even, whole scans and whole FIFO halves */
bool CountOk(INT32U count, INT32U nchan) {
  // The count must be even because a transfer takes exactly half of it. nchan is tested before it
  // divides. With 3 channels, 6 * kHalfFifo passes: it is even, a multiple of 3 and made of whole
  // halves.
  return count != 0 && count % 2 == 0 && nchan != 0 && count % nchan == 0 && count % kHalfFifo == 0;
}

// Both interrupt starts take a nonzero result as a board that is already converting.
INT16U SourceBits(DEVICE_DATA* dev) { return (INT16U)(uInpw(Fd(dev), REG_CONTROL) & CTRL_SOURCE_BITS); }

VOID ClearSource(DEVICE_DATA* dev) {
  const INT32S fd = Fd(dev);
  uOutpw(fd, REG_CONTROL, (INT16U)(uInpw(fd, REG_CONTROL) & CTRL_KEEP));
}

/* what an accepted start leaves behind */
struct Acquisition {
  // The caller's own memory, not a copy: DLL_FAITransfer reads from it later, so it must outlive
  // the acquisition.
  INT16U* buf;
  // Counted in samples over both halves, not in bytes.
  INT32U count;
  INT32U rate;
  INT16U divisor1, divisor2;
  INT16U int_cnt, cyclic, clk_src, trig_mode;
  INT16U nchan;
  // Points at the caller's request and is followed only until Commit has copied the codes.
  const INT16U* gains;
};

// Call this only once the kernel has accepted the start and the previous buffer is unlocked: the
// unlock needs the old user_buf and conv_num, which are overwritten here.
VOID Commit(DEVICE_DATA* dev, const Acquisition& a) {
  dev->user_buf = a.buf;
  dev->conv_num = a.count;
  dev->sample_rate = a.rate;
  dev->divisor1 = a.divisor1;
  dev->divisor2 = a.divisor2;
  dev->int_cnt = a.int_cnt;
  dev->cyclic = a.cyclic;
  dev->clk_src = a.clk_src;
  dev->trig_mode = a.trig_mode;
  dev->half_fifo_size = kHalfFifo;
  dev->acq_nchan = a.nchan;
  // The codes are copied because a later transfer needs them when the caller's list may be gone.
  // The starts have already limited nchan to kScanChannels.
  for (INT16U k = 0; k < a.nchan; ++k) dev->acq_gain[k] = a.gains[k];
}

INT32S IntStartError(int err) {
  switch (err) {
    case EBUSY: return ERR_ACQUISITION_BUSY;
    case EINVAL: return ERR_INVALID_PARAM;
    case EFAULT: return ERR_BAD_ADDRESS;
    default: return ERR_DRIVER_IO;
  }
}

/* the common tail of both interrupt starts: pacer parked, scan programmed, buffer handed over */
INT32S IntStart(DEVICE_DATA* dev, unsigned long code, const Acquisition& a, INT16U start) {
  // This still passes the record's old divisors; the new ones travel to the kernel in the request
  // below.
  PacerSetup(dev, 255);
  ClearSource(dev);
  if (INT32S rc = ExAIRangeSet(dev, start, a.nchan, a.gains)) return rc;
  lum_int_user u;
  // Fields not set below reach the kernel as zero instead of stack contents.
  std::memset(&u, 0, sizeof u);
  u.trig_src = a.clk_src;
  u.divisor1 = a.divisor1;
  u.divisor2 = a.divisor2;
  u.samplerate = a.rate;
  u.userptr = a.buf;
  u.bufsize = a.count;
  u.intrcount = a.int_cnt;
  u.cyclic = a.cyclic;
  u.half_fifo_size = kHalfFifo;
  /* a buffer still locked from an acquisition that ended without a stop is the caller's again */
  INT32U locked = 0;
  // A refusal returns before the unlock and Commit, so the earlier buffer, its lock flag and its
  // bookkeeping stay valid. errno is read at once, before another call can change it.
  if (LockedRequest(Fd(dev), code, &u, a.buf, a.count, &locked) != 0) return IntStartError(errno);
  // The order matters: release the old buffer while the record still names it, then commit, then
  // store the new lock state in the flag the unlock has just used.
  UnlockOnce(dev->user_buf, dev->conv_num, &dev->buf_locked);
  Commit(dev, a);
  dev->buf_locked = locked;
  return ERR_NONE;
}

}  // namespace

// The divisors come from the record, so a caller that wants new ones in effect must store them
// first.
VOID PacerSetup(DEVICE_DATA* dev, INT32S rate) { LoadPacer(Fd(dev), rate, dev->divisor1, dev->divisor2); }

}  // namespace lum::lorvek

using namespace lum;
using namespace lum::lorvek;

extern "C" {

DLL_EXPORT INT32S DLL_FAIIntStart(PTR_T phandle, PT_FAIIntStart* lpFAIIntStart) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  // This test precedes the parameter checks, so a converting board answers ERR_COUNTER_BUSY even
  // to a null request.
  if (SourceBits(dev) != 0) return ERR_COUNTER_BUSY;
  if (lpFAIIntStart == nullptr) return ERR_INVALID_PARAM;
  const PT_FAIIntStart& p = *lpFAIIntStart;
  const Variant* v = FindVariant(dev->device_type);
  // Only this start needs the variant's int_single; the scan and DMA starts accept any known
  // variant.
  if (v == nullptr || !v->int_single) return ERR_BOARD_NOT_SUPPORTED;
  if (p.SampleRate == 0 || p.SampleRate > kMaxRate) return ERR_INVALID_SAMPLE_RATE;
  if (p.TrigSrc != 0) return ERR_INVALID_TRIGGER_SOURCE;
  if (p.chan >= kScanChannels) return ERR_INVALID_CHANNEL;
  if (!BufferOk(p.buffer)) return ERR_NULL_POINTER;
  if (!CountOk(p.count, 1)) return ERR_INVALID_TRANSFER_RANGE;
  // A single channel is treated as a gain list of one entry.
  if (INT32S rc = CheckRangeSet(dev, p.chan, 1, &p.gain)) return rc;

  // Both divisors begin at 0 and are filled in by GetPacerRate; trig_mode is carried over from the
  // record.
  Acquisition a{p.buffer, p.count, p.SampleRate, 0, 0, p.IntrCount, p.cyclic, p.TrigSrc, dev->trig_mode, 1, &p.gain};
  GetPacerRate(kPacerClockMHz, p.SampleRate, &a.divisor1, &a.divisor2);
  return IntStart(dev, LUM_IOC_INT_START, a, p.chan);
}

DLL_EXPORT INT32S DLL_FAIIntScanStart(PTR_T phandle, PT_FAIIntScanStart* lpFAIIntScanStart) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (SourceBits(dev) != 0) return ERR_COUNTER_BUSY;
  if (lpFAIIntScanStart == nullptr) return ERR_INVALID_PARAM;
  const PT_FAIIntScanStart& p = *lpFAIIntScanStart;
  if (FindVariant(dev->device_type) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (p.SampleRate == 0 || p.SampleRate > kMaxRate) return ERR_INVALID_SAMPLE_RATE;
  if (p.TrigSrc != 0) return ERR_INVALID_TRIGGER_SOURCE;
  if (p.NumChans == 0 || p.NumChans > kScanChannels || p.StartChan >= kScanChannels) return ERR_INVALID_CHANNEL;
  if (!BufferOk(p.buffer)) return ERR_NULL_POINTER;
  // Whole scans are required so that the buffer ends on the last channel of a scan.
  if (!CountOk(p.count, p.NumChans)) return ERR_INVALID_TRANSFER_RANGE;
  if (INT32S rc = CheckRangeSet(dev, p.StartChan, p.NumChans, p.GainList)) return rc;

  Acquisition a{p.buffer, p.count, p.SampleRate, 0,      0,          p.IntrCount, p.cyclic,
                p.TrigSrc, dev->trig_mode, p.NumChans, p.GainList};
  GetPacerRate(kPacerClockMHz, p.SampleRate, &a.divisor1, &a.divisor2);
  return IntStart(dev, LUM_IOC_INT_SCAN_START, a, p.StartChan);
}

DLL_EXPORT INT32S DLL_FAIDmaExStart(PTR_T phandle, PT_FAIDmaExStart* lpFAIDmaExStart) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpFAIDmaExStart == nullptr) return ERR_INVALID_PARAM;
  const PT_FAIDmaExStart& p = *lpFAIDmaExStart;
  if (FindVariant(dev->device_type) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  // The lower limit is kMinRate here, while the interrupt starts refuse only 0.
  if (p.SampleRate < kMinRate || p.SampleRate > kMaxRate) return ERR_INVALID_SAMPLE_RATE;
  if (p.ClockSrc != 0) return ERR_INVALID_CLOCK_SOURCE;
  if (p.TrigMode != 0) return ERR_FUNCTION_NOT_SUPPORTED;
  if (p.NumChans == 0 || p.NumChans > kScanChannels || p.StartChan >= kScanChannels) return ERR_INVALID_CHANNEL;
  if (!BufferOk(p.buffer0)) return ERR_NULL_POINTER;
  if (p.count > kMaxDmaCount || !CountOk(p.count, p.NumChans)) return ERR_INVALID_TRANSFER_RANGE;
  if (INT32S rc = CheckRangeSet(dev, p.StartChan, p.NumChans, p.GainList)) return rc;

  // int_cnt is taken from the record, so Commit writes the same value back.
  Acquisition a{p.buffer0, p.count, p.SampleRate, 0,          0,          dev->int_cnt, p.CyclicMode,
                p.ClockSrc, p.TrigMode,   p.NumChans, p.GainList};
  GetPacerRate(kPacerClockMHz, p.SampleRate, &a.divisor1, &a.divisor2);
  /* a running acquisition loses its source here; the kernel then refuses the second start */
  ClearSource(dev);
  if (INT32S rc = ExAIRangeSet(dev, p.StartChan, p.NumChans, p.GainList)) return rc;
  lum_dma_user u = DmaRecord(DmaParams{p.buffer0, p.count, 0, p.CyclicMode, 0, p.SampleRate, kHalfFifo,
                                       a.divisor1, a.divisor2});
  u.intrcount = a.int_cnt;
  const int rc = ioctl(Fd(dev), LUM_IOC_DMA_START, &u);
  // The ioctl result is returned as it is, not mapped through IntStartError. The bookkeeping has
  // not been touched yet.
  if (rc != 0) return rc;
  // An earlier interrupt start may have left its buffer locked; it is released before Commit
  // replaces the pointer and count.
  UnlockOnce(dev->user_buf, dev->conv_num, &dev->buf_locked);
  Commit(dev, a);
  dev->overrun_flag = 1;
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_FAICheck(PTR_T phandle, PT_FAICheck* lpFAICheck) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpFAICheck == nullptr) return ERR_INVALID_PARAM;
  // The caller's structure goes straight to the driver, and any result that is not negative counts
  // as success.
  const int rc = ioctl(Fd(dev), LUM_IOC_FAI_CHECK, lpFAICheck);
  return rc < 0 ? rc : ERR_NONE;
}

DLL_EXPORT INT32S DLL_FAITransfer(PTR_T phandle, PT_FAITransfer* lpFAITransfer) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpFAITransfer == nullptr) return ERR_INVALID_PARAM;
  const PT_FAITransfer& t = *lpFAITransfer;
  if (dev->user_buf == nullptr || t.DataBuffer == nullptr) return ERR_NULL_POINTER;
  // With conv_num 4096, half is 2048: the only valid starts are 0 and 2048, and the count must be
  // 2048.
  const INT32U half = dev->conv_num / 2;
  if (t.start != 0 && t.start != half) return ERR_INVALID_PARAM;
  if (t.count == 0 || t.count != half) return ERR_INVALID_TRANSFER_RANGE;
  if (t.DataType > 1) return ERR_INVALID_PARAM;

  const INT16U* src = dev->user_buf + t.start;
  if (t.DataType == 0) {
    std::memcpy(t.DataBuffer, src, (size_t)t.count * sizeof(INT16U));
  } else {
    /* sample p belongs to logical position p % nchan of the scan, whose gain the start kept */
    struct PositionScale {
      FP32 full;
      INT16U offset;
    } scale[kScanChannels];
    // The fallback to 1 keeps the modulo below from dividing by zero.
    const INT16U n = dev->acq_nchan ? dev->acq_nchan : 1;
    // All gains are resolved before the first sample is scaled, so a bad code fails with the
    // output still untouched.
    for (INT16U k = 0; k < n; ++k)
      if (INT32S rc = GetScaleInfo(dev->acq_gain[k], &scale[k].full, &scale[k].offset)) return rc;
    FP32* out = static_cast<FP32*>(t.DataBuffer);
    // The high half need not begin on the first channel: a start of 10 with 4 channels would begin
    // at position 10 % 4 = 2.
    INT32U pos = t.start % n;
    for (INT32U i = 0; i < t.count; ++i) {
      out[i] = AIScale(src[i], scale[pos].full, scale[pos].offset);
      if (++pos == n) pos = 0;
    }
  }
  // The flag of the half just copied is cleared after the copy, so it stays set while the data is
  // being read. If the clear fails, ERR_DRIVER_IO is returned although DataBuffer is already
  // filled.
  INT32U flag = t.start == 0 ? EVT_AI_LOW_HALF_READY : EVT_AI_HIGH_HALF_READY;
  return ioctl(Fd(dev), LUM_IOC_CLEAR_FLAG, &flag) < 0 ? ERR_DRIVER_IO : ERR_NONE;
}

DLL_EXPORT INT32S DLL_FAITerminate(PTR_T phandle) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const int rc = ioctl(Fd(dev), LUM_IOC_FAI_STOP, 0);
  // A failed stop returns before the unlock, because the acquisition may still be writing to the
  // buffer.
  if (rc < 0) return rc;
  /* the interrupt start's lock ends with the acquisition */
  UnlockOnce(dev->user_buf, dev->conv_num, &dev->buf_locked);
  // The buffer pointer and count are not reset here, so a half can still be transferred after the
  // stop while the caller keeps the buffer.
  return ERR_NONE;
}

}  // extern "C"

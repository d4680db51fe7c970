/* Interrupt-driven acquisition into the caller's buffer: start, status, transfer, stop. */
#include "taviro_core.h"

#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include "counter.h"
#include "scope.h"
#include "taviro_ai.h"

namespace lum::taviro {

// Runs an acquisition in which the kernel driver fills a buffer owned by the caller. Both start
// calls convert their request to a FaiRequest for FaiStart, which checks it, prepares pacer,
// control register and scan, asks the driver to start and then commits the parameters to the
// device record. Transfer and terminate work from that record: the buffer counts as two halves,
// and each transfer takes one and clears its ready flag. The caller must keep the buffer allocated
// until terminate has stopped the driver and unlocked it.
#define TAV_PACER_CLOCK_MHZ 10u
#define TAV_PACER_PARK 255u /* PacerSetup: load the parking pair */

/* 255 loads the parking pair (2, 0), any other value the record's divisors */
VOID PacerSetup(DEVICE_DATA* privdata, INT8U rate) {
  // The divisors come from the record, so a rate other than 255 loads those of the last committed
  // start, not of a request still being checked.
  lum_pacer_setup(&lum_profile, (INT32S)privdata->fd, rate, privdata->divisor1, privdata->divisor2);
}

size_t TavSampleBytes(INT32U count) {
#if SIZE_MAX / 2 < UINT32_MAX
  // Needed only where size_t is 32 bits: 0x80000000 samples would need 2^32 bytes and wrap to 0.
  // The 0 returned here makes FaiStart refuse the count.
  if (count > SIZE_MAX / sizeof(INT16U)) return 0;
#endif
  return (size_t)count * sizeof(INT16U);
}

/* one start request, single channel or scan, as the host gave it */
typedef struct FaiRequest {
  INT8U scan;
  INT16U trig_src;
  INT32U rate;
  INT16U start;
  INT16U nchan;
  // For a single channel this points to a local of DLL_FAIIntStart, so it must not be kept beyond
  // the call.
  INT16U* gains;
  INT16U* buffer;
  INT32U count;
  INT16U cyclic;
  INT16U intr_count;
} FaiRequest;

INT32S TavStartError(int err) {
  if (err == EFAULT) return ERR_BAD_ADDRESS;
  if (err == EINVAL) return ERR_INVALID_PARAM;
  return ERR_DRIVER_IO;
}

INT32S TavStartBusy(DEVICE_DATA* dev, INT8U scan) {
  const INT32S fd = (INT32S)dev->fd;
  if (kBoard.fai_busy_request) {
    // The driver's own busy state is asked first, on boards that have the request; the register
    // test below still follows when it reports idle.
    INT8U status = 0;
    if (ioctl(fd, scan ? LUM_IOC_INT_SCAN_BUSY : LUM_IOC_INT_BUSY, &status) != 0) return ERR_DRIVER_IO;
    if (status != 0) return ERR_ACQUISITION_BUSY;
  }
  // The low three bits must be zero for a start: 0x0040 counts as free, 0x0043 gives source 3 and
  // is refused.
  const INT16U source = (INT16U)(uInpw(fd, TAV_REG_CONTROL) & 0x07u);
  if (source != 0) {
    // Only a single-channel start on a board that names a busy source can get the acquisition code
    // here; a scan gets ERR_COUNTER_BUSY for the same register value.
    if (!scan && kBoard.fai_busy_source != 0 && source == kBoard.fai_busy_source) return ERR_ACQUISITION_BUSY;
    return ERR_COUNTER_BUSY;
  }
  return ERR_NONE;
}

// Call it only after the driver has accepted the start: user_buf and conv_num set here decide what
// DLL_FAITransfer copies and how much DLL_FAITerminate unlocks.
VOID TavCommitStart(DEVICE_DATA* dev, const TavAcquisition& a) {
  dev->sample_rate = a.rate;
  dev->user_buf = a.buffer;
  dev->conv_num = a.count;
  dev->int_cnt = a.intr_count;
  dev->cyclic = a.cyclic;
  dev->clk_src = a.clk_src;
  dev->trig_mode = a.trig_mode;
  dev->divisor1 = a.divisor1;
  dev->divisor2 = a.divisor2;
  dev->half_fifo_size = a.half_fifo;
  dev->fai_running = 1;
}

/*
 * Everything is checked into locals first; the device record takes the new acquisition only
 * once the kernel has accepted it, so a refused start leaves a finished acquisition (its
 * buffer, length and lock) as it was.
 */
static INT32S FaiStart(DEVICE_DATA* dev, const FaiRequest* rq) {
  const INT32S fd = (INT32S)dev->fd;
  INT32S rc = TavStartBusy(dev, rq->scan);
  if (rc != ERR_NONE) return rc;

  INT16U d1 = 0, d2 = 0;
  GetPacerRate(TAV_PACER_CLOCK_MHZ, rq->rate, &d1, &d2);
  const TaviroVariant* v = FindVariant(dev->device_type);
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  const INT16U half_fifo = v->half_fifo;
  if (rq->rate > kBoard.fai_rate_limit) return ERR_INVALID_SAMPLE_RATE;
  if (rq->trig_src > 1) return ERR_INVALID_TRIGGER_SOURCE;

  const INT16U phys = v->phys_chans;
  if (rq->scan) {
    /* no channels at all is refused here, before the count is divided by them */
    if (rq->nchan == 0 || rq->nchan > phys || rq->start > phys - 1) return ERR_INVALID_CHANNEL;
  } else if (rq->start > phys - 1) {
    return ERR_INVALID_CHANNEL;
  }
  // Samples are 16 bits wide, so an odd address is refused too, with the same code as a null one.
  if (rq->buffer == NULL || ((uintptr_t)rq->buffer & 1u)) return ERR_NULL_POINTER;
  const INT32U per_scan = rq->scan ? rq->nchan : 1u;
  const size_t bytes = TavSampleBytes(rq->count);
  // The count covers all channels together and must be even, so that it splits into halves, and a
  // multiple of both scan length and half FIFO. With 3 channels and a half FIFO of 512, 1536
  // passes but 1024 fails, since 1024 % 3 is 1.
  if (rq->count == 0 || (rq->count & 1u) || rq->count % per_scan || rq->count % half_fifo || bytes == 0)
    return ERR_INVALID_TRANSFER_RANGE;

  // From here on the hardware changes: a later refusal leaves the pacer parked and control bits
  // cleared, while the acquisition fields of the record still describe the previous run.
  PacerSetup(dev, TAV_PACER_PARK);
  if (rq->scan) {
    uOutpw(fd, TAV_REG_CONTROL, (INT16U)(uInpw(fd, TAV_REG_CONTROL) & kBoard.fai_scan_ctrl));
  } else {
    // Up to two masks are applied, each with its own write; a zero mask ends the list.
    for (INT32U i = 0; i < 2 && kBoard.fai_single_ctrl[i] != 0; i++)
      uOutpw(fd, TAV_REG_CONTROL, (INT16U)(uInpw(fd, TAV_REG_CONTROL) & kBoard.fai_single_ctrl[i]));
  }
  rc = AIRangeSet((PTR_T)dev, rq->start, (INT16U)per_scan, rq->gains, 0);
  if (rc != ERR_NONE) return rc;

  lum_int_user req;
  // Fields not set below reach the driver as 0 instead of stack contents.
  memset(&req, 0, sizeof req);
  req.trig_src = rq->trig_src;
  req.divisor1 = d1;
  req.divisor2 = d2;
  req.cyclic = rq->cyclic;
  req.intrcount = rq->intr_count;
  req.samplerate = rq->rate;
  // Counted in samples; the length in bytes goes to TavIssueStart separately.
  req.bufsize = rq->count;
  req.userptr = rq->buffer;
  req.half_fifo_size = half_fifo;

  rc = TavIssueStart(fd, rq->scan ? LUM_IOC_INT_SCAN_START : LUM_IOC_INT_START, &req, rq->buffer, bytes);
  if (rc != ERR_NONE) return rc;
  TavCommitStart(dev, {.rate = rq->rate, .buffer = rq->buffer, .count = rq->count, .intr_count = rq->intr_count,
                       .cyclic = rq->cyclic, .clk_src = rq->trig_src, .trig_mode = 0, .divisor1 = d1,
                       .divisor2 = d2, .half_fifo = half_fifo});
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_FAIIntStart(PTR_T phandle, PT_FAIIntStart* lpFAIIntStart) {
  if (phandle == 0) return ERR_INVALID_HANDLE;
  if (lpFAIIntStart == NULL) return ERR_INVALID_PARAM;
  INT16U gain = lpFAIIntStart->gain;
  FaiRequest rq = {.scan = 0,
                   .trig_src = lpFAIIntStart->TrigSrc,
                   .rate = lpFAIIntStart->SampleRate,
                   .start = lpFAIIntStart->chan,
                   .nchan = 1,
                   .gains = &gain,
                   .buffer = lpFAIIntStart->buffer,
                   .count = lpFAIIntStart->count,
                   .cyclic = lpFAIIntStart->cyclic,
                   .intr_count = lpFAIIntStart->IntrCount};
  return FaiStart((DEVICE_DATA*)phandle, &rq);
}

DLL_EXPORT INT32S DLL_FAIIntScanStart(PTR_T phandle, PT_FAIIntScanStart* lpFAIIntScanStart) {
  if (phandle == 0) return ERR_INVALID_HANDLE;
  if (lpFAIIntScanStart == NULL) return ERR_INVALID_PARAM;
  FaiRequest rq = {.scan = 1,
                   .trig_src = lpFAIIntScanStart->TrigSrc,
                   .rate = lpFAIIntScanStart->SampleRate,
                   .start = lpFAIIntScanStart->StartChan,
                   .nchan = lpFAIIntScanStart->NumChans,
                   .gains = lpFAIIntScanStart->GainList,
                   .buffer = lpFAIIntScanStart->buffer,
                   .count = lpFAIIntScanStart->count,
                   .cyclic = lpFAIIntScanStart->cyclic,
                   .intr_count = lpFAIIntScanStart->IntrCount};
  return FaiStart((DEVICE_DATA*)phandle, &rq);
}

DLL_EXPORT INT32S DLL_FAICheck(PTR_T phandle, PT_FAICheck* lpFAICheck) {
  const DEVICE_DATA* dev = (const DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (lpFAICheck == NULL) return ERR_INVALID_PARAM;
  // The driver works directly on the caller's structure. ERR_NONE means that the query succeeded,
  // not that the acquisition is complete.
  if (ioctl((INT32S)dev->fd, LUM_IOC_FAI_CHECK, lpFAICheck) < 0) return ERR_DRIVER_IO;
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_FAITransfer(PTR_T phandle, PT_FAITransfer* lpFAITransfer) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (lpFAITransfer == NULL) return ERR_INVALID_PARAM;
  if (dev->user_buf == NULL || lpFAITransfer->DataBuffer == NULL) return ERR_NULL_POINTER;
  // After a start with 2048 samples, only start 0 or 1024 with a count of exactly 1024 is
  // accepted.
  const INT32U half = dev->conv_num / 2u;
  const INT32U start = lpFAITransfer->start;
  if (start != 0 && start != half) return ERR_INVALID_PARAM;
  if (lpFAITransfer->count != half) return ERR_INVALID_TRANSFER_RANGE;

  if (lpFAITransfer->DataType == 0) {
    // The destination needs room for half a buffer of INT16U here, but of FP32 for type 1: with
    // 1024 samples, 2048 against 4096 bytes.
    memcpy(lpFAITransfer->DataBuffer, dev->user_buf + start, (size_t)half * sizeof(INT16U));
  } else if (lpFAITransfer->DataType == 1) {
    INT32S rc = TavTransferVolts(dev, start, half, (FP32*)lpFAITransfer->DataBuffer);
    // Returns before the flag is cleared, so a half whose conversion failed stays marked as ready.
    if (rc != ERR_NONE) return rc;
  } else {
    return ERR_INVALID_PARAM;
  }

  /* the half just taken may be filled again */
  INT32U flag = start == 0 ? EVT_AI_LOW_HALF_READY : EVT_AI_HIGH_HALF_READY;
  // Must follow the copy: cleared earlier, the driver could refill the half while it is still
  // being read.
  if (ioctl((INT32S)dev->fd, LUM_IOC_CLEAR_FLAG, &flag) < 0) return ERR_DRIVER_IO;
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_FAITerminate(PTR_T phandle) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (kBoard.fai_running_guard && !dev->fai_running) return ERR_NONE;
  const INT32S fd = (INT32S)dev->fd;
  // The driver is stopped before the buffer is unlocked, and a failed stop returns with the lock
  // still in place.
  if (ioctl(fd, LUM_IOC_FAI_STOP, 0) < 0) return ERR_DRIVER_IO;
  /* counters 1 and 2: mode 4, BCD, count 0 */
  lum_timer_set(&lum_profile.port, fd, TAV_REG_TIMER_CTRL, TAV_REG_COUNTER1, 0x79, 0);
  lum_timer_set(&lum_profile.port, fd, TAV_REG_TIMER_CTRL, TAV_REG_COUNTER2, 0xB9, 0);
  // Pointer and length stay in the record, so the last halves can still be transferred while the
  // caller keeps the buffer. A failed unlock does not change the result.
  if (dev->user_buf != NULL && dev->conv_num != 0) (void)munlock(dev->user_buf, TavSampleBytes(dev->conv_num));
  return ERR_NONE;
}

}  // namespace lum::taviro

/*
 * DMA acquisition (FID 101): up to 1000000 S/s into the caller's buffer, in halves of the
 * 512-sample FIFO half. Above 800000 S/s the converter runs in its high-rate mode, which serves
 * one channel only; a list that mixes unipolar and bipolar ranges settles too slowly above
 * 250000 S/s. The checks come in the board's order; the control-register writes and the queue
 * come before the polarity check, which needs the programmed codes.
 */
#include <stdint.h>
#include <string.h>

#include "fai_request.h"
#include "kalvor.h"
#include "taviro_ai.h"

namespace lum::taviro {

#define KAL_PACER_CLOCK_MHZ 10u
#define KAL_DMA_RATE_MIN 154u
#define KAL_DMA_RATE_MAX 1000000u
#define KAL_HIGH_RATE_ABOVE 800000u  /* one channel only, high-rate mode */
#define KAL_MIXED_RATE_MAX 250000u   /* unipolar and bipolar codes in one list */
#define KAL_DMA_COUNT_MAX 0x100000u
#define KAL_CTRL_KEEP_DMA 0x9040u    /* bit 15, high-rate bit and counter bit survive the set-up */
#define KAL_CTRL_NORMAL_RATE 0x80FFu /* clears the high-rate bit */

/* the programmed scan mixes unipolar (16 and above) and bipolar codes */
static INT8U MixedPolarity(const DEVICE_DATA* dev, INT16U num) {
  INT16U unipolar = 0;
  for (INT16U k = 0; k < num; k++)
    if (dev->gain_array[dev->scan_list[k] % TAV_MAX_CHANS] >= 16u) unipolar++;
  return unipolar != 0 && unipolar != num;
}

extern "C" DLL_EXPORT INT32S DLL_FAIDmaExStart(PTR_T phandle, PT_FAIDmaExStart* lpFAIDmaExStart) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  INT32S rc = TavStartBusy(dev, 0); /* before the table is looked at */
  if (rc != ERR_NONE) return rc;
  if (lpFAIDmaExStart == NULL) return ERR_INVALID_PARAM;
  const PT_FAIDmaExStart& p = *lpFAIDmaExStart;
  const TaviroVariant* v = FindVariant(dev->device_type);
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  const INT32U rate = p.SampleRate;
  if (rate < KAL_DMA_RATE_MIN || rate > KAL_DMA_RATE_MAX) return ERR_INVALID_SAMPLE_RATE;
  const INT16U half_fifo = v->half_fifo;
  INT16U d1 = 0, d2 = 0;
  GetPacerRate(KAL_PACER_CLOCK_MHZ, rate, &d1, &d2);
  if (p.ClockSrc > 1) return ERR_INVALID_CLOCK_SOURCE;
  if (p.TrigMode != 0) return ERR_FUNCTION_NOT_SUPPORTED;
  const INT16U phys = v->phys_chans;
  if (p.NumChans == 0 || p.NumChans > phys || p.StartChan > phys - 1) return ERR_INVALID_CHANNEL;
  if (p.buffer0 == NULL || ((uintptr_t)p.buffer0 & 1u)) return ERR_NULL_POINTER;
  const INT32U count = p.count;
  if (count == 0 || count > KAL_DMA_COUNT_MAX || (count & 1u) || count % p.NumChans || count % half_fifo)
    return ERR_INVALID_TRANSFER_RANGE;
  if (p.GainList == NULL) return ERR_NULL_POINTER;
  if (p.NumChans > 1 && rate > KAL_HIGH_RATE_ABOVE) return ERR_INVALID_SAMPLE_RATE;

  const INT32S fd = (INT32S)dev->fd;
  uOutpw(fd, TAV_REG_CONTROL, (INT16U)(uInpw(fd, TAV_REG_CONTROL) & KAL_CTRL_KEEP_DMA));
  if (rate <= KAL_HIGH_RATE_ABOVE)
    uOutpw(fd, TAV_REG_CONTROL, (INT16U)(uInpw(fd, TAV_REG_CONTROL) & KAL_CTRL_NORMAL_RATE));
  else
    uOutpw(fd, TAV_REG_CONTROL, (INT16U)(uInpw(fd, TAV_REG_CONTROL) | KAL_CTRL_HIGH_RATE));
  rc = AIRangeSet(phandle, p.StartChan, p.NumChans, p.GainList, 0);
  if (rc != ERR_NONE) return rc;
  if (p.NumChans > 1 && rate > KAL_MIXED_RATE_MAX && MixedPolarity(dev, p.NumChans)) return ERR_INVALID_SAMPLE_RATE;

  /* the request carries the clock source in trig_src; the kernel takes the pacer from it */
  lum_dma_user req = DmaRecord({.buf = p.buffer0, .count = count, .trig_src = p.ClockSrc, .cyclic = p.CyclicMode,
                                .clocksrc = 0, .samplerate = rate, .half_fifo = half_fifo, .divisor1 = d1,
                                .divisor2 = d2});
  rc = TavIssueStart(fd, LUM_IOC_DMA_START, &req, p.buffer0, TavSampleBytes(count));
  if (rc != ERR_NONE) return rc;
  TavCommitStart(dev, {.rate = rate, .buffer = p.buffer0, .count = count, .intr_count = 0, .cyclic = p.CyclicMode,
                       .clk_src = p.ClockSrc, .trig_mode = p.TrigMode, .divisor1 = d1, .divisor2 = d2,
                       .half_fifo = half_fifo});
  return ERR_NONE;
}

}  // namespace lum::taviro

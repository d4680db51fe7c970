// Interrupt and DMA acquisition: starts, status, transfer, stop and overrun clearing.
#include <errno.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <cstring>

#include "dll_ops.h"
#include "fai_request.h"

namespace lum::pendrak {
namespace {

// the highest rate a range code allows on the HG module, by (code AND 3)
constexpr INT32U kHgRateLimit[4] = {100000, 35000, 7000, 770};

// the count rule of the interrupt starts: at least one interrupt block, whole 1024 blocks
bool IntCountOk(INT32U count, INT16U intr_count) {
  return count != 0 && count >= intr_count && (intr_count != 1024 || count % 1024 == 0);
}
bool IntrCountOk(INT16U intr_count) { return intr_count == 1 || intr_count == 1024; }
// the DMA buffer: even, at least 2048 samples
bool DmaCountOk(INT32U count) { return count != 0 && count % 2 == 0 && count >= kMinDmaCount; }

bool RateOk(const Variant* v, INT16U code, INT32U rate) {
  switch (v->rate_limit) {
    case RateLimit::Fixed: return rate <= kMaxRate;
    case RateLimit::ByRange: return rate <= kHgRateLimit[code & 3u];
    case RateLimit::None:
    default: return true;
  }
}

// user_pacer_setup(255), then the park: each pacer counter gets one low byte and waits for the
// kernel driver, which loads the divisors of the request
VOID ProgramAndParkPacer(DEVICE_DATA* d) {
  const INT32S fd = Fd(d);
  INT16U d1 = 0, d2 = 0;
  GetPacerRate(1, kPacerParkRate, &d1, &d2);
  lum_pacer_load(&lum_profile, fd, d1, d2);
  uOutp(fd, REG_TIMER_CTRL, 0xB4);
  uOutp(fd, REG_COUNTER2, 0);
  uOutp(fd, REG_TIMER_CTRL, 0x74);
  uOutp(fd, REG_COUNTER1, 0);
  uOutp(fd, REG_TRIGGER, 0);
}

// the scan programming shared by the interrupt and DMA scans: each channel of the list gets its
// range code; the range codes are kept by channel number (gain_array) and by list position
// (GainArray)
VOID ProgramScan(DEVICE_DATA* d, INT16U start, INT16U num, const INT16U* codes) {
  const INT32S fd = Fd(d);
  const INT16U m = d->DevCfg.usChanConfig ? 8 : 16;
  for (INT16U k = 0; k < num; ++k) {
    const INT16U j = WrapChannel(start, k, m);
    d->gain_array[j] = codes[k];
    uOutp(fd, REG_MUX, static_cast<INT8U>(j | j << 4));
    uOutp(fd, REG_AD_HIGH, static_cast<INT8U>(codes[k]));
  }
  const INT16U stop = WrapChannel(start, num - 1u, m);
  d->StopChan = stop;
  uOutp(fd, REG_MUX, static_cast<INT8U>(stop << 4 | start));
  std::memcpy(d->GainArray, codes, num * sizeof codes[0]);
}

// one channel: the multiplexer on it alone, its range code
VOID ProgramChannel(DEVICE_DATA* d, INT16U chan, INT16U gain) {
  uOutp(Fd(d), REG_MUX, static_cast<INT8U>(chan | chan << 4));
  uOutp(Fd(d), REG_AD_HIGH, static_cast<INT8U>(gain));
  d->gain_array[chan] = gain;
}

// what the kernel is asked for, by either kind of start
struct Acquisition {
  INT32U rate;
  INT16U* buffer;
  INT32U count;
  INT16U trig_src, cyclic, intr_count;
  INT16U chan;             // single channel
  INT16U start, num;       // scans
};

// request 0x6106 with the divisors of the caller's rate, the buffer locked for it;
// EBUSY is 43, any other refusal 10
INT32S StartInterrupt(DEVICE_DATA* d, const Acquisition& a) {
  lum_int_user req;
  std::memset(&req, 0, sizeof req);
  GetPacerRate(1, a.rate, &req.divisor1, &req.divisor2);
  req.samplerate = a.rate;
  req.userptr = a.buffer;
  req.bufsize = a.count;
  req.trig_src = a.trig_src;
  req.cyclic = a.cyclic;
  req.intrcount = a.intr_count;
  req.chan = a.chan;
  req.startchan = a.start;
  req.numchan = a.num;
  // a refused start gives its lock back at once; an accepted one keeps it until the stop
  INT32U locked = 0;
  if (LockedRequest(Fd(d), LUM_IOC_INT_START, &req, a.buffer, a.count, &locked) != 0)
    return errno == EBUSY ? ERR_ACQUISITION_BUSY : ERR_INVALID_PARAM;
  // the lock of an earlier acquisition that ended without a stop (locks do not nest: the same
  // buffer again stays locked)
  if (d->locked_buf != a.buffer || d->locked_samples != a.count) ReleaseLockedBuffer(d);
  d->locked_buf = a.buffer;
  d->locked_samples = a.count;
  __atomic_store_n(&d->locked, locked, __ATOMIC_RELEASE);
  return ERR_NONE;
}

// the pacer and DMA request enabled, software triggering
VOID EnableDma(DEVICE_DATA* d) {
  uOutp(Fd(d), REG_CONTROL, CONTROL_PACER_DMA);
  uOutp(Fd(d), REG_TRIGGER, 0);
}

// request 0x6105; a refusal answers the kernel's error number negated
INT32S StartDma(DEVICE_DATA* d, const Acquisition& a) {
  INT16U d1 = 0, d2 = 0;
  GetPacerRate(1, a.rate, &d1, &d2);
  lum_dma_user req = DmaRecord({a.buffer, a.count, a.trig_src, 0, 0, a.rate, kDmaHalfFifo, d1, d2});
  req.startchan = a.start;
  req.numchan = a.num;
  if (ioctl(Fd(d), LUM_IOC_DMA_START, &req) < 0) return NegatedLastError(d);
  return ERR_NONE;
}

// the parameters both DMA starts store before their checks
VOID StoreDmaParameters(DEVICE_DATA* d, INT16U* buffer, INT32U count, INT32U rate, INT16U trig_src) {
  d->Buffer = buffer;
  d->ConvNum = count;
  d->sample_rate = rate;
  d->trig_src = trig_src;
  d->cyclic = 0;  // a DMA acquisition runs once
  d->overrun_flag = 1;
}

bool OddAddress(const VOID* p) { return (reinterpret_cast<uintptr_t>(p) & 1u) != 0; }

}  // namespace

extern "C" DLL_EXPORT INT32S DLL_FAIIntStart(PTR_T phandle, PT_FAIIntStart* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  if (p->TrigSrc != 0) return ERR_FUNCTION_NOT_SUPPORTED;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (p->chan > d->usMuxChanCount - 1) return ERR_INVALID_CHANNEL;
  if (p->buffer == nullptr) return ERR_INVALID_BUFFER;
  if (!IntrCountOk(p->IntrCount)) return ERR_INVALID_INTR_COUNT;
  const Variant* dv = FindVariant(d->device_type);
  if (dv == nullptr || !dv->interrupt_acq) return ERR_BOARD_NOT_SUPPORTED;
  if (p->gain > dv->highest_code) return ERR_INVALID_GAIN;
  if (!IntCountOk(p->count, p->IntrCount) || p->count > SIZE_MAX / 2) return ERR_INVALID_TRANSFER_RANGE;
  const Variant* bv = FindVariant(d->DevCfg.dwBoardID);
  if (p->SampleRate == 0 || (bv && !RateOk(bv, p->gain, p->SampleRate))) return ERR_INVALID_SAMPLE_RATE;

  d->ConvNum = p->count;
  d->Buffer = p->buffer;
  d->GainCode = p->gain;
  d->GainArraySize = 0;
  d->StartChan = d->StopChan = p->chan;
  d->IntrCount = p->IntrCount;
  d->cyclic = p->cyclic;
  ProgramAndParkPacer(d);
  ProgramChannel(d, p->chan, p->gain);
  return StartInterrupt(d, {p->SampleRate, p->buffer, p->count, p->TrigSrc, p->cyclic, p->IntrCount, p->chan, 0, 0});
}

extern "C" DLL_EXPORT INT32S DLL_FAIIntScanStart(PTR_T phandle, PT_FAIIntScanStart* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (p->TrigSrc != 0) return ERR_FUNCTION_NOT_SUPPORTED;
  if (p->buffer == nullptr) return ERR_INVALID_BUFFER;
  if (!IntrCountOk(p->IntrCount)) return ERR_INVALID_INTR_COUNT;
  const Variant* v = FindVariant(d->DevCfg.dwBoardID);
  if (v == nullptr || !v->interrupt_acq) return ERR_BOARD_NOT_SUPPORTED;
  if (p->GainList == nullptr || p->NumChans == 0) return ERR_INVALID_PARAM;
  for (INT16U k = 0; k < p->NumChans; ++k)
    if (p->GainList[k] > v->highest_code) return ERR_INVALID_GAIN;
  if (p->NumChans > d->usMuxChanCount || p->StartChan > d->usMuxChanCount - 1) return ERR_INVALID_CHANNEL;
  if (!IntCountOk(p->count, p->IntrCount)) return ERR_INVALID_TRANSFER_RANGE;
  if (p->SampleRate == 0 || p->SampleRate > kMaxRate) return ERR_INVALID_SAMPLE_RATE;
  d->ConvNum = p->count;
  d->GainArraySize = p->NumChans;
  d->StartChan = p->StartChan;
  d->IntrCount = p->IntrCount;
  d->Buffer = p->buffer;
  d->cyclic = p->cyclic;
  if (p->count > kMaxBlockCount || p->count % 2 != 0 || p->count % p->NumChans != 0) return ERR_INVALID_TRANSFER_RANGE;

  ProgramAndParkPacer(d);
  ProgramScan(d, p->StartChan, p->NumChans, p->GainList);
  return StartInterrupt(d, {p->SampleRate, p->buffer, p->count, p->TrigSrc, p->cyclic, p->IntrCount, 0,
                            p->StartChan, p->NumChans});
}

extern "C" DLL_EXPORT INT32S DLL_FAIDmaStart(PTR_T phandle, PT_FAIDmaStart* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  StoreDmaParameters(d, p->buffer, p->count, p->SampleRate, p->TrigSrc);
  d->dmaflag = 1;
  if (d->trig_src != 0) return ERR_FUNCTION_NOT_SUPPORTED;
  if (p->chan > d->usMuxChanCount - 1) return ERR_INVALID_CHANNEL;
  if (!DmaCountOk(p->count)) return ERR_INVALID_TRANSFER_RANGE;
  if (d->Buffer == nullptr) return ERR_INVALID_BUFFER;
  if (p->SampleRate == 0) return ERR_INVALID_SAMPLE_RATE;  // before the divisors are computed
  const Variant* v = FindVariant(d->device_type);
  if (v == nullptr || !v->dma) return ERR_BOARD_NOT_SUPPORTED;
  if (p->SampleRate > kMaxRate) return ERR_INVALID_SAMPLE_RATE;
  if (p->gain > v->highest_code) return ERR_INVALID_GAIN;
  d->half_fifo_size = kDmaHalfFifo;
  if (d->clk_src > 1) return ERR_INVALID_CLOCK_SOURCE;
  if (OddAddress(p->buffer)) return ERR_NULL_POINTER;
  if (p->count > kMaxBlockCount || p->count % kDmaHalfFifo != 0) return ERR_INVALID_TRANSFER_RANGE;

  ProgramAndParkPacer(d);
  EnableDma(d);
  ProgramChannel(d, p->chan, p->gain);
  return StartDma(d, {p->SampleRate, p->buffer, p->count, p->TrigSrc, 0, 0, p->chan, 0, 0});
}

extern "C" DLL_EXPORT INT32S DLL_FAIDmaScanStart(PTR_T phandle, PT_FAIDmaScanStart* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  StoreDmaParameters(d, p->buffer, p->count, p->SampleRate, p->TrigSrc);
  if (p->NumChans > d->usMuxChanCount) return ERR_INVALID_CHANNEL;
  if (p->NumChans == 0 || p->GainList == nullptr) return ERR_INVALID_PARAM;
  if (!DmaCountOk(p->count)) return ERR_INVALID_TRANSFER_RANGE;
  if (d->Buffer == nullptr) return ERR_INVALID_BUFFER;
  if (p->SampleRate == 0) return ERR_INVALID_SAMPLE_RATE;  // before the divisors are computed
  const Variant* v = FindVariant(d->device_type);
  if (v == nullptr || !v->dma_scan) return ERR_BOARD_NOT_SUPPORTED;
  if (p->SampleRate > kMaxRate) return ERR_INVALID_SAMPLE_RATE;
  d->half_fifo_size = kDmaHalfFifo;
  if (d->clk_src > 1) return ERR_INVALID_CLOCK_SOURCE;
  if (p->StartChan > d->usMuxChanCount - 1) return ERR_INVALID_CHANNEL;
  for (INT16U k = 0; k < p->NumChans; ++k)
    if (p->GainList[k] > v->highest_code) return ERR_INVALID_GAIN;
  if (d->trig_src != 0) return ERR_FUNCTION_NOT_SUPPORTED;
  if (OddAddress(p->buffer)) return ERR_NULL_POINTER;
  if (p->count > kMaxBlockCount || p->count % p->NumChans != 0 || p->count % kDmaHalfFifo != 0)
    return ERR_INVALID_TRANSFER_RANGE;

  ProgramAndParkPacer(d);
  EnableDma(d);
  d->GainArraySize = p->NumChans;
  d->StartChan = p->StartChan;
  ProgramScan(d, p->StartChan, p->NumChans, p->GainList);
  return StartDma(d, {p->SampleRate, p->buffer, p->count, p->TrigSrc, 0, 0, 0, p->StartChan, p->NumChans});
}

extern "C" DLL_EXPORT INT32S DLL_FAICheck(PTR_T phandle, PT_FAICheck* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  const int rc = ioctl(Fd(d), LUM_IOC_FAI_CHECK, p);
  return rc < 0 ? ERR_INVALID_PARAM : static_cast<INT32S>(rc);
}

extern "C" DLL_EXPORT INT32S DLL_FAITransfer(PTR_T phandle, PT_FAITransfer* p) {
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (p->DataBuffer == nullptr) return ERR_NULL_POINTER;
  // the window lies inside the acquisition buffer (written so that no sum can wrap)
  if (p->count == 0 || p->count > d->ConvNum || p->start > d->ConvNum - p->count) return ERR_INVALID_TRANSFER_RANGE;
  if (d->Buffer == nullptr) return ERR_INVALID_BUFFER;
  // the kernel brings the window up to date; a refusal is reported, the copy still happens
  const INT32S rc = ioctl(Fd(d), LUM_IOC_FAI_TRANSFER, p) < 0 ? ERR_INVALID_PARAM : ERR_NONE;
  const INT16U* src = d->Buffer + p->start;
  if (p->DataType == 0) {
    std::memcpy(p->DataBuffer, src, p->count * sizeof src[0]);
    return rc;
  }
  if (p->DataType != 1) return ERR_INVALID_PARAM;
  FP32* out = static_cast<FP32*>(p->DataBuffer);
  for (INT32U i = 0; i < p->count; ++i) {
    FP32 fs = 0;
    INT16U offset = 0;
    if (!GetScaleInfo(d, d->gain_array[src[i] & 0x0Fu], &fs, &offset)) return ERR_INVALID_GAIN;
    out[i] = ScaleSample(src[i], fs, offset, 4095);
  }
  return rc;
}

extern "C" DLL_EXPORT INT32S DLL_FAIStop(PTR_T phandle) {
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (ioctl(Fd(d), LUM_IOC_FAI_STOP, 0) < 0) return NegatedLastError(d);
  ReleaseLockedBuffer(d);
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_ClearOverrun(PTR_T phandle) {
  DEVICE_DATA* d = Dev(phandle);
  if (d == nullptr) return ERR_INVALID_HANDLE;
  if (ioctl(Fd(d), LUM_IOC_CLEAR_OVERRUN, 0) < 0) return NegatedLastError(d);
  return ERR_NONE;
}

}  // namespace lum::pendrak

/*
 * Analog input: the channel table, polled conversions and scaling (FIDs 3, 5, 6, 7, 9, 10, 11).
 * The board steps through its configured scan by itself; a polled conversion takes the next
 * channel of that scan, so the channel arguments are only checked here.
 *
 * A conversion that never arrives is reported as ERR_TIMEOUT and nothing is stored: the value 70
 * is never handed out as if it were a sample.
 */
#include "ULorvek.h"

namespace lum::lorvek {

bool CheckGain(INT16U gain) { return gain <= kMaxGainArg && max_volt_Lorvek[gain] != 0.0f; }

INT32S GetScaleInfo(INT16U gain, FP32* max_volt, INT16U* gain_offset) {
  if (!CheckGain(gain)) return ERR_INVALID_GAIN;
  *max_volt = max_volt_Lorvek[gain];
  *gain_offset = gain > 15 ? 0 : 0x8000;
  return ERR_NONE;
}

FP32 AIScale(INT16U raw, FP32 max_volt, INT16U gain_offset) {
  /* the difference is signed: a bipolar reading below the offset is a negative voltage */
  const INT32S diff = (INT32S)raw - (INT32S)gain_offset;
  return (FP32)((FP64)diff * (FP64)max_volt / (65536.0 - (FP64)gain_offset));
}

INT32S CheckRangeSet(const DEVICE_DATA* dev, INT16U start, INT16U num, const INT16U* gain_list) {
  if (start >= kScanChannels || num == 0 || num > kScanChannels) return ERR_INVALID_CHANNEL;
  if (gain_list == nullptr) return ERR_INVALID_GAIN;
  if (num > LogicalChannels(dev->sd_mask)) return ERR_INVALID_CHANNEL;
  for (INT16U k = 0; k < num; ++k)
    if (!CheckGain(gain_list[k])) return ERR_INVALID_GAIN;
  return ERR_NONE;
}

INT32S ExAIRangeSet(DEVICE_DATA* dev, INT16U start, INT16U num, const INT16U* gain_list) {
  /* every code is checked before the first register write: a bad code leaves the table as it was */
  if (INT32S rc = CheckRangeSet(dev, start, num, gain_list)) return rc;
  const ScanPlan plan = PlanScan(dev->sd_mask, start, num, gain_list);
  const INT32S fd = Fd(dev);
  dev->num_chan = num;
  for (INT16U i = 0; i < plan.steps; ++i) {
    const ScanStep& s = plan.walk[i];
    dev->gain_array[s.channel] = s.code;
    uOutp(fd, REG_SCAN_START, s.channel);
    uOutp(fd, REG_SCAN_STOP, s.channel);
    uOutp(fd, REG_RANGE, s.byte);
  }
  uOutp(fd, REG_SCAN_START, (INT8U)plan.start);
  uOutp(fd, REG_SCAN_STOP, (INT8U)plan.stop);
  uOutp(fd, REG_DELAY, 0);
  uOutp(fd, REG_SCAN_END, 0);
  dev->start_chan = plan.start;
  dev->stop_chan = plan.stop;
  return ERR_NONE;
}

namespace {

VOID SetSource(INT32S fd, INT16U source) {
  uOutpw(fd, REG_CONTROL, (INT16U)((uInpw(fd, REG_CONTROL) & CTRL_KEEP) | source));
}

/* software trigger, FIFO wait, the settling delay, the sample */
INT32S GetOneSample(DEVICE_DATA* dev, INT16U delaytime, INT16U* sample) {
  const INT32S fd = Fd(dev);
  uOutp(fd, REG_AD_DATA, 1);
  INT32U polls = 0;
  while (polls < kSoftwarePolls && (uInp(fd, REG_STATUS) & STATUS_FIFO_EMPTY)) ++polls;
  if (polls == kSoftwarePolls) return ERR_TIMEOUT;
  for (INT16U n = 1; n < delaytime; ++n) (void)uInp(fd, REG_DELAY);
  *sample = uInpw(fd, REG_AD_DATA);
  return ERR_NONE;
}

}  // namespace

INT32S AIBinaryIn(DEVICE_DATA* dev, INT16U trigmode, INT16U* sample) {
  const INT32S fd = Fd(dev);
  if (trigmode == 0) {
    SetSource(fd, CTRL_SOFTWARE);
    const INT32S rc = GetOneSample(dev, kDelayReads, sample);
    SetSource(fd, 0); /* also after a time-out: a board left converting refuses every start */
    return rc;
  }
  if (trigmode == 1) {
    SetSource(fd, CTRL_EXTERNAL);
    INT32U polls = 0;
    while (polls < kExternalPolls && (uInp(fd, REG_STATUS) & STATUS_FIFO_EMPTY)) ++polls;
    const bool ready = polls < kExternalPolls;
    if (ready) *sample = uInpw(fd, REG_AD_DATA);
    uOutpw(fd, REG_CONTROL, (INT16U)(uInpw(fd, REG_CONTROL) & CTRL_KEEP & 0xFFF3u));
    return ready ? ERR_NONE : ERR_TIMEOUT;
  }
  return ERR_INVALID_TRIGGER_MODE;
}

namespace {

/* one conversion per logical channel; the board's scan skips the odd member of each pair */
INT32S ConvertLogical(DEVICE_DATA* dev, INT16U num, INT16U trigmode, INT16U* out) {
  for (INT16U k = 0; k < num; ++k)
    if (INT32S rc = AIBinaryIn(dev, trigmode, &out[k])) return rc;
  return ERR_NONE;
}

}  // namespace

}  // namespace lum::lorvek

using namespace lum;
using namespace lum::lorvek;

extern "C" {

DLL_EXPORT INT32S DLL_AIConfig(PTR_T phandle, PT_AIConfig* lpAIConfig) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpAIConfig == nullptr) return ERR_INVALID_PARAM;
  if (FindVariant(dev->device_type) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  return ExAIRangeSet(dev, lpAIConfig->DasChan, 1, &lpAIConfig->DasGain);
}

DLL_EXPORT INT32S DLL_MAIConfig(PTR_T phandle, PT_MAIConfig* lpMAIConfig) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpMAIConfig == nullptr) return ERR_INVALID_PARAM;
  if (FindVariant(dev->device_type) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  return ExAIRangeSet(dev, lpMAIConfig->StartChan, lpMAIConfig->NumChan, lpMAIConfig->GainArray);
}

DLL_EXPORT INT32S DLL_AIBinaryIn(PTR_T phandle, PT_AIBinaryIn* lpAIBinaryIn) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpAIBinaryIn == nullptr || lpAIBinaryIn->reading == nullptr) return ERR_INVALID_PARAM;
  if (lpAIBinaryIn->chan >= kScanChannels) return ERR_INVALID_CHANNEL;
  if (lpAIBinaryIn->TrigMode > 1) return ERR_INVALID_TRIGGER_MODE;
  return AIBinaryIn(dev, lpAIBinaryIn->TrigMode, lpAIBinaryIn->reading);
}

DLL_EXPORT INT32S DLL_AIVoltageIn(PTR_T phandle, PT_AIVoltageIn* lpAIVoltageIn) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpAIVoltageIn == nullptr) return ERR_INVALID_PARAM;
  const PT_AIVoltageIn& p = *lpAIVoltageIn;
  if (p.chan >= kScanChannels) return ERR_INVALID_CHANNEL;
  if (!CheckGain(p.gain)) return ERR_INVALID_GAIN;
  if (p.TrigMode > 1) return ERR_INVALID_TRIGGER_MODE;
  if (p.voltage == nullptr) return ERR_INVALID_PARAM;
  INT16U raw = 0;
  if (INT32S rc = AIBinaryIn(dev, p.TrigMode, &raw)) return rc;
  FP32 full = 0;
  INT16U offset = 0;
  (void)GetScaleInfo(p.gain, &full, &offset);
  *p.voltage = AIScale(raw, full, offset);
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_AIScale(PTR_T phandle, PT_AIScale* lpAIScale) {
  if (Dev(phandle) == nullptr) return ERR_INVALID_HANDLE;
  if (lpAIScale == nullptr || lpAIScale->voltage == nullptr) return ERR_INVALID_PARAM;
  /* MaxCount plays no part: the span is always the 16 bits above the offset */
  *lpAIScale->voltage = AIScale(lpAIScale->reading, lpAIScale->MaxVolt, lpAIScale->offset);
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_MAIBinaryIn(PTR_T phandle, PT_MAIBinaryIn* lpMAIBinaryIn) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpMAIBinaryIn == nullptr || lpMAIBinaryIn->ReadingArray == nullptr) return ERR_INVALID_PARAM;
  const PT_MAIBinaryIn& p = *lpMAIBinaryIn;
  if (p.NumChan == 0 || p.StartChan >= kScanChannels || p.NumChan > kScanChannels) return ERR_INVALID_PARAM;
  if (p.TrigMode > 1) return ERR_INVALID_TRIGGER_MODE;
  INT16U readings[kScanChannels];
  if (INT32S rc = ConvertLogical(dev, p.NumChan, p.TrigMode, readings)) return rc;
  for (INT16U k = 0; k < p.NumChan; ++k) p.ReadingArray[k] = readings[k];
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_MAIVoltageIn(PTR_T phandle, PT_MAIVoltageIn* lpMAIVoltageIn) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpMAIVoltageIn == nullptr) return ERR_INVALID_PARAM;
  const PT_MAIVoltageIn& p = *lpMAIVoltageIn;
  if (p.NumChan > kScanChannels) return ERR_INVALID_CHANNEL;
  if (p.GainArray == nullptr || p.VoltageArray == nullptr) return ERR_INVALID_PARAM;
  if (p.NumChan == 0 || p.StartChan >= kScanChannels) return ERR_INVALID_CHANNEL;
  if (p.TrigMode > 1) return ERR_INVALID_TRIGGER_MODE;
  /* one logical channel after the other; the first error ends the walk */
  for (INT16U k = 0; k < p.NumChan; ++k) {
    const INT16U gain = p.GainArray[k];
    if (!CheckGain(gain)) return ERR_INVALID_GAIN;
    INT16U raw = 0;
    if (INT32S rc = AIBinaryIn(dev, p.TrigMode, &raw)) return rc;
    FP32 full = 0;
    INT16U offset = 0;
    (void)GetScaleInfo(gain, &full, &offset);
    p.VoltageArray[k] = AIScale(raw, full, offset);
  }
  return ERR_NONE;
}

}  // extern "C"

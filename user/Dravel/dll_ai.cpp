/*
 * Analog input: the channel queue, polled conversions and scaling (FIDs 3, 5, 6, 7, 9, 10, 11,
 * 144, 145). The board steps through its programmed queue by itself; a polled conversion takes
 * the next entry, so the channel arguments are only checked here.
 */
#include <cmath>

#include "UDravel.h"
#include "dravel_queue.h"

namespace lum::dravel {

// The limit is tested first so that a large code never indexes past the table. A 0.0 entry marks a
// gap among the codes up to 19.
bool GainValid(INT16U code) { return code <= kMaxRangeCode && max_volt_Dravel[code] != 0.0f; }

INT16U IndependentInputs(INT32U sd_mask) { return QueueInputs(sd_mask); }

// Every check comes before the first port write, so a rejected request leaves both the board and
// the record as they were.
INT32S user_ai_range_set(DEVICE_DATA* dev, INT16U start_chan, INT16U num_chan, const INT16U* gain_list) {
  if (num_chan == 0) return ERR_INVALID_CHANNEL;
  for (INT32U k = 0; k < num_chan; ++k)
    if (!GainValid(gain_list[k])) return ERR_INVALID_GAIN;
  if (start_chan >= kChannels || num_chan > IndependentInputs(dev->sd_mask)) return ERR_INVALID_CHANNEL;

  // The plan pairs the codes with channels under the differential mask, so the k-th code need not
  // belong to channel start_chan + k.
  const QueuePlan plan = PlanQueue(dev->sd_mask, start_chan, num_chan, gain_list);
  const INT32S fd = Fd(dev);
  for (INT16U k = 0; k < plan.count; ++k) {
    const QueueEntry& e = plan.entries[k];
    dev->gain_array[k] = gain_list[k];
    // Start and stop are set to the same channel so that the range byte reaches that one entry;
    // the range must therefore be written last.
    uOutp(fd, REG_QUEUE_START, e.channel);
    uOutp(fd, REG_QUEUE_STOP, e.channel);
    uOutp(fd, REG_RANGE, e.range);
  }
  // The loop leaves start and stop on its last entry, so they are set again to span the whole
  // queue.
  uOutp(fd, REG_QUEUE_START, (INT8U)plan.start);
  uOutp(fd, REG_QUEUE_STOP, (INT8U)plan.stop);
  uOutp(fd, REG_QUEUE_END0, 0);
  uOutp(fd, REG_QUEUE_END1, 0);

  // The record is updated after the board and describes the queue now programmed. The two lengths
  // can differ, because num_chan includes the skipped odd channels of pairs and num_codes does
  // not.
  dev->start_chan = plan.start;
  dev->stop_chan = plan.stop;
  dev->num_chan = plan.num_chan;
  dev->num_codes = plan.count;
  return ERR_NONE;
}

/* software trigger and FIFO wait; `discard` readings are thrown away first (always 0 here) */
static INT32S user_get_sample(DEVICE_DATA* dev, INT16U discard, INT16U* reading) {
  const INT32S fd = Fd(dev);
  for (INT32U n = 0; n <= discard; ++n) {
    // The write triggers one conversion; its sample is ready once the FIFO is no longer empty.
    uOutp(fd, REG_AD_DATA, 1);
    INT32U polls = 0;
    while (polls < kSoftwarePolls && (uInp(fd, REG_STATUS) & STATUS_FIFO_EMPTY)) ++polls;
    // Reaching the limit means that each of the 2048 status reads found the FIFO empty, so there
    // is nothing to read.
    if (polls == kSoftwarePolls) return ERR_NO_CONVERSION;
    *reading = uInpw(fd, REG_AD_DATA);
  }
  return ERR_NONE;
}

INT32S user_gp_ai(DEVICE_DATA* dev, INT16U trig_mode, INT16U chan, INT16U* reading) {
  (void)chan; /* the board converts the next queue entry */
  const INT32S fd = Fd(dev);
  if (trig_mode == 0) {
    // Bits 6 and 15 survive while the old trigger bits are replaced: 0x8042 becomes 0x8041.
    uOutpw(fd, REG_CONTROL, (INT16U)((uInpw(fd, REG_CONTROL) & CTRL_KEEP) | CTRL_SOFTWARE));
    INT32S rc = user_get_sample(dev, 0, reading);
    if (rc != ERR_NONE) {
      /* leave the converter idle: a board left in software mode would refuse every start */
      uOutpw(fd, REG_CONTROL, (INT16U)(uInpw(fd, REG_CONTROL) & CTRL_KEEP));
      return rc;
    }
    // Clears the trigger bits but keeps bit 6, so a polled conversion does not change the clock
    // selection of counter 0.
    uOutpw(fd, REG_CONTROL, (INT16U)(uInpw(fd, REG_CONTROL) & 0x40u));
    return ERR_NONE;
  }
  if (trig_mode == 1) {
    // No conversion is started from here: the board waits for the external signal, and the loop
    // below gives up after 1000 status reads.
    uOutpw(fd, REG_CONTROL, (INT16U)((uInpw(fd, REG_CONTROL) & 0x40u) | CTRL_EXTERNAL));
    INT32U polls = 0;
    while (polls < kExternalPolls && (uInp(fd, REG_STATUS) & STATUS_FIFO_EMPTY)) ++polls;
    const bool ready = polls < kExternalPolls;
    if (ready) *reading = uInpw(fd, REG_AD_DATA);
    // The trigger is switched off on success and on timeout alike. After a timeout the caller's
    // reading has not been written.
    uOutpw(fd, REG_CONTROL, (INT16U)(uInpw(fd, REG_CONTROL) & 0x40u));
    return ready ? ERR_NONE : ERR_TIMEOUT;
  }
  // Other modes are refused before the board is touched.
  return ERR_INVALID_TRIGGER_MODE;
}

// Bit 4 of the code separates unipolar ranges (16 to 19, offset 0) from bipolar ones, whose zero
// volts lies at 32768. On a refused code neither output is written.
INT32S user_get_scale_info(INT16U code, FP32* max_volt, INT16U* offset) {
  if (!GainValid(code)) return ERR_INVALID_GAIN;
  *max_volt = max_volt_Dravel[code];
  *offset = (code & 0x10u) ? 0 : 32768;
  return ERR_NONE;
}

// Maps offset to 0 V and one count past max_count to max_volt. With 5 V, 65535 and 32768 the span
// is 32768, so reading 49152 gives 2.5 V and reading 0 gives -5 V. With 10 V and offset 0 the span
// is 65536, and reading 32768 gives 5 V.
INT32S user_gp_aiscale(INT16U reading, FP32 max_volt, INT32U max_count, INT32U offset, FP32* voltage) {
  /* signed arithmetic: a span of 0 (max_count = offset - 1) is as impossible as max_count = offset */
  const INT32S span = (INT32S)max_count - (INT32S)offset + 1;
  if (max_count == offset || span == 0) return ERR_INVALID_SCALE;
  *voltage = (FP32)(((FP64)reading - (FP64)offset) * (FP64)max_volt / (FP64)span);
  return ERR_NONE;
}

/* one conversion per logical input from the start channel: the walk skips the odd channel of
 * each pair (its sample is the pair's), so `num` conversions are made in all */
static INT32S ConvertInputs(DEVICE_DATA* dev, INT16U start, INT16U num, INT16U trig_mode, INT16U* out) {
  for (INT16U k = 0; k < num; ++k) {
    // The first error stops the walk with the earlier entries of `out` already filled, which is
    // why the callers pass a local array.
    INT32S rc = user_gp_ai(dev, trig_mode, (INT16U)((start + k) % kChannels), &out[k]);
    if (rc != ERR_NONE) return rc;
  }
  return ERR_NONE;
}

}  // namespace lum::dravel

using namespace lum;
using namespace lum::dravel;

extern "C" {

DLL_EXPORT INT32S DLL_AIConfig(PTR_T phandle, PT_AIConfig* lpAIConfig) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpAIConfig == nullptr) return ERR_INVALID_PARAM;
  const Variant* v = FindVariant(dev->device_type);
  if (v == nullptr || !v->ai_config) return ERR_BOARD_NOT_SUPPORTED;
  // Programs a queue of one entry, with the single gain field serving as a list of length one. It
  // replaces whatever queue was set before.
  return user_ai_range_set(dev, lpAIConfig->DasChan, 1, &lpAIConfig->DasGain);
}

DLL_EXPORT INT32S DLL_MAIConfig(PTR_T phandle, PT_MAIConfig* lpMAIConfig) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpMAIConfig == nullptr) return ERR_INVALID_PARAM;
  if (lpMAIConfig->GainArray == nullptr) return ERR_NULL_POINTER;
  // Channel count and codes are checked in user_ai_range_set; GainArray must hold NumChan codes.
  return user_ai_range_set(dev, lpMAIConfig->StartChan, lpMAIConfig->NumChan, lpMAIConfig->GainArray);
}

DLL_EXPORT INT32S DLL_AIBinaryIn(PTR_T phandle, PT_AIBinaryIn* lpAIBinaryIn) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpAIBinaryIn == nullptr) return ERR_INVALID_PARAM;
  if (lpAIBinaryIn->chan >= kChannels) return ERR_INVALID_CHANNEL;
  if (lpAIBinaryIn->reading == nullptr) return ERR_NULL_POINTER;
  return user_gp_ai(dev, lpAIBinaryIn->TrigMode, lpAIBinaryIn->chan, lpAIBinaryIn->reading);
}

DLL_EXPORT INT32S DLL_AIVoltageIn(PTR_T phandle, PT_AIVoltageIn* lpAIVoltageIn) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpAIVoltageIn == nullptr) return ERR_INVALID_PARAM;
  if (lpAIVoltageIn->chan >= kChannels) return ERR_INVALID_CHANNEL;
  // The gain is used here for scaling only and does not change the range on the board. The voltage
  // is right only if the converted queue entry was programmed with the same code.
  if (!GainValid(lpAIVoltageIn->gain)) return ERR_INVALID_GAIN;
  if (lpAIVoltageIn->voltage == nullptr) return ERR_NULL_POINTER;
  INT16U reading = 0;
  INT32S rc = user_gp_ai(dev, lpAIVoltageIn->TrigMode, lpAIVoltageIn->chan, &reading);
  if (rc != ERR_NONE) return rc;
  FP32 fs = 0;
  INT16U offset = 0;
  rc = user_get_scale_info(lpAIVoltageIn->gain, &fs, &offset);
  if (rc != ERR_NONE) return rc;
  // 65535 is the highest 16-bit reading; together with the offset it gives a span of 32768 counts
  // for bipolar and 65536 for unipolar codes.
  return user_gp_aiscale(reading, fs, 65535, offset, lpAIVoltageIn->voltage);
}

DLL_EXPORT INT32S DLL_AIScale(PTR_T phandle, PT_AIScale* lpAIScale) {
  if (Dev(phandle) == nullptr) return ERR_INVALID_HANDLE;
  if (lpAIScale == nullptr) return ERR_INVALID_PARAM;
  if (lpAIScale->voltage == nullptr) return ERR_NULL_POINTER;
  // Pure arithmetic on the caller's values: no register is read and the queue does not advance.
  return user_gp_aiscale(lpAIScale->reading, lpAIScale->MaxVolt, lpAIScale->MaxCount, lpAIScale->offset,
                         lpAIScale->voltage);
}

DLL_EXPORT INT32S DLL_MAIBinaryIn(PTR_T phandle, PT_MAIBinaryIn* lpMAIBinaryIn) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpMAIBinaryIn == nullptr) return ERR_INVALID_PARAM;
  if (lpMAIBinaryIn->ReadingArray == nullptr) return ERR_NULL_POINTER;
  const INT16U num = lpMAIBinaryIn->NumChan;
  // The count is limited to 16 because the local array below has that many places.
  if (num == 0 || lpMAIBinaryIn->StartChan >= kChannels || num > kChannels) return ERR_INVALID_CHANNEL;
  INT16U readings[kChannels];
  INT32S rc = ConvertInputs(dev, lpMAIBinaryIn->StartChan, num, lpMAIBinaryIn->TrigMode, readings);
  if (rc != ERR_NONE) return rc;
  // Copied only after every conversion succeeded, so an error leaves the caller's array unchanged.
  for (INT16U k = 0; k < num; ++k) lpMAIBinaryIn->ReadingArray[k] = readings[k];
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_MAIVoltageIn(PTR_T phandle, PT_MAIVoltageIn* lpMAIVoltageIn) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpMAIVoltageIn == nullptr) return ERR_INVALID_PARAM;
  if (FindVariant(dev->device_type) == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (lpMAIVoltageIn->VoltageArray == nullptr || lpMAIVoltageIn->GainArray == nullptr) return ERR_NULL_POINTER;
  const INT16U num = lpMAIVoltageIn->NumChan;
  if (num == 0 || lpMAIVoltageIn->StartChan >= kChannels || num > IndependentInputs(dev->sd_mask))
    return ERR_INVALID_CHANNEL;
  // All codes are checked before the first conversion, since each conversion already moves the
  // board on in its queue.
  for (INT16U k = 0; k < num; ++k)
    if (!GainValid(lpMAIVoltageIn->GainArray[k])) return ERR_INVALID_GAIN;
  INT16U readings[kChannels];
  INT32S rc = ConvertInputs(dev, lpMAIVoltageIn->StartChan, num, lpMAIVoltageIn->TrigMode, readings);
  if (rc != ERR_NONE) return rc;
  for (INT16U k = 0; k < num; ++k) {
    FP32 fs = 0;
    INT16U offset = 0;
    // The result needs no check because each code passed GainValid above. Each reading is scaled
    // with the code at the same position, so GainArray must follow the order of the programmed
    // queue.
    user_get_scale_info(lpMAIVoltageIn->GainArray[k], &fs, &offset);
    rc = user_gp_aiscale(readings[k], fs, 65535, offset, &lpMAIVoltageIn->VoltageArray[k]);
    if (rc != ERR_NONE) return rc;
  }
  return ERR_NONE;
}

}  // extern "C"

/*
 * Polled input. The multiplexer's pointer picks the channel a conversion takes: a range write
 * points it at one channel, DLL_MAIConfig sets it to run over consecutive channels, and every
 * conversion moves it on. A reading therefore tests its channel but converts at the pointer.
 */
#include "UEskran.h"

namespace lum::eskran {
namespace {

/* start = stop = channel */
VOID PointAt(const DEVICE_DATA* dev, INT16U channel) {
  // The high nibble is the stop channel and the low nibble the start, so channel 5 gives 0x55. A
  // nibble holds 0 to 15, so the channel must have been checked before.
  uOutp(dev, REG_MUX, static_cast<INT8U>((channel << 4) | channel));
}

// The channel at position i of a block, wrapping after the last one: with 16 channels, start 14
// and i 3 give 17 - 16 = 1. One subtraction is enough because CheckBlock keeps start below the
// channel count and num no larger than it.
INT16U NextChannel(const DEVICE_DATA* dev, INT16U start, INT16U i) {
  INT32U ch = static_cast<INT32U>(start) + i;
  return static_cast<INT16U>(ch >= dev->max_ai_chan_num ? ch - dev->max_ai_chan_num : ch);
}

/* the channel block of a multi-channel call: 7 when it does not fit the board */
INT32S CheckBlock(const DEVICE_DATA* dev, INT16U num, INT16U start) {
  // start + num is deliberately not limited, since a block may wrap: start 14 with 4 channels
  // means 14, 15, 0, 1.
  if (num == 0 || start >= dev->max_ai_chan_num || num > dev->max_ai_chan_num) return ERR_INVALID_CHANNEL;
  return ERR_NONE;
}

/* one reading in volts with the range code `gain` */
INT32S VoltageIn(DEVICE_DATA* dev, INT16U trig_mode, INT16U channel, INT16U gain, FP32* voltage) {
  if (channel >= dev->max_ai_chan_num) return ERR_INVALID_CHANNEL;
  // Tested before the conversion, so that a bad code does not use up a sample and move the pointer
  // on. The code only selects the scale; it must match the range that was configured for the
  // channel, as no range is written here.
  if (gain > dev->max_ai_gain_code) return ERR_INVALID_GAIN;
  INT16U raw = 0;
  INT32S rc = AIChannelBinaryIn(dev, trig_mode, channel, &raw);
  if (rc != ERR_NONE) return rc;
  FP32 max_volt = 0.0f, zero = 0.0f;
  rc = GetChannelScaleInfo(dev, gain, &max_volt, &zero);
  if (rc != ERR_NONE) return rc;
  return AIChannelScale(raw, max_volt, AI_FULL_COUNT, static_cast<INT16U>(zero), voltage);
}

/*
 * The loop of the multi-channel reads. An externally triggered read that finds no data returns
 * 9 and keeps its progress: called again with the same block it resumes where it stopped. Any
 * other call starts from the first position.
 */
template <class ReadOne>
INT32S MultiRead(DEVICE_DATA* dev, MuxRead op, INT16U trig_mode, INT16U start, INT16U num, ReadOne read_one) {
  // Operation, start and count must all match for a resume. If a block of 4 stops after two
  // readings, mux_chan_count is 2 and the next equal call fills positions 2 and 3 only, so the
  // caller must pass the same array again.
  const bool resume = trig_mode == 1 && dev->mux_read == op && dev->mux_start == start && dev->mux_num == num;
  if (!resume) dev->mux_chan_count = 0;
  dev->mux_read = op;
  dev->mux_start = start;
  dev->mux_num = num;
  while (dev->mux_chan_count < num) {
    INT16U pos = dev->mux_chan_count;
    // The count moves on only after a success, so a position that failed is the one tried again.
    INT32S rc = read_one(pos, NextChannel(dev, start, pos));
    if (rc != ERR_NONE) {
      if (trig_mode != 1) dev->mux_read = MuxRead::None; /* only a triggered read resumes */
      return rc;
    }
    dev->mux_chan_count++;
  }
  // Without this reset, the next equal triggered call would look like a resume instead of a new
  // scan.
  dev->mux_chan_count = 0;
  dev->mux_read = MuxRead::None;
  return ERR_NONE;
}

}  // namespace

// Both arguments are checked before the first register write, so a refused call leaves the board
// as it was. On success the multiplexer stays on this one channel.
INT32S AIChannelRangeConfig(DEVICE_DATA* dev, INT16U channel, INT16U gain_code) {
  if (channel >= dev->max_ai_chan_num) return ERR_INVALID_CHANNEL;
  if (gain_code > dev->max_ai_gain_code) return ERR_INVALID_GAIN;
  uOutp(dev, REG_CONTROL, CTRL_SOFTWARE);
  uOutp(dev, REG_FIFO_INT, 0);
  // The range write carries no channel number, so the multiplexer has to point at the channel
  // first.
  PointAt(dev, channel);
  uOutp(dev, REG_AD_HIGH, static_cast<INT8U>(gain_code));
  // The values are thrown away; the reads only spend time while the new range settles.
  for (INT32U i = 0; i < RANGE_SETTLE_READS; ++i) (VOID) uInp(dev, REG_STATUS);
  // From here on, GetOneSample adds its settling reads to each software-triggered conversion.
  dev->change_gain_time = CHANGE_GAIN_TIME;
  uOutp(dev, REG_STATUS, 0);
  return ERR_NONE;
}

// Starts one conversion, waits for it and returns the 12-bit code. A timeout comes back through
// the same return value, so the caller must compare with SAMPLE_TIMEOUT before using it. A
// delaytime of n makes n - 1 settling reads.
INT16U GetOneSample(DEVICE_DATA* dev, INT16U delaytime) {
  uOutp(dev, REG_AD_LOW, 0); /* software trigger */
  INT32U polls = 0;
  while (uInp(dev, REG_STATUS) & STATUS_BUSY) {
    // The limit keeps a converter that stays busy from hanging the caller.
    if (++polls == BUSY_POLLS) return SAMPLE_TIMEOUT;
  }
  /* settling reads; none at all while no range has been changed (delaytime 0) */
  for (INT32U i = 1; i < delaytime; ++i) (VOID) uInp(dev, REG_STATUS);
  INT8U low = uInp(dev, REG_AD_LOW);
  INT8U high = uInp(dev, REG_AD_HIGH);
  return AssembleSample(high, low);
}

// Writes bin_data only when it returns ERR_NONE. Mode 0 starts a conversion and waits for it; mode
// 1 takes a sample that an external trigger has already produced.
INT32S AIChannelBinaryIn(DEVICE_DATA* dev, INT16U trig_mode, INT16U channel, INT16U* bin_data) {
  if (bin_data == nullptr) return ERR_NULL_POINTER;
  if (channel >= dev->max_ai_chan_num) return ERR_INVALID_CHANNEL;
  if (trig_mode > 1) return ERR_INVALID_TRIGGER_MODE;
  if (trig_mode == 0) {
    uOutp(dev, REG_CONTROL, CTRL_SOFTWARE);
    INT16U sample = GetOneSample(dev, dev->change_gain_time);
    if (sample == SAMPLE_TIMEOUT) return ERR_NO_CONVERSION;
    *bin_data = sample;
    return ERR_NONE;
  }
  uOutp(dev, REG_CONTROL, CTRL_EXTERNAL);
  // Status is looked at once, without waiting. The caller has to call again, which is what the
  // resume in MultiRead is built for.
  if (!(uInp(dev, REG_STATUS) & STATUS_READY)) return ERR_DATA_NOT_READY;
  INT8U low = uInp(dev, REG_AD_LOW);
  INT8U high = uInp(dev, REG_AD_HIGH);
  *bin_data = AssembleSample(high, low);
  // Done only after both data bytes have been taken; the not-ready return above skips it.
  uOutp(dev, REG_STATUS, 0);
  return ERR_NONE;
}

// Gives the full-scale voltage of a range code and the code that stands for 0 V. Codes 4 to 7
// start at code 0; the others have their zero at BIPOLAR_ZERO. The gain check also keeps the table
// index within the codes this board accepts.
INT32S GetChannelScaleInfo(const DEVICE_DATA* dev, INT16U gain, FP32* max_volt, FP32* gain_offset) {
  if (max_volt == nullptr || gain_offset == nullptr) return ERR_NULL_POINTER;
  if (gain > dev->max_ai_gain_code) return ERR_INVALID_GAIN;
  const EskranVariant* v = FindVariant(dev->device_type);
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  *max_volt = v->max_volt[gain];
  *gain_offset = (gain < 4 || gain > 7) ? BIPOLAR_ZERO : 0.0f;
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_AIConfig(PTR_T handle, PT_AIConfig* lpAIConfig) {
  if (lpAIConfig == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  return AIChannelRangeConfig(dev, lpAIConfig->DasChan, lpAIConfig->DasGain);
}

extern "C" DLL_EXPORT INT32S DLL_AIBinaryIn(PTR_T handle, PT_AIBinaryIn* lpAIBinaryIn) {
  if (lpAIBinaryIn == nullptr) return ERR_NULL_POINTER;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  return AIChannelBinaryIn(dev, lpAIBinaryIn->TrigMode, lpAIBinaryIn->chan, lpAIBinaryIn->reading);
}

extern "C" DLL_EXPORT INT32S DLL_AIVoltageIn(PTR_T handle, PT_AIVoltageIn* lpAIVoltageIn) {
  // The result pointer is tested here because AIChannelScale would notice a null only after a
  // conversion had been made.
  if (lpAIVoltageIn == nullptr || lpAIVoltageIn->voltage == nullptr) return ERR_NULL_POINTER;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  return VoltageIn(dev, lpAIVoltageIn->TrigMode, lpAIVoltageIn->chan, lpAIVoltageIn->gain, lpAIVoltageIn->voltage);
}

extern "C" DLL_EXPORT INT32S DLL_AIScale(PTR_T handle, PT_AIScale* lpAIScale) {
  (VOID) handle;
  if (lpAIScale == nullptr) return ERR_INVALID_PARAM;
  // MaxCount is the highest code, so 1 is added to get the full count: 4095 becomes 4096. With
  // offset 2048 and MaxVolt 5, reading 3072 gives 1024 * 5 / 2048 = 2.5 V.
  return AIChannelScale(lpAIScale->reading, lpAIScale->MaxVolt, static_cast<INT32U>(lpAIScale->MaxCount) + 1u,
                        lpAIScale->offset, lpAIScale->voltage);
}

extern "C" DLL_EXPORT INT32S DLL_MAIConfig(PTR_T handle, PT_MAIConfig* lpMAIConfig) {
  if (lpMAIConfig == nullptr) return ERR_NULL_POINTER;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const INT16U num = lpMAIConfig->NumChan, start = lpMAIConfig->StartChan;
  INT32S rc = CheckBlock(dev, num, start);
  if (rc != ERR_NONE) return rc;
  if (lpMAIConfig->GainArray == nullptr) return ERR_NULL_POINTER;

  INT16U last = start;
  for (INT16U i = 0; i < num; ++i) {
    // GainArray is indexed by position in the block, not by channel: with start 14, entry 2
    // belongs to channel 0. A bad code stops the loop with the earlier channels already set.
    last = NextChannel(dev, start, i);
    rc = AIChannelRangeConfig(dev, last, lpMAIConfig->GainArray[i]);
    if (rc != ERR_NONE) return rc;
  }
  // Must follow the loop, since each range write leaves start and stop on a single channel. Start
  // 14 with 4 channels ends at last = 1 and writes 0x1E.
  uOutp(dev, REG_MUX, static_cast<INT8U>((last << 4) | start));
  return ERR_NONE;
}

extern "C" DLL_EXPORT INT32S DLL_MAIBinaryIn(PTR_T handle, PT_MAIBinaryIn* lpMAIBinaryIn) {
  if (lpMAIBinaryIn == nullptr) return ERR_NULL_POINTER;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const PT_MAIBinaryIn& r = *lpMAIBinaryIn;
  INT32S rc = CheckBlock(dev, r.NumChan, r.StartChan);
  if (rc != ERR_NONE) return rc;
  if (r.ReadingArray == nullptr) return ERR_INVALID_PARAM;
  // Results are stored by position, so ReadingArray needs NumChan entries even when the block
  // wraps.
  return MultiRead(dev, MuxRead::Binary, r.TrigMode, r.StartChan, r.NumChan, [&](INT16U pos, INT16U ch) {
    return AIChannelBinaryIn(dev, r.TrigMode, ch, &r.ReadingArray[pos]);
  });
}

extern "C" DLL_EXPORT INT32S DLL_MAIVoltageIn(PTR_T handle, PT_MAIVoltageIn* lpMAIVoltageIn) {
  if (lpMAIVoltageIn == nullptr || lpMAIVoltageIn->VoltageArray == nullptr || lpMAIVoltageIn->GainArray == nullptr)
    return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const PT_MAIVoltageIn& r = *lpMAIVoltageIn;
  INT32S rc = CheckBlock(dev, r.NumChan, r.StartChan);
  if (rc != ERR_NONE) return rc;
  // Volts has its own tag, so a voltage read never resumes a binary read that stopped halfway.
  return MultiRead(dev, MuxRead::Volts, r.TrigMode, r.StartChan, r.NumChan, [&](INT16U pos, INT16U ch) {
    return VoltageIn(dev, r.TrigMode, ch, r.GainArray[pos], &r.VoltageArray[pos]);
  });
}

}  // namespace lum::eskran

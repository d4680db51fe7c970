/*
 * The steps of the Jexil automatic calibration. Each step runs on its own record and publishes
 * it after every trial, so that the screen follows the searches live.
 */
#include <stdio.h>
#include <string.h>

#include "cal_core.h"
#include "cal_search.h"

namespace lum::taviro {

namespace {

constexpr char kPass[] = "Pass!";
constexpr char kFail[] = "Fail!";
constexpr INT32U kAverageCount = 1000;
constexpr INT16U kTrimPreset = 128;
constexpr INT16U kGainSelector = 3;

void SetState(const CalIo& io, int record, int slot, bool pass) {
  snprintf(io.session->work[record].state[slot], kCalStateLen, "%s", pass ? kPass : kFail);
  io.publish(record);
}

/* the average of 1000 conversions, summed in double precision */
bool AverageDouble(const CalIo& io, FP64* average) {
  FP64 sum = 0;
  for (INT32U i = 0; i < kAverageCount; ++i) {
    INT16U sample = 0;
    if (!io.convert(&sample)) return false;
    sum += sample;
  }
  *average = sum / kAverageCount;
  return true;
}

/* the average of 1000 conversions summed in single precision, truncated to a code */
bool AverageSingle(const CalIo& io, INT32S* average) {
  FP32 sum = 0;
  for (INT32U i = 0; i < kAverageCount; ++i) {
    INT16U sample = 0;
    if (!io.convert(&sample)) return false;
    sum += sample;
  }
  *average = static_cast<INT32S>(sum / static_cast<FP32>(kAverageCount));
  return true;
}

bool SetUpMeasure(const CalIo& io, INT16U gain) {
  return io.out(JEX_REG_CONTROL, JEX_CTRL_CALIBRATE) && io.out(JEX_REG_CLEAR, 0) && io.out(JEX_REG_GAIN, gain) &&
         io.check_busy(nullptr);
}

/* A step that trims an input offset (slot 0, channel 0) and the input gain (slot 1, the reference
 * on channel 2 or the output on channel 4). */
struct TwoSearchStep {
  int step;
  bool drives_output;
  INT16U out_range, out_code; /* offset 14 and offset 10 */
  INT16U gain;
  INT16U offset_selector;     /* 0 bipolar, 1 unipolar */
  int first_slot;
  FP32 target[2];
  INT16U range;
  INT16U gain_mux;
};

constexpr TwoSearchStep kTwoSearchSteps[] = {
    {3, false, 0, 0, 0, 0, 0, {32767.0f, 65534.0f}, 0, JEX_MUX_CH2},
    {4, false, 0, 0, 17, 1, 1, {0.5f, 65534.5f}, 6, JEX_MUX_CH2},
    {6, true, 0x0303, 0xFFFF, 4, 0, 0, {32767.5f, 65534.5f}, 4, JEX_MUX_CH4},
    {7, true, 0x0202, 0x7FFF, 1, 0, 0, {32767.5f, 65534.5f}, 1, JEX_MUX_CH4},
    {8, true, 0x0202, 0x3FFF, 2, 0, 0, {32767.5f, 65534.5f}, 2, JEX_MUX_CH4},
    {9, true, 0x0202, 0x1FFF, 3, 0, 0, {32767.5f, 65534.5f}, 3, JEX_MUX_CH4},
    {10, true, 0x0303, 0xFFFF, 16, 1, 1, {0.5f, 65534.5f}, 5, JEX_MUX_CH4},
    {11, true, 0x0202, 0x7FFF, 18, 1, 1, {0.5f, 65534.5f}, 7, JEX_MUX_CH4},
    {12, true, 0x0202, 0x3FFF, 19, 1, 1, {0.5f, 65534.5f}, 8, JEX_MUX_CH4},
};
constexpr int kPreSearchStep = 12; /* searches its gain once before the cycles */
constexpr int kSlowPresetStep = 3; /* settles around its presets */

/* an output calibration type of step 5 */
struct DaType {
  INT16U out_range, out_code, gain, selector;
  FP32 target;
  INT16U range;
};
constexpr DaType kDaTypes[5] = {
    {0x0303, 0xFFFF, 0, 4, 65534.5f, 5}, /* 0 to 10 V full scale */
    {0x0202, 0xFFFF, 0, 5, 65534.5f, 6}, /* 0 to 5 V full scale */
    {0x0000, 0x8000, 0, 6, 32767.5f, 4}, /* ±5 V zero */
    {0x0101, 0x8000, 0, 6, 32767.5f, 0}, /* ±10 V zero */
    {0x0202, 0x0000, 17, 7, 0.5f, 6},    /* 0 to 5 V zero */
};

}  // namespace

INT32U AdCal(const CalIo& io, int record, INT16U cmd, INT16U range, FP32 ref_code, INT16U* cal_ret, int slot) {
  CAL_DATA& r = io.session->work[record];
  auto measure = [&](INT16U t, FP64* average) {
    return io.trim(cmd, t) && io.sleep_us(10000) && AverageDouble(io, average);
  };
  auto trial = [&](INT16U t, FP64 average) {
    r.trim_data[slot] = t;
    r.bin_data[slot] = static_cast<FP32>(average);
    r.voltage[slot] = CalCodeToVolts(range, average);
    io.publish(record);
  };
  const INT32U rc = CalTrimSearch(ref_code, measure, trial, &r.trim_data[slot], cal_ret);
  io.publish(record);
  return rc;
}

INT32S DaCal(const CalIo& io, int record, INT16U cal_type, int slot) {
  const DaType& d = kDaTypes[cal_type];
  const bool ready = io.out(JEX_REG_GAIN, d.gain) && io.check_busy(nullptr) &&
                     io.out(JEX_REG_CONTROL, JEX_CTRL_CALIBRATE) && io.out(JEX_REG_CLEAR, 0) &&
                     io.out(JEX_REG_MUX, JEX_MUX_CH4) && io.out(JEX_REG_AO_RANGE, d.out_range) &&
                     io.out(JEX_REG_AO0, d.out_code);
  const INT32S rc = ready ? static_cast<INT32S>(AdCal(io, record, d.selector, d.range, d.target, nullptr, slot))
                          : ERR_CALIBRATION_FAILED;
  if (!io.stopped()) SetState(io, record, slot, rc == ERR_NONE);
  return rc;
}

VOID CalStep2(const CalIo& io, int record) {
  CAL_DATA& r = io.session->work[record];
  /* a trim that stays busy fails the search below; only a stop request ends the step here */
  for (INT16U sel = 0; sel <= 3; ++sel) {
    io.trim(sel, kTrimPreset);
    if (!io.sleep_us(1)) return;
  }
  if (!io.sleep_us(100000)) return;
  if (!io.out(JEX_REG_CONTROL, JEX_CTRL_CALIBRATE) || !io.out(JEX_REG_CLEAR, 0) || !io.out(JEX_REG_MUX, JEX_MUX_CH0))
    return;
  for (INT16U t = 0; t < kTrimSteps; ++t) {
    r.trim_data[0] = t;
    INT32S average[5] = {0, 0, 0, 0, 0};
    bool read = true;
    for (INT16U code = 0; code <= 4 && read; ++code)
      read = io.out(JEX_REG_GAIN, code) && io.check_busy(nullptr) && io.trim(2, t) && AverageSingle(io, &average[code]);
    if (io.stopped()) return;
    if (!read) break; /* the board does not answer: the step fails */
    const INT32S diff = average[0] > average[3] ? average[0] - average[3] : average[3] - average[0];
    r.bin_data[0] = static_cast<FP32>(diff);
    r.voltage[0] = static_cast<FP32>(diff) * 0.000038146973f; /* 5 / 131072 */
    io.publish(record);
    if (CalPgaPasses(average[0], average[3])) {
      io.trim(2, t);
      if (io.sleep_us(100000)) io.check_busy(nullptr);
      if (!io.stopped()) SetState(io, record, 0, true);
      return;
    }
  }
  if (!io.stopped()) SetState(io, record, 0, false);
}

VOID CalStep5(const CalIo& io, int record) {
  for (INT16U sel = 4; sel <= 11; ++sel) {
    io.trim(sel, kTrimPreset);
    if (io.stopped()) return;
  }
  /* the types in their order, and the slot each one fills */
  static constexpr int kOrder[5] = {0, 2, 1, 3, 4};
  static constexpr int kSlotOfType[5] = {0, 2, 1, 3, 4};
  bool passed[5] = {false, false, false, false, false};
  CalCycles(
      5, kOrder, passed,
      [&](int type) { return DaCal(io, record, static_cast<INT16U>(type), kSlotOfType[type]) == ERR_NONE; },
      [&] { return io.stopped(); });
  if (io.stopped()) return;
  /* slot 1 (the ±5 V zero) is shown only: selector 6 keeps the ±10 V zero of slot 3 */
  const INT16U* slot = io.session->work[record].trim_data;
  static constexpr struct {
    INT16U selector;
    int slot;
  } kBack[4] = {{4, 0}, {5, 2}, {6, 3}, {7, 4}};
  for (const auto& b : kBack) {
    io.trim(b.selector, CalWriteBack(slot[b.slot]));
    if (io.stopped()) return;
  }
}

VOID CalStepTwoSearch(const CalIo& io, int step, int record) {
  const TwoSearchStep* st = nullptr;
  for (const TwoSearchStep& s : kTwoSearchSteps)
    if (s.step == step) st = &s;
  if (st == nullptr) return;
  CAL_DATA& r = io.session->work[record];

  if (st->drives_output && !(io.out(JEX_REG_AO_RANGE, st->out_range) && io.out(JEX_REG_AO0, st->out_code))) return;
  /* a busy trim interface fails the searches below; only a stop request ends the step here */
  SetUpMeasure(io, st->gain);
  const bool slow = step == kSlowPresetStep;
  if (io.stopped() || (slow && !io.sleep_us(10000))) return;
  io.trim(st->offset_selector, kTrimPreset);
  if (io.stopped() || (slow && !io.sleep_us(10000))) return;
  io.trim(kGainSelector, kTrimPreset);
  if (io.stopped() || (slow && !io.sleep_us(1000000))) return;

  const INT16U selector[2] = {st->offset_selector, kGainSelector};
  const INT16U mux[2] = {JEX_MUX_CH0, st->gain_mux};
  auto search = [&](int slot, INT16U* cal_ret) {
    if (!io.out(JEX_REG_MUX, mux[slot])) return false;
    const bool pass = AdCal(io, record, selector[slot], st->range, st->target[slot], cal_ret, slot) == ERR_NONE;
    if (!io.stopped()) SetState(io, record, slot, pass);
    return pass;
  };

  bool passed[2] = {false, false};
  if (step == kPreSearchStep) {
    INT16U cal_ret = 0;
    passed[1] = search(1, &cal_ret);
    if (io.stopped()) return;
    if (!passed[1] && cal_ret != 0) io.trim(st->offset_selector, cal_ret == kCalFailBelow ? 64 : 160);
    if (io.stopped()) return;
  }
  const int order[2] = {st->first_slot, 1 - st->first_slot};
  CalCycles(2, order, passed, [&](int slot) { return search(slot, nullptr); }, [&] { return io.stopped(); });
  if (io.stopped()) return;
  io.trim(st->offset_selector, CalWriteBack(r.trim_data[0]));
  if (!io.stopped()) io.trim(kGainSelector, CalWriteBack(r.trim_data[1]));
}

}  // namespace lum::taviro

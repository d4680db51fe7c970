/*
 * The Hestrel automatic calibration run: reference readings with a burn-in, then per channel a
 * zero and a gain search repeated until successive results agree, and the coefficient store.
 * The searches are bounded: a target that cannot be met within the tolerance cap, or results
 * that never agree, fail the channel ("FAIL", nothing stored) instead of passing it.
 */
#include "hestrel_cal.h"

#include <cstring>

#include "hestrel_search.h"

using namespace lum;
using namespace lum::fennix;
namespace hr = lum::fennix::hestrel_reg;


namespace lum::fennix {

INT32S da_auto_chan_selected;
INT32S choseOption;

namespace {

INT32S Calib_Times = 60;
INT32U Offset_Calib_Par[8], Gain_Calib_Par[8], N_Gain_Calib_Par[8];
INT32U Sum_Burn_Offset[8], Sum_Burn_Gain[8], Sum_Burn_N_Gain[8];
INT32S Burn_Cnt;
INT32U Offset_Err[8], Gain_Err[8], N_Gain_Err[8];
INT32U TrimData_O[8], TrimData_G[8], TrimDatax_O[8], TrimDatax_G[8];
INT8U count;
INT32S CalibrationFlag;
INT32U Sum_Trim_O[8], Sum_Trim_G[8];

constexpr INT32S kFailed = -1; /* a search result: the channel could not be trimmed */

/* the channel select register: channel, range and zero flag, self-calibration kept */
void Select(INT32S channel, INT32U range, INT32U zero) {
  Wr_Calib_Mode(static_cast<INT16U>((Rd_Calib_Mode() & hr::kSelSelf) + channel + 16 * range + 8 * zero));
}

void Twice(void (*f)()) {
  f();
  f();
}

INT32U Average(INT32S n) {
  INT32U sum = 0;
  for (INT32S i = 0; i < n; ++i) sum += Test_Hestrel_SADC();
  return sum / static_cast<INT32U>(n);
}

/* a reference reading: 10 conversions discarded, then two sums averaged */
INT16U Reading(void (*reference)()) {
  Twice(reference);
  usleep(10000);
  for (int i = 0; i < 10; ++i) Test_Hestrel_SADC();
  INT32U sum1 = 0, sum2 = 0;
  for (INT32S i = 0; i < Calib_Times; ++i) sum1 += Test_Hestrel_SADC();
  for (INT32S i = 0; i < Calib_Times; ++i) sum2 += Test_Hestrel_SADC();
  return static_cast<INT16U>((sum1 + sum2) / (2u * static_cast<INT32U>(Calib_Times)));
}

/* one pass of a search; the trial is shown in the offset (which 1) or gain (which 0) field */
INT32S Pass(INT32S c, INT32U start_from, INT32U target, INT32U* tolerance, bool reversed, INT32S which) {
  TrimPass p{PassStart(start_from), target, *tolerance, reversed};
  for (;;) {
    Wr_Calib_Cmd(static_cast<INT16U>(p.trial));
    if (StopRequested()) return ERR_CALIBRATION_ABORTED;
    ShowStringGridData(c, which, p.trial);
    usleep(10000);
    Test_Hestrel_SADC();
    Test_Hestrel_SADC();
    const INT32S trial = p.trial;
    const PassStep step = PassUpdate(p, Average(Calib_Times));
    *tolerance = p.tolerance;
    if (step == PassStep::Done) return trial;
    if (step == PassStep::Failed) return kFailed;
    if (step == PassStep::Widened) {
      RST51();
      usleep(500000);
    }
  }
}

bool Stopped(INT32S r) { return r == ERR_CALIBRATION_ABORTED; }
bool Bad(INT32S r) { return r == ERR_CALIBRATION_ABORTED || r == kFailed; }

}  // namespace

bool StopRequested() { return __atomic_load_n(&DASTOPFlag, __ATOMIC_SEQ_CST) != 0; }
void SetStop(bool on) { __atomic_store_n(&DASTOPFlag, static_cast<unsigned char>(on ? 1 : 0), __ATOMIC_SEQ_CST); }

}  // namespace lum::fennix

extern "C" {

DLL_EXPORT void Clear_Err() {
  std::memset(Offset_Err, 0, sizeof Offset_Err);
  std::memset(Gain_Err, 0, sizeof Gain_Err);
}

DLL_EXPORT INT16U Offset_Par() { return Reading(REF_V_0V); }
DLL_EXPORT INT16U Gain_Par() { return Reading(REF_V_10V); }
DLL_EXPORT INT16U N_Gain_Par() { return Reading(REF_V_n10V); }

DLL_EXPORT void Get_Calib_Parameter() {
  Twice(Set_SYS_SELF);
  usleep(10000);
  Wr_SYN_Bit(0);
  Wr_SYN_Bit(0);
  usleep(10000);
  for (int j = 0; j < 8; ++j) {
    Offset_Calib_Par[j] = Offset_Par();
    Gain_Calib_Par[j] = Gain_Par();
    N_Gain_Calib_Par[j] = N_Gain_Par();
  }
  Clear_SYS_SELF();
}

DLL_EXPORT INT32S Burn_OK() { return ReadingsAgree(Offset_Calib_Par) && ReadingsAgree(Gain_Calib_Par) ? 1 : 0; }

/* the offset trim of a channel: 60020 when stopped, -1 when the target cannot be met */
DLL_EXPORT INT32S CH_Calib_Zero(INT32S c, INT32S) {
  Clear_Err();
  Select(c, 0, 1);
  REF_V_0V();
  Wr_SYN_Bit(0);
  Clear_SYS_SELF();
  Wr_DA_Data(static_cast<INT16U>(c), 0x8000);
  const INT32S r1 = Pass(c, TrimData_O[c], Offset_Calib_Par[c], &Offset_Err[c], false, 1);
  if (Bad(r1)) return r1;
  Wr_DA_Data(static_cast<INT16U>(c), 0x8000);
  const INT32S r2 = Pass(c, TrimData_O[c], Offset_Calib_Par[c], &Offset_Err[c], false, 1);
  if (Bad(r2)) return r2;
  return (r1 + r2) / 2;
}

/* the gain trim of a channel (and the offset trim corrected by the two results) */
DLL_EXPORT INT32S CH_Calib_Span(INT32S c, INT32S) {
  Clear_Err();
  Select(c, 0, 0);
  REF_V_10V();
  Wr_SYN_Bit(0);
  Clear_SYS_SELF();
  Wr_DA_Data(static_cast<INT16U>(c), 0xFFFF);
  const INT32S r1 = Pass(c, TrimData_G[c], Gain_Calib_Par[c], &Gain_Err[c], false, 0);
  if (Bad(r1)) return r1;
  REF_V_n10V();
  Wr_DA_Data(static_cast<INT16U>(c), 0);
  const INT32S r2 = Pass(c, TrimData_G[c], N_Gain_Calib_Par[c], &N_Gain_Err[c], true, 0);
  if (Bad(r2)) return r2;
  TrimData_O[c] = OffsetAfterSpan(TrimData_O[c], r1, r2);
  return (r1 + r2) / 2;
}

}  // extern "C"

namespace lum::fennix {

namespace {

/* the coefficient store of the controller: select, trim value, strobe */
void CoefStore(INT32S channel, INT32U range, INT32U zero, INT32U value) {
  Select(channel, range, zero);
  usleep(10000);
  Wr_Calib_Cmd(static_cast<INT16U>(value & 0xFF));
  usleep(10000);
  Wr_Coef();
  usleep(10000);
}

/* a zero and a gain search; false when the run ends (stopped or failed), with *rc set */
bool MeasurePair(INT32S c, INT32S* rc) {
  const INT32S o = CH_Calib_Zero(c, 0);
  if (Bad(o)) {
    TrimData_O[c] = 128;
    *rc = Stopped(o) ? ERR_CALIBRATION_ABORTED : ERR_CALIBRATION_FAILED;
    return false;
  }
  TrimData_O[c] = static_cast<INT32U>(o);
  const INT32S g = CH_Calib_Span(c, 0);
  if (Bad(g)) {
    TrimData_G[c] = 128;
    *rc = Stopped(g) ? ERR_CALIBRATION_ABORTED : ERR_CALIBRATION_FAILED;
    return false;
  }
  TrimData_G[c] = static_cast<INT32U>(g);
  ShowStringGridData(c, 1, static_cast<INT32S>(TrimData_O[c]));
  ShowStringGridData(c, 0, static_cast<INT32S>(TrimData_G[c]));
  return true;
}

/* pairs until four in a row agree; the last one is the result */
INT32S MeasureUntilAgreed(INT32S c) {
  showCalibrationInfo(20, 24, "Calibrating...");
  da_auto_chan_selected = c;
  count = 0;
  TrimDatax_O[c] = 0;
  TrimDatax_G[c] = 0;
  INT32S rc = ERR_NONE;
  INT32U pairs = 1;
  if (!MeasurePair(c, &rc)) return rc;
  while (count < 3) {
    const bool same = TrimData_O[c] == TrimDatax_O[c] && TrimData_G[c] == TrimDatax_G[c];
    TrimDatax_O[c] = TrimData_O[c];
    TrimDatax_G[c] = TrimData_G[c];
    if (++pairs > kPairCap) {
      rc = ERR_CALIBRATION_FAILED;
      break;
    }
    if (!MeasurePair(c, &rc)) {
      if (rc == ERR_CALIBRATION_ABORTED && !same) showCalibrationInfo(20, 24, "Calibration stop.");
      break;
    }
    count = same ? static_cast<INT8U>(count + 1) : 0;
  }
  return rc;
}

INT32S CalibrateChannel(INT32S c) {
  const INT32S rc = MeasureUntilAgreed(c);
  if (rc == ERR_CALIBRATION_FAILED) showCalibrationStatus(c, 21, 57, "FAIL");
  return rc;
}

void StoreChannel(INT32S c) {
  CoefStore(c, 0, 1, TrimData_O[c]);
  usleep(10000);
  CoefStore(c, 0, 0, TrimData_G[c]);
  usleep(10000);
  Select(c, 0, 0);
  Reload_Par();
  usleep(10000);
  Wr_DA_Data(static_cast<INT16U>(c), 0x8000);
}

}  // namespace

INT32S HestrelCal() {
  Calib_Times = 60;
  for (int c = 0; c < 8; ++c) {
    TrimDatax_O[c] = TrimDatax_G[c] = 0;
    Sum_Burn_Offset[c] = Sum_Burn_Gain[c] = Sum_Burn_N_Gain[c] = 0;
    Sum_Trim_O[c] = Sum_Trim_G[c] = 0;
  }
  Get_Calib_Parameter();
  Burn_Cnt = 0;
  while (!Burn_OK()) {
    if (StopRequested()) return ERR_CALIBRATION_ABORTED;
    for (int j = 0; j < 8; ++j) {
      Sum_Burn_Offset[j] += Offset_Calib_Par[j];
      Sum_Burn_Gain[j] += Gain_Calib_Par[j];
      Sum_Burn_N_Gain[j] += N_Gain_Calib_Par[j];
    }
    if (++Burn_Cnt == 17) {
      for (int j = 0; j < 8; ++j) {
        Offset_Calib_Par[j] = Sum_Burn_Offset[j] / 17;
        Gain_Calib_Par[j] = Sum_Burn_Gain[j] / 17;
        N_Gain_Calib_Par[j] = Sum_Burn_N_Gain[j] / 17;
      }
      break;
    }
    usleep(400000);
    Get_Calib_Parameter();
  }
  if (StopRequested()) return ERR_CALIBRATION_ABORTED;
  Clear_Err();
  showCalibrationInfo(20, 24, "Burnning test finished.");
  usleep(500000);
  Wr_SYN_Bit(0);

  CalibrationFlag = da_auto_chan_selected;
  const INT32S first = CalibrationFlag == 8 ? 0 : CalibrationFlag;
  const INT32S last = CalibrationFlag == 8 ? 7 : CalibrationFlag;
  INT32S result = ERR_NONE;
  for (INT32S c = first; c <= last; ++c) {
    const INT32S rc = CalibrateChannel(c);
    if (rc == ERR_CALIBRATION_ABORTED) return rc;
    if (rc != ERR_NONE) {  /* this channel failed: nothing stored for it, the others go on */
      result = rc;
      continue;
    }
    ShowStringGridData(c, 1, static_cast<INT32S>(TrimData_O[c]));
    ShowStringGridData(c, 0, static_cast<INT32S>(TrimData_G[c]));
    showCalibrationStatus(c, 21, 57, "PASS");
    showCalibrationInfo(20, 24, "Calibration finished.");
    usleep(200000);
    showCalibrationInfo(20, 24, "Writing EEPROM...");
    usleep(500000);
    StoreChannel(c);
    showCalibrationInfo(20, 24, "Writing EEPROM finished.");
    usleep(500000);
    showCalibrationInfo(20, 24, "Calibration finished. Please check the status of each channel for result.");
  }
  return result;
}

}  // namespace lum::fennix

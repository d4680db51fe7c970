/*
 * Calibration utility of drv_kalvor (FID 146): the A/D trims (PGA, bipolar and unipolar offset,
 * gain, warp-mode offset) and the four trims of each output, found automatically against the
 * board's own reference and read back through its converter. The decisions are kalvor_cal.h,
 * the board access cal_board.h; this file holds the procedures and their screens. The values
 * found stay in the trims; nothing is saved.
 */
#include <stdio.h>
#include <string.h>

#include "cal_board.h"
#include "cal_texts.h"
#include "console.h"
#include "kalvor_cal.h"

namespace lum::taviro {

namespace {

/* Bounds of the A/D run. A sweep gives steps 1 to 4 a thousand trials, which takes their trims
 * through every value several times, so a step that has not passed in three sweeps never will.
 * Step 5 corrects its trim by the difference it measures and passes on the next trial when the
 * correction can be written; sixteen trials a sweep are plenty. A step that has not passed when
 * the bound is reached is marked failed. */
constexpr int kMaxSweeps = 3;
constexpr int kStep5Trials = 16;
constexpr char kWaiting[] = ".....";
constexpr char kPass[] = "Pass!";
constexpr char kFail[] = "Fail!";
constexpr int kLineCell = 200;

/* the A/D trim of each step (index step - 1) and its register number */
constexpr unsigned kAdTrimReg[kAdSteps] = {2, 0, 1, 3, 12};

/* ------------------------------------------------------------------ A/D */

struct AdState {
  INT16U trim[kAdSteps];
  INT16S pass[kAdSteps];
  FP32 reading[kAdSteps];
  FP32 voltage[kAdSteps];
  char status[kAdSteps][LUM_ACT_CELL];
};

VOID SetStatus(char* cell, const char* text) { snprintf(cell, LUM_ACT_CELL, "%s", text); }

VOID AD_CalPreset(KalCal* k) {
  for (unsigned n = 0; n <= 3; n++) {
    KalTrim(k, n, 128);
    KalPause(5);
  }
  KalTrim(k, 12, 0);
  KalWrite(k, TAV_REG_CONTROL, 0);
}

VOID AD_CalSet(KalCal* k, INT16U code) {
  struct SetUp {
    unsigned pause_ms;
    INT16U queue;
    INT16S range; /* -1: not written */
  };
  static constexpr SetUp kSetUp[kAdSteps] = {{100, 0, -1}, {1, 0, 0}, {1, 0x0202, 16}, {1, 0x0202, 0}, {100, 0, 0}};
  const int step = StepOf(code);
  if (step < 1 || step > kAdSteps) return;
  const SetUp& s = kSetUp[step - 1];
  KalPause(s.pause_ms);
  if (step == 5) {
    KalTrim(k, 12, 0);
  } else {
    KalWrite(k, TAV_REG_CONTROL, KAL_CTRL_CAL_NORMAL);
    KalWrite(k, TAV_REG_FIFO_CLEAR, 0);
  }
  KalWrite(k, TAV_REG_MUX_START, s.queue);
  if (s.range >= 0) KalWrite(k, TAV_REG_RANGE, (INT16U)s.range);
}

/* step 5 measures in both modes */
FP64 ModeAverage(KalCal* k, INT16U control) {
  KalWrite(k, TAV_REG_CONTROL, control);
  CheckBusy(k);
  KalWrite(k, TAV_REG_FIFO_CLEAR, 0);
  return KalAverage(k);
}

/* one trial of one step: 0 passed, in tolerance or already passed; 71 the trim moved on */
INT32S AD_CalData(KalCal* k, INT16U code, AdState* st) {
  const int step = StepOf(code), i = step - 1;
  if (st->pass[i]) return ERR_NONE;
  SetStatus(st->status[i], kWaiting);
  INT16U& trim = st->trim[i];
  if (step == 5) {
    const FP64 normal = ModeAverage(k, KAL_CTRL_CAL_NORMAL);
    const FP64 warp = ModeAverage(k, KAL_CTRL_CAL_WARP);
    st->reading[i] = (FP32)(warp - normal);
    const Step5Result r = Step5Update(trim, st->reading[i]);
    if (r.pass) {
      SetStatus(st->status[i], kPass);
      st->pass[i] = 1;
      return ERR_NONE;
    }
    trim = r.trim;
    if (r.write) KalTrim(k, 12, trim);
    CheckBusy(k);
    KalPause(5);
    return ERR_CALIBRATION_FAILED;
  }
  bool ok;
  KalTrim(k, kAdTrimReg[i], trim);
  if (step == 1) {
    INT32U avg[5] = {0};
    for (INT16U g = 0; g < 5; g++) {
      KalWrite(k, TAV_REG_RANGE, g);
      (void)KalAverage(k, &avg[g]);
    }
    st->reading[i] = AdPgaReading(avg[0], avg[3]);
    st->voltage[i] = st->reading[i] * 2.5f / 65536.0f;
    ok = AdPgaPasses(st->reading[i]);
  } else {
    KalPause(2);
    st->reading[i] = (FP32)KalAverage(k);
    st->voltage[i] = (st->reading[i] - 32767.0f) * 10.0f / 65536.0f;
    ok = AdInTolerance(step, st->reading[i]);
  }
  if (ok) {
    /* a value in tolerance is confirmed on a trial of cycle 3 (step 1 at once) */
    if (step == 1 || CycleOf(code) == 3) {
      SetStatus(st->status[i], kPass);
      st->pass[i] = 1;
    }
    return ERR_NONE;
  }
  trim = AdNextTrim(trim);
  return ERR_CALIBRATION_FAILED;
}

/* step code 5: the found trims back on the board; any other code ends the run */
VOID AD_CalStop(KalCal* k, AdState* st, INT16U code) {
  if (StepOf(code) == 5) {
    static constexpr int kFoundBy[4] = {2, 3, 1, 4}; /* trims 0-3 come from steps 2, 3, 1, 4 */
    for (unsigned n = 0; n < 4; n++) {
      KalTrim(k, n, st->trim[kFoundBy[n] - 1]);
      KalPause(100);
    }
    return;
  }
  KalWrite(k, TAV_REG_CONTROL, 0);
  KalWrite(k, TAV_REG_AD_DATA, 0);
  memset(st->pass, 0, sizeof st->pass);
}

VOID DrawAdStep(const AdState* st, int step) {
  const int i = step - 1;
  mv_cursor(3 + i, 0);
  lum_puts(self_info[step]);
  mv_cursor(10 + i, 0);
  char line[kLineCell];
  snprintf(line, sizeof line, self_info[kAdLine], i, (int)st->trim[i], (double)st->reading[i], (double)st->voltage[i],
           st->status[i]);
  lum_puts(line);
}

/* sweeps until every step has passed, the bound is reached or the board stops answering */
VOID AdSweeps(KalCal* k, AdState* st) {
  for (int sweep = 0; sweep < kMaxSweeps && !k->failed; sweep++) {
    bool all = true;
    for (int step = 1; step <= kAdSteps; step++) {
      const int trials = step == 5 ? kStep5Trials : kAdTrials;
      for (int trial = 1; trial <= trials && !st->pass[step - 1] && !k->failed; trial++) {
        const INT16U code = AdStepCode(trial, step);
        /* the step's set-up once per sweep; step 5 then measures with the trim it has found */
        if (trial == 1) {
          AD_CalSet(k, code);
          if (step == 5) AD_CalStop(k, st, code);
        }
        (void)AD_CalData(k, code, st);
        DrawAdStep(st, step);
        fflush(stdout);
      }
      DrawAdStep(st, step);
      all = all && st->pass[step - 1];
    }
    if (all) return;
  }
  for (int step = 1; step <= kAdSteps; step++) {
    if (!st->pass[step - 1]) SetStatus(st->status[step - 1], kFail);
    DrawAdStep(st, step);
  }
}

/* below the run's lines, which stay in view: "1" back, "2" next, "3" Exit; anything else: the
 * screen again */
LumStepKey Closing(const char* done, int cursor_row) {
  for (;;) {
    mv_cursor(20, 0);
    lum_puts(done);
    lum_puts(kal_closing_items);
    lum_prompt_at(cursor_row, 30);
    const LumStepKey key = lum_step_key(lum_wait_key());
    if (key != LUM_STEP_NONE) return key;
  }
}

/* the step screen of a procedure's instruction text: true to go on, false back to the menu */
bool Instructions(const char* title, int text, int row) {
  clrscr();
  for (;;) {
    lum_header(title, 0);
    lum_puts(self_info[text]);
    lum_step_prompt(row, 0);
    switch (lum_step_key(lum_wait_key())) {
      case LUM_STEP_BACK: return false;
      case LUM_STEP_NEXT: return true;
      default: break;
    }
  }
}

INT32S AD_DeviceCalibrate(PTR_T phandle) {
  AdState st;
  memset(&st, 0, sizeof st);
  for (auto& s : st.status) SetStatus(s, kWaiting);
  for (;;) {
    if (!Instructions(kal_title_ad, 0, 10)) return ERR_NONE;
    KalCal k = KalCalOpen(phandle);
    clrscr();
    lum_header(kal_title_ad, 0);
    AD_CalPreset(&k);
    AdSweeps(&k, &st);
    AD_CalStop(&k, &st, 0);
    /* a new run measures again; the trims found so far are where its searches start */
    for (auto& s : st.status) SetStatus(s, kWaiting);
    if (Closing(kal_ad_done, 18) == LUM_STEP_NEXT) return ERR_NONE;
  }
}

/* ------------------------------------------------------------------ D/A */

struct DaStep {
  INT16U range;
  INT16U out_control;
  INT16U code;
  FP32 target;
};
constexpr DaStep kDaStep[kDaSteps] = {
    {16, 0x0303, 0xFFFF, 65534.5f}, /* 10 V gain: 0-10 V in, both outputs 0-10 V, full scale */
    {0, 0x0202, 0xFFFF, 65534.5f},  /* 5 V gain: +-5 V in, outputs 0-5 V */
    {0, 0x0000, 0, 0.4f},           /* bipolar offset: outputs +-5 V at their lowest code */
    {0, 0x0202, 0, 32767.5f},       /* unipolar offset: outputs 0-5 V at 0 */
};

struct DaState {
  INT16U trim[8];
  FP32 reading[8];
  char status[8][LUM_ACT_CELL];
};

VOID DA_CalSet(KalCal* k) {
  for (unsigned n = 4; n <= 11; n++) {
    KalTrim(k, n, 128);
    KalPause(10);
  }
}

/* one whole search of trim 4c + (step - 8): true when a value passed */
bool DA_CalData(KalCal* k, INT16U code, unsigned c, INT16U* trim, FP32* reading, char* status) {
  const int k_step = StepOf(code) - kDaFirstStep;
  const DaStep& s = kDaStep[k_step];
  const unsigned n = 4 + 4 * c + (unsigned)k_step;
  KalWrite(k, TAV_REG_CONTROL, KAL_CTRL_CAL_NORMAL);
  KalWrite(k, TAV_REG_FIFO_CLEAR, 0);
  KalWrite(k, TAV_REG_MUX_START, (INT16U)(0x0404 + c * 0x0202));
  KalWrite(k, TAV_REG_RANGE, s.range);
  KalWrite(k, TAV_REG_AO_REF, s.out_control);
  KalWrite(k, (INT16U)(TAV_REG_AO0 + 2 * c), s.code);
  for (unsigned t = 0; t <= 255 && !k->failed; t++) {
    KalTrim(k, n, t);
    KalPause(1);
    *reading = (FP32)KalAverage(k);
    if (DaPasses(s.target, *reading)) {
      *trim = (INT16U)t;
      const int cycle = CycleOf(code);
      if (cycle == kDaCycles)
        SetStatus(status, kPass);
      else
        snprintf(status, LUM_ACT_CELL, "Cycle%d Pass!", cycle);
      return true;
    }
  }
  *trim = 0; /* what DA_CalStop writes for a search without a pass */
  SetStatus(status, kFail);
  return false;
}

VOID DA_CalStop(KalCal* k, const INT16U trim[8]) {
  for (unsigned n = 4; n <= 11; n++) KalTrim(k, n, trim[n - 4]);
  KalWrite(k, TAV_REG_CONTROL, 0);
  KalWrite(k, TAV_REG_AD_DATA, 0);
}

VOID DrawDaStep(const DaState* st, unsigned c, int k_step) {
  const int k = k_step + 1, i = (int)(4 * c) + k_step;
  mv_cursor(3 + k, 0);
  lum_puts(self_info[kDaText + k]);
  mv_cursor(10 + 4 * (int)c + k, 0);
  lum_puts("                                                                                                    ");
  mv_cursor(10 + 4 * (int)c + k, 0);
  char line[kLineCell];
  snprintf(line, sizeof line, self_info[kDaLine], (int)c, k, (int)st->trim[i], (double)st->reading[i], st->status[i]);
  lum_puts(line);
  fflush(stdout);
}

INT32S DA_DeviceCalibrate(PTR_T phandle) {
  DaState st;
  memset(&st, 0, sizeof st);
  for (auto& s : st.status) SetStatus(s, kWaiting);
  for (;;) {
    KalCal k = KalCalOpen(phandle);
    DA_CalSet(&k);
    if (!Instructions(kal_title_da, kDaText, 11)) return ERR_NONE;
    clrscr();
    lum_header(kal_title_da, 0);
    for (unsigned c = 0; c < 2; c++)
      for (int cycle = 1; cycle <= kDaCycles; cycle++)
        for (int k_step = 0; k_step < kDaSteps; k_step++) {
          const int i = (int)(4 * c) + k_step;
          (void)DA_CalData(&k, DaStepCode(cycle, kDaFirstStep + k_step), c, &st.trim[i], &st.reading[i], st.status[i]);
          DrawDaStep(&st, c, k_step);
        }
    DA_CalStop(&k, st.trim);
    if (Closing(kal_da_done, 20) == LUM_STEP_NEXT) return ERR_NONE;
  }
}

}  // namespace

/* the menu: 1 the A/D procedure, 2 the D/A procedure, 3 Exit; no device-type check */
DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T phandle) {
  static constexpr LumMenu kMenu = {.title = kal_title_menu, .row = 4, .col = 30, .items = kal_menu_items, .nitems = 4};
  static constexpr LumProcedure kProcedures[] = {AD_DeviceCalibrate, DA_DeviceCalibrate};
  if (phandle == 0) return ERR_INVALID_HANDLE;
  if (INT32S rc = lum_console_begin(&lum_profile.console); rc != ERR_NONE) return rc;
  lum_menu_loop(&kMenu, kProcedures, 2, '3', phandle);
}

}  // namespace lum::taviro

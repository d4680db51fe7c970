/*
 * Lorvek automatic calibration (FID 146).
 *
 * After two instruction screens for the manual reference adjustment, every trim goes to
 * mid-scale and, in three cycles, the trims are swept pair by pair (a coarse trim into a wide
 * window, then a fine trim into a narrow one) while on-board reference inputs are converted by
 * software trigger. The results stay in the trims; nothing is reloaded at open.
 *
 * The means are summed exactly and divided once, so no window is biased by rounding; every
 * conversion wait is bounded, so a dead converter fails the step instead of hanging the host;
 * and a failing step leaves the board idle (control 0), as a finished run does.
 */
#include <stdio.h>
#include <string.h>

#include "ULorvek.h"
#include "cal_sweep.h"
#include "console.h"

namespace lum::lorvek {

namespace {

constexpr INT32U kSamples = 1000;      /* conversions per mean */
constexpr INT32U kReadyPolls = 2048;   /* status reads before a conversion is given up */
constexpr INT16U kTrims = 8, kTrimMid = 128;
constexpr INT16U kStepCodeMask = 0x0FFF;
constexpr int kTitleRow = 3, kLineRow = 10, kFinishedRow = 15;

/* ---------------------------------------------------------------- module state and texts */
char stat_info[20] = ".....";

const char kTitleMenu[] = "Lumetric: Lorvek Calibration Utility\n";
const char kTitleCal[] = "Lumetric: Lorvek A/D Calibrating\n";
const char* const kMenuItems[] = {"Please select your operation:\n", "1) Start Calibration\t", "2) Exit\n"};
const char kIntro[] =
    "Before you start the A/D calibration procedure, please press the 'Up/Down' arrow key to adjust the "
    "reference voltage on board first.\n";
const char kTp3[] = "Use DMM to measure the voltage on TP3 and press the spin button to adjust to 10V.\n";
const char kTp4[] = "Use DMM to measure the voltage on TP4 and press the spin button to adjust to 5V.\n";
const char kFinished[] = "The A/D calibration has been finished!\n";

enum class Measure { PgaDifference, Mean };

/* one step: where it converts, which trims it sweeps into which windows, what it shows */
struct StepDef {
  INT16U channel_word;  /* 0x04: start channel (low byte) and stop channel (high byte) */
  INT16U gain_byte;     /* 0x02 */
  INT16U coarse, fine;  /* trim selectors */
  bool zero_pair_first; /* the pair written 0 before the sweeps */
  Measure measure;
  bool (*wide)(FP32);
  bool (*narrow)(FP32);
  FP32 (*volts)(FP32);
  bool fails_soft;      /* an exhausted fine sweep shows "Fail" and the run goes on */
  const char* title;
};
constexpr StepDef kSteps[4] = {
    {0x0101, 0, 0, 1, false, Measure::PgaDifference, PgaWide, PgaNarrow, PgaVolts, false,
     "Adjust PGA offset voltage...\n"},
    {0x0101, 0, 2, 3, false, Measure::Mean, MidWide, MidNarrow, BipolarVolts, false,
     "Adjust Bipolar offset voltage...\n"},
    {0x0202, 16, 4, 5, false, Measure::Mean, MidWide, MidNarrow, UnipolarVolts, false,
     "Adjust Unipolar offset voltage...\n"},
    {0x0202, 0, 6, 7, true, Measure::Mean, FullWide, FullNarrow, BipolarVolts, true, "Adjust Gain value...\n"},
};

INT32S Fdx(PTR_T phandle) { return Fd(Dev(phandle)); }

VOID WriteTrim(INT32S fd, INT16U selector, INT16U value) {
  uOutpw(fd, REG_TRIM, (INT16U)(selector * 256u + (value & 0xFFu)));
}

/* ---------------------------------------------------------------- conversions */
/* software trigger, then the empty bit of the control word clear within the bound */
bool Convert(INT32S fd, INT16U* sample) {
  uOutpw(fd, REG_AD_DATA, 0);
  for (INT32U n = 0; n < kReadyPolls; ++n) {
    if (!(uInpw(fd, REG_CONTROL) & WORD_FIFO_EMPTY)) {
      *sample = uInpw(fd, REG_AD_DATA);
      return true;
    }
  }
  return false;
}

bool Sum(INT32S fd, uint64_t* sum) {
  *sum = 0;
  for (INT32U k = 0; k < kSamples; ++k) {
    INT16U s = 0;
    if (!Convert(fd, &s)) return false;
    *sum += s;
  }
  return true;
}

/* one trial's reading for the step; false when the converter gave none */
bool Measurement(INT32S fd, const StepDef& step, FP32* reading) {
  uint64_t sum = 0;
  if (step.measure == Measure::Mean) {
    if (!Sum(fd, &sum)) return false;
    *reading = ExactMean(sum, kSamples);
    return true;
  }
  /* the integer means at gain bytes 0 to 3; the reading compares the first and the last */
  INT32U mean[4] = {};
  for (INT16U g = 0; g < 4; ++g) {
    uOutpw(fd, REG_RANGE, g);
    if (!Sum(fd, &sum)) return false;
    mean[g] = (INT32U)(sum / kSamples);
  }
  *reading = PgaReading(mean[0], mean[3]);
  return true;
}

SweepResult SweepTrim(INT32S fd, const StepDef& step, INT16U selector, bool (*window)(FP32), FP32* reading) {
  return Sweep([&](INT16U value) {
    WriteTrim(fd, selector, value);
    if (!Measurement(fd, step, reading)) return Trial::Failed;
    return window(*reading) ? Trial::Hit : Trial::Miss;
  });
}

/* one step of one cycle: 0, or ERR_CALIBRATION_FAILED */
INT32S CalStep(PTR_T phandle, INT16U n, INT16U cycle, FP32* reading, INT16U* trim, FP32* voltage, char* status) {
  const StepDef& step = kSteps[n];
  const INT32S fd = Fdx(phandle);
  uOutpw(fd, REG_CONTROL, CTRL_CALIBRATE);
  uOutpw(fd, REG_DELAY, 0);
  if (step.measure == Measure::PgaDifference) {
    uOutpw(fd, REG_SCAN_START, 0);
    uOutpw(fd, REG_RANGE, 0);
    uOutpw(fd, REG_SCAN_START, step.channel_word);
  } else {
    uOutpw(fd, REG_SCAN_START, step.channel_word);
    uOutpw(fd, REG_RANGE, step.gain_byte);
  }
  if (step.zero_pair_first) {
    WriteTrim(fd, step.coarse, 0);
    WriteTrim(fd, step.fine, 0);
  }
  FP32 r = 0;
  /* an exhausted coarse sweep gives way to the fine one */
  if (SweepTrim(fd, step, step.coarse, step.wide, &r).end == SweepEnd::Failed) return ERR_CALIBRATION_FAILED;
  const SweepResult fine = SweepTrim(fd, step, step.fine, step.narrow, &r);
  if (fine.end == SweepEnd::Failed) return ERR_CALIBRATION_FAILED;
  *reading = r;
  *voltage = step.volts(r);
  *trim = fine.value;
  if (fine.end == SweepEnd::Exhausted) {
    if (!step.fails_soft) return ERR_CALIBRATION_FAILED;
    snprintf(status, sizeof stat_info, "Fail.......!");
    return ERR_NONE;
  }
  if (step.measure == Measure::PgaDifference || cycle >= 3)
    snprintf(status, sizeof stat_info, "Pass.......!");
  else
    snprintf(status, sizeof stat_info, "Cycle%d Pass!", (int)cycle);
  return ERR_NONE;
}

INT32S CalStep1(PTR_T ph, FP32* reading, INT16U* trim, FP32* voltage, char* status) {
  return CalStep(ph, 0, 1, reading, trim, voltage, status);
}
INT32S CalStep2(PTR_T ph, INT16U cycle, FP32* reading, INT16U* trim, FP32* voltage, char* status) {
  return CalStep(ph, 1, cycle, reading, trim, voltage, status);
}
INT32S CalStep3(PTR_T ph, INT16U cycle, FP32* reading, INT16U* trim, FP32* voltage, char* status) {
  return CalStep(ph, 2, cycle, reading, trim, voltage, status);
}
INT32S CalStep4(PTR_T ph, INT16U cycle, FP32* reading, INT16U* trim, FP32* voltage, char* status) {
  return CalStep(ph, 3, cycle, reading, trim, voltage, status);
}

/* ---------------------------------------------------------------- the procedure */

VOID AD_CalSet(PTR_T phandle) {
  const INT32S fd = Fdx(phandle);
  uOutpw(fd, REG_CONTROL, CTRL_CALIBRATE);
  for (INT16U sel = 0; sel < kTrims; ++sel) WriteTrim(fd, sel, kTrimMid);
}

VOID CalStop(PTR_T phandle) { uOutpw(Fdx(phandle), REG_CONTROL, 0); }

/* bits 11-0 the step code (3 to 6), bits 15-12 the cycle */
INT32S AD_CalData(PTR_T phandle, INT16U word, char* status, FP32* reading, FP32* voltage, INT16U* trim) {
  const INT16U cycle = (INT16U)(word >> 12);
  switch (word & kStepCodeMask) {
    case 3: return CalStep1(phandle, reading, trim, voltage, status);
    case 4: return CalStep2(phandle, cycle, reading, trim, voltage, status);
    case 5: return CalStep3(phandle, cycle, reading, trim, voltage, status);
    case 6: return CalStep4(phandle, cycle, reading, trim, voltage, status);
    default: return ERR_NONE;
  }
}

/* an instruction screen: true on Next, false on Back (Exit ends the process) */
bool Instruction(const char* text) {
  clrscr();
  for (;;) {
    lum_header(kTitleCal, 0);
    lum_puts(kIntro);
    mv_cursor(5, 0);
    lum_puts(text);
    lum_step_prompt(10, 0);
    switch (lum_step_key(lum_wait_key())) {
      case LUM_STEP_BACK: return false;
      case LUM_STEP_NEXT: return true;
      default: break;
    }
  }
}

/* the cycles: 0, or the failing step's code with the board left idle */
INT32S RunCycles(PTR_T phandle) {
  INT16U trims[4] = {0, 0, 0, 0};
  for (INT16U cycle = 1; cycle <= 3; ++cycle) {
    for (INT16U pos = 0; pos < 4; ++pos) {
      if (pos == 0 && cycle != 1) continue; /* the PGA offset is adjusted once */
      FP32 reading = 0, voltage = 0;
      const INT16U code = (INT16U)(pos + 3);
      const INT32S rc = AD_CalData(phandle, (INT16U)(cycle * 4096u + code), stat_info, &reading, &voltage, &trims[pos]);
      if (rc != ERR_NONE) {
        CalStop(phandle);
        return rc;
      }
      mv_cursor(kTitleRow + pos, 0);
      lum_puts(kSteps[pos].title);
      mv_cursor(kLineRow + pos, 0);
      printf("AD Step%d: Trim[%d]\t Decimal[%6.4f]\t Voltage[%6.4f]\t State[%s]\n", (int)pos, (int)trims[pos],
             (double)reading, (double)voltage, stat_info);
      fflush(stdout);
    }
  }
  CalStop(phandle);
  return ERR_NONE;
}

INT32S AD_DeviceCalibrate(PTR_T phandle) {
  bool first_screen = true;
  for (;;) {
    if (first_screen && !Instruction(kTp3)) return ERR_NONE;
    if (!Instruction(kTp4)) {
      first_screen = true;
      continue;
    }
    clrscr();
    lum_header(kTitleCal, 0);
    fflush(stdout);
    AD_CalSet(phandle);
    if (INT32S rc = RunCycles(phandle)) return rc;
    for (;;) {
      mv_cursor(kFinishedRow, 0);
      lum_puts(kFinished);
      lum_puts("\n");
      lum_puts("Please select your operation:\n");
      lum_puts("1) Back\t\t 2) Next\t\t 3) Exit\n");
      lum_prompt_at(kFinishedRow, 30);
      const LumStepKey k = lum_step_key(lum_wait_key());
      if (k == LUM_STEP_NEXT) return ERR_NONE;
      if (k == LUM_STEP_BACK) break;
    }
    first_screen = false; /* Back: the second instruction screen again */
  }
}

}  // namespace
}  // namespace lum::lorvek

using namespace lum;
using namespace lum::lorvek;

extern "C" DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T phandle) {
  static const LumMenu menu = {kTitleMenu, 4, 30, kMenuItems, 3};
  if (phandle == 0) return ERR_INVALID_HANDLE;
  INT32S rc = lum_console_begin(&lum_profile.console);
  if (rc != ERR_NONE) return rc;
  for (;;) {
    lum_menu_draw(&menu);
    const INT32S key = lum_wait_key();
    if (key == '2') lum_console_exit();
    if (key != '1') continue;
    (VOID)AD_DeviceCalibrate(phandle); /* whatever it answers, the menu comes back */
    clrscr();
  }
}

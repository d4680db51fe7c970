/*
 * Dravel calibration utility (FID 146): the main menu and the automatic procedures.
 *
 * The board carries twelve 8-bit trims (0x12): A/D bipolar, unipolar and PGA offset and gain
 * (0-3), and per output c the 10 V and 5 V gains and the bipolar and unipolar offsets (4+4c ..
 * 7+4c). The automatic procedures read internal sources in calibration mode (control 0x8001):
 * channels 0 (0 V) and 2 (the 5 V reference) for the A/D steps, channels 4 and 6 (outputs 0 and
 * 1 looped back) for the D/A steps, and sweep each trim over 0..255 until its reading is within
 * the step's window. Three cycles repeat the steps, so that the couplings between the trims
 * settle; the trims are reset to mid-scale once, before the first step, and every later step
 * starts from what the earlier ones found.
 */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "cal_core.h"
#include "cal_texts.h"
#include "console.h"

namespace lum::dravel {

namespace {

constexpr useconds_t kTrimSettleUs = 10000;
constexpr unsigned kAdSamples = 1000, kPgaRanges = 5;
constexpr unsigned kAdLines = 4, kDaLines = 8, kLine = 160;

/* ---------------------------------------------------------------- module state */
char stat_info[kStatCell] = ".....";
/* the result lines of the last run, drawn again with the closing prompt */
char ad_lines[kAdLines][kLine];
char da_lines[kDaLines][kLine];

/* ---------------------------------------------------------------- A/D */

/* Set-up of A/D step s; the four A/D trims go back to mid-scale first when `reset_trims`. */
VOID AD_CalSet(INT32S fd, INT16U step, bool reset_trims) {
  if (reset_trims) {
    for (INT16U i = 0; i < 4; ++i) {
      TrimWrite(fd, i, 0x80);
      usleep(kTrimSettleUs);
    }
  }
  if (step == AD_STEP_PGA) {
    uOutpw(fd, REG_CONTROL, 0);
    uOutp(fd, REG_QUEUE_END0, 0);
    uOutpw(fd, REG_QUEUE_START, 0);
    uOutpw(fd, REG_CONTROL, CTRL_CALIBRATION);
    return;
  }
  uOutpw(fd, REG_CONTROL, CTRL_CALIBRATION);
  uOutp(fd, REG_QUEUE_END0, 0);
  uOutpw(fd, REG_QUEUE_START, step == AD_STEP_BIPOLAR ? 0x0000 : 0x0202);
  uOutp(fd, REG_RANGE, step == AD_STEP_UNIPOLAR ? 16 : 0);
}

struct AdStepTrim {
  INT16U trim;          /* trim number */
  useconds_t pause_us;  /* after each trim write */
};
constexpr AdStepTrim AdTrimOf(INT16U step) {
  switch (step) {
    case AD_STEP_PGA: return {2, 0};
    case AD_STEP_BIPOLAR: return {0, 2000};
    case AD_STEP_UNIPOLAR: return {1, 2000};
    default: return {3, 1000};
  }
}

/* Search of A/D step s: the reading of one trim value */
bool AdMeasure(INT32S fd, INT16U step, INT16U t, FP32* reading) {
  const AdStepTrim st = AdTrimOf(step);
  TrimWrite(fd, st.trim, t);
  if (st.pause_us) usleep(st.pause_us);
  if (step != AD_STEP_PGA) return CalAverage(fd, kAdSamples, reading);
  INT32U avg[kPgaRanges] = {};
  for (unsigned g = 0; g < kPgaRanges; ++g) {
    uOutp(fd, REG_RANGE, static_cast<INT8U>(g));
    if (!CalAverageInt(fd, kAdSamples, &avg[g])) return false;
  }
  const INT32S diff = static_cast<INT32S>(avg[0]) - static_cast<INT32S>(avg[3]);
  *reading = static_cast<FP32>(diff < 0 ? -diff : diff);
  return true;
}

SweepResult AD_CalData(INT32S fd, INT16U step, INT16U cycle) {
  const SweepResult r = TrimSweep(
      kAdSweeps, [&](INT16U t, FP32* reading) { return AdMeasure(fd, step, t, reading); },
      [&](FP32 reading) { return AdInTolerance(step, reading); });
  StatusText(stat_info, sizeof stat_info, r.end, step, cycle);
  return r;
}

/* the A/D run screen: head, notes, the step texts and result lines found so far */
VOID AdRunScreen(unsigned shown) {
  AdHeader();
  lum_puts(self_info[1]);
  lum_puts(kPatiently);
  for (unsigned i = 0; i < shown && i < kAdLines; ++i) {
    mv_cursor(6 + int(i), 0);
    lum_puts(self_info[AD_STEP_PGA + i]);
    mv_cursor(12 + int(i), 0);
    lum_puts(ad_lines[i]);
  }
}

}  // namespace

INT32S AD_AutoCalibrate(PTR_T phandle) {
  const INT32S fd = Fd(Dev(phandle));
  for (;;) {
    if (!InstructionScreen(AdHeader, self_info[0], 10)) return ERR_NONE;
    clrscr();
    AdRunScreen(0);
    fflush(stdout);
    unsigned shown = 0;
    for (INT16U cycle = 1; cycle <= kCycles; ++cycle) {
      for (INT16U step = cycle == 1 ? AD_STEP_PGA : AD_STEP_BIPOLAR; step <= AD_STEP_GAIN; ++step) {
        AD_CalSet(fd, step, cycle == 1 && step == AD_STEP_PGA);
        const SweepResult r = AD_CalData(fd, step, cycle);
        const unsigned i = step - AD_STEP_PGA;
        snprintf(ad_lines[i], kLine, self_info[TXT_AD_LINE], int(i), int(r.trim), double(r.reading),
                 double(AdVoltage(step, r.reading)), stat_info);
        strncat(ad_lines[i], "       ", kLine - strlen(ad_lines[i]) - 1);
        if (shown < i + 1) shown = i + 1;
        mv_cursor(6 + int(i), 0);
        lum_puts(self_info[step]);
        mv_cursor(12 + int(i), 0);
        lum_puts(ad_lines[i]);
        fflush(stdout);
      }
    }
    /* the closing prompt; each pass draws the whole screen again (a resize clears it) */
    for (;;) {
      AdRunScreen(shown);
      mv_cursor(18, 0);
      lum_puts(kAdAutoFinished);
      lum_step_prompt(20, 1);
      const LumStepKey k = lum_step_key(lum_wait_key());
      if (k == LUM_STEP_NEXT) return ERR_NONE;
      if (k == LUM_STEP_BACK) break;
    }
  }
}

/* ---------------------------------------------------------------- D/A */
namespace {

VOID DA_CalSet(INT32S fd) {
  for (INT16U n = 4; n <= 11; ++n) {
    TrimWrite(fd, n, 0x80);
    usleep(kTrimSettleUs);
  }
}

struct DaStep {
  INT8U range_byte;
  INT16U control;
  INT16U code;
  FP32 target;
  INT16U trim; /* for output 0; + 4c */
};
constexpr DaStep kDaSteps[4] = {
    {16, 0x0303, 65535, 65535.0f, 4},
    {0, 0x0202, 65535, 65535.0f, 5},
    {0, 0x0000, 0, 0.4f, 6},
    {0, 0x0202, 0, 32767.5f, 7},
};

SweepResult DA_CalData(INT32S fd, INT16U step, INT16U channel, INT16U cycle) {
  const DaStep& s = kDaSteps[step - DA_STEP_GAIN10];
  const INT16U trim = static_cast<INT16U>(s.trim + 4 * channel);
  snprintf(stat_info, sizeof stat_info, "%s", ".....");
  usleep(kTrimSettleUs);
  uOutpw(fd, REG_CONTROL, CTRL_CALIBRATION);
  uOutp(fd, REG_QUEUE_END0, 0);
  uOutpw(fd, REG_QUEUE_START, static_cast<INT16U>(channel * 0x0202 + 0x0404));
  uOutp(fd, REG_RANGE, s.range_byte);
  uOutpw(fd, REG_AO_CONTROL, s.control);
  uOutpw(fd, static_cast<INT16U>(REG_AO0 + 2 * channel), s.code);
  const SweepResult r = TrimSweep(
      1,
      [&](INT16U t, FP32* reading) {
        TrimWrite(fd, trim, t);
        usleep(2000);
        return CalAverage(fd, kAdSamples, reading);
      },
      [&](FP32 reading) { return DaInTolerance(s.target, reading); });
  StatusText(stat_info, sizeof stat_info, r.end, step, cycle);
  return r;
}

VOID DA_CalStop(INT32S fd) {
  uOutpw(fd, REG_AO_CONTROL, 0);
  uOutpw(fd, REG_AO0, 32768);
  uOutpw(fd, static_cast<INT16U>(REG_AO0 + 2), 32768);
}

int DaLineRow(unsigned channel, unsigned k) { return 12 + 5 * int(channel) + int(k); } /* k = step - 10 */

VOID DaRunScreen(unsigned shown) {
  DaHeader();
  lum_puts(self_info[9]);
  lum_puts(kPatiently);
  for (unsigned i = 0; i < shown && i < kDaLines; ++i) {
    const unsigned c = i / 4, k = i % 4 + 1;
    mv_cursor(6 + int(k), 0);
    lum_puts(self_info[10 + k]);
    mv_cursor(DaLineRow(c, k), 0);
    lum_puts(da_lines[i]);
  }
}

}  // namespace

INT32S DA_AutoCalibrate(PTR_T phandle) {
  const INT32S fd = Fd(Dev(phandle));
  for (;;) {
    DA_CalSet(fd);
    clrscr();
    DaRunScreen(0);
    fflush(stdout);
    unsigned shown = 0;
    for (INT16U c = 0; c < kAoChannels; ++c) {
      for (INT16U cycle = 1; cycle <= kCycles; ++cycle) {
        for (INT16U step = DA_STEP_GAIN10; step <= DA_STEP_UNIPOLAR; ++step) {
          const SweepResult r = DA_CalData(fd, step, c, cycle);
          const unsigned k = step - 10u, i = 4u * c + k - 1u;
          snprintf(da_lines[i], kLine, self_info[TXT_DA_LINE], int(c), int(k), int(r.trim), double(r.reading),
                   stat_info);
          strncat(da_lines[i], "       ", kLine - strlen(da_lines[i]) - 1);
          if (shown < i + 1) shown = i + 1;
          mv_cursor(6 + int(k), 0);
          lum_puts(self_info[step]);
          mv_cursor(DaLineRow(c, k), 0);
          lum_puts(da_lines[i]);
          fflush(stdout);
        }
      }
    }
    DA_CalStop(fd);
    for (;;) {
      DaRunScreen(shown);
      mv_cursor(25, 0);
      lum_puts(kDaAutoFinished);
      lum_step_prompt(27, 1);
      const LumStepKey k = lum_step_key(lum_wait_key());
      if (k == LUM_STEP_NEXT) return ERR_NONE;
      if (k == LUM_STEP_BACK) break; /* the whole procedure again */
    }
  }
}

/* ---------------------------------------------------------------- the utility */

extern "C" DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T phandle) {
  static const LumMenu menu = {kTitleMenu, 4, 30, kMenuItems, sizeof kMenuItems / sizeof kMenuItems[0]};
  if (phandle == 0) return ERR_INVALID_HANDLE;
  INT32S rc = lum_console_begin(&lum_profile.console);
  if (rc != ERR_NONE) return rc;
  for (;;) {
    lum_menu_draw(&menu);
    switch (lum_wait_key()) {
      case '1': (VOID)AD_AutoCalibrate(phandle); break;
      case '2': (VOID)AD_ManualCalibrate(phandle); break;
      case '3': (VOID)DA_AutoCalibrate(phandle); break;
      case '4': (VOID)DA_ManualCalibrate(phandle); break;
      case '5': lum_console_exit();
      default: continue;
    }
    clrscr();
  }
}

}  // namespace lum::dravel

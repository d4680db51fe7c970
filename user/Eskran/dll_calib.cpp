/*
 * Eskran calibration utility (FID 146): two wizards that guide the operator through the
 * trimmers, the output's (VR6, VR5) first, then the input's (VR4 to VR1) on input 0.
 *
 * Each wizard is a table of steps: what the step puts on the board when it is entered (an
 * input range, an output value) and what it shows, with a live reading of input 0 on the
 * screens that need one (one conversion per redraw). Nothing is computed or stored; the pass
 * criteria are in the texts. The terminal, key wait and screen conventions are the frame's
 * console toolkit; Exit ("3") ends the process from every screen.
 */
#include <stdio.h>

#include "UEskran.h"
#include "calib_texts.h"
#include "console.h"

namespace lum::eskran {
namespace {

constexpr int PROMPT_ROW = 14;      /* the choice lines of every wizard screen */
constexpr INT16U CAL_CHANNEL = 0;   /* the wizards work on input 0 */
constexpr INT16S RANGE_KEEP = -1;   /* the step leaves the input range as it is */
constexpr FP32 FULL_SCALE_MINUS_1_LSB = 4.9988f;

/* what the output is set to when a step is entered */
enum class AoSet { Code, Volts };

struct WizardStep {
  const char* text;
  INT16S gain;         /* range code of input 0, or RANGE_KEEP */
  AoSet ao;
  INT16U ao_code;      /* AoSet::Code */
  FP32 ao_volts;       /* AoSet::Volts, scaled on the output's range */
  const char* reading; /* printf format of the live reading, or null */
};

struct Wizard {
  const char* title;
  const WizardStep* steps;
  INT16U nsteps;
  const char* done; /* the closing screen */
};

constexpr WizardStep kDaSteps[] = {
    {texts::kDaStep1, RANGE_KEEP, AoSet::Code, 0, 0.0f, nullptr},
    {texts::kDaStep2, RANGE_KEEP, AoSet::Code, 4095, 0.0f, nullptr},
};
constexpr WizardStep kAdSteps[] = {
    {texts::kAdStep1, 3, AoSet::Code, 0, 0.0f, nullptr},
    {texts::kAdStep2, 0, AoSet::Code, 0, 0.0f, texts::kReading},
    {texts::kAdStep3, 0, AoSet::Volts, 0, FULL_SCALE_MINUS_1_LSB, texts::kReadingLine},
    {texts::kAdStep4, 7, AoSet::Code, 0, 0.0f, texts::kReadingWide},
};
constexpr Wizard kDaWizard = {texts::kDaTitle, kDaSteps, 2, texts::kDaDone};
constexpr Wizard kAdWizard = {texts::kAdTitle, kAdSteps, 4, texts::kAdDone};

/* the board as a step wants it */
VOID EnterStep(DEVICE_DATA* dev, const WizardStep& s) {
  if (s.gain != RANGE_KEEP) (VOID) AIChannelRangeConfig(dev, CAL_CHANNEL, static_cast<INT16U>(s.gain));
  INT16U code = s.ao_code;
  if (s.ao == AoSet::Volts) (VOID) AOScale(dev, 0, s.ao_volts, &code);
  (VOID) AOBinaryOut(dev, 0, code);
}

/* one screen pass: header, text, the reading where the step has one, the choice lines */
VOID DrawStep(DEVICE_DATA* dev, const char* title, const char* text, const char* reading, INT16U* last) {
  lum_header(title, 0);
  lum_puts(text);
  if (reading != nullptr) {
    INT16U v = 0;
    if (AIChannelBinaryIn(dev, 0, CAL_CHANNEL, &v) == ERR_NONE) *last = v;
    lum_emit(top_clrtobot); /* the previous reading may have been longer */
    printf(reading, static_cast<int>(*last));
  }
  lum_step_prompt(PROMPT_ROW, 1);
}

/*
 * Runs a wizard: '2' goes on (from the closing screen back to the menu), '1' goes back (from
 * the first step to the menu, from the closing screen to the last step), '3' ends the process.
 */
INT32S RunWizard(DEVICE_DATA* dev, const Wizard& w) {
  INT16U at = 0; /* step index; nsteps is the closing screen */
  INT16U last = 0;
  for (;;) {
    const bool closing = at == w.nsteps;
    if (!closing) EnterStep(dev, w.steps[at]);
    clrscr();
    LumStepKey k = LUM_STEP_NONE;
    while (k == LUM_STEP_NONE) {
      if (closing)
        DrawStep(dev, w.title, w.done, nullptr, &last);
      else
        DrawStep(dev, w.title, w.steps[at].text, w.steps[at].reading, &last);
      k = lum_step_key(lum_wait_key());
    }
    if (k == LUM_STEP_NEXT) {
      if (closing) return ERR_NONE;
      ++at;
    } else {
      if (at == 0) return ERR_NONE;
      --at;
    }
  }
}

VOID DrawMenu() {
  lum_header(texts::kMenuTitle, 0);
  lum_puts(texts::kMenuText);
  lum_puts(texts::kMenuItems);
  lum_emit(top_clrtobot);
  fflush(stdout);
}

}  // namespace

INT32S DA_DeviceCalibrate(DEVICE_DATA* dev) { return RunWizard(dev, kDaWizard); }
INT32S AD_DeviceCalibrate(DEVICE_DATA* dev) { return RunWizard(dev, kAdWizard); }

extern "C" DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T handle) {
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  INT32S rc = lum_console_begin(&lum_profile.console);
  if (rc != ERR_NONE) return rc;
  for (;;) {
    DrawMenu();
    const INT32S key = lum_wait_key();
    if (key == '3') lum_console_exit();
    if (key == '1') {
      (VOID) DA_DeviceCalibrate(dev);
      clrscr();
    } else if (key == '2') {
      (VOID) AD_DeviceCalibrate(dev);
      clrscr();
    }
  }
}

}  // namespace lum::eskran

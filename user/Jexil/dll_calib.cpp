/*
 * Calibration utility of drv_jexil (FID 146): the input ranges and output channel 0 are trimmed
 * automatically with the board's twelve trim converters, after one manual step (VR1 for the
 * on-board reference). The searches run in a worker thread, one stage at a time; this thread
 * draws the records the worker publishes and reads the keys. The values found stay in the trims.
 */
#include <stdio.h>
#include <string.h>

#include "cal_core.h"
#include "cal_texts.h"
#include "console.h"
#include "jexil_variant.h"

namespace lum::taviro {

namespace {

constexpr int kSlotLineLen = 200;
constexpr char kSlotLinePad[] = "       "; /* seven blanks after each slot line */

/* the procedure in progress, for CalStop (Exit from any screen) */
CalSession* g_session = nullptr;

enum class Screen { step1, stage1, stage2, closing, leave };

/* the slots a step shows: step 2 one, step 5 five, the others two */
int SlotsOf(int step) { return step == 2 ? 1 : step == 5 ? 5 : 2; }

void DrawStep(const CAL_DATA& r, int step) {
  lum_puts(self_info[step - 1]);
  for (int slot = 0; slot < SlotsOf(step); ++slot) {
    char line[kSlotLineLen + sizeof kSlotLinePad];
    snprintf(line, kSlotLineLen, data_info, static_cast<int>(r.trim_data[slot]), static_cast<double>(r.bin_data[slot]),
             static_cast<double>(r.voltage[slot]), r.state[slot]);
    strncat(line, kSlotLinePad, sizeof line - strlen(line) - 1);
    lum_puts(line);
  }
  lum_puts("\n");
}

/* "1" back, "2" next, "3" Exit through CalStop, anything else nothing */
LumStepKey StepKey(PTR_T phandle) {
  const INT32S key = lum_wait_key();
  if (key == '3') CalStop(phandle);
  return key == '1' ? LUM_STEP_BACK : key == '2' ? LUM_STEP_NEXT : LUM_STEP_NONE;
}

Screen Step1Screen(CalSession* s) {
  CalStopWorker(s);
  clrscr();
  for (;;) {
    lum_header(jex_title_cal, 0);
    lum_puts(self_info[0]);
    lum_step_prompt(10, 0);
    switch (StepKey(s->phandle)) {
      case LUM_STEP_BACK: return Screen::leave;
      case LUM_STEP_NEXT: return Screen::stage1;
      default: break;
    }
  }
}

/* a stage screen: its worker on reset records, redrawn from a snapshot every key-wait period */
Screen StageScreen(CalSession* s, int stage, Screen back, Screen next, INT32S* rc) {
  if (!CalStartStage(s, stage)) {
    *rc = ERR_DRIVER_IO;
    return Screen::leave;
  }
  const int first_step = stage == 1 ? 2 : 7, last_step = stage == 1 ? 6 : 12;
  clrscr();
  CAL_DATA view[kCalRecords];
  for (;;) {
    CalSnapshot(s, view);
    lum_header(jex_title_cal, 0);
    mv_cursor(5, 0);
    for (int step = first_step; step <= last_step; ++step) DrawStep(view[step - 1], step);
    lum_step_prompt(30, 0);
    switch (StepKey(s->phandle)) {
      case LUM_STEP_BACK: return back;
      case LUM_STEP_NEXT: return next;
      default: break;
    }
  }
}

/* the closing screen leaves the stage 2 worker running until the user goes on */
Screen ClosingScreen(CalSession* s) {
  clrscr();
  for (;;) {
    mv_cursor(15, 0);
    lum_puts(jex_done);
    lum_puts("Please select your operation:\n");
    lum_puts("1) Back\t\t 2) Next\t\t 3) Exit\n");
    lum_prompt_at(15, 30);
    switch (StepKey(s->phandle)) {
      case LUM_STEP_BACK: return Screen::stage2;
      case LUM_STEP_NEXT: return Screen::leave;
      default: break;
    }
  }
}

}  // namespace

VOID CalStop(PTR_T phandle) {
  /* nothing may touch the board once the control register is cleared */
  if (g_session != nullptr) CalStopWorker(g_session);
  DEVICE_DATA* dev = reinterpret_cast<DEVICE_DATA*>(phandle);
  uOutpw(static_cast<INT32S>(dev->fd), JEX_REG_CONTROL, 0);
  lum_console_exit();
}

INT32S AD_DeviceCalibrate(PTR_T phandle) {
  CalSession s;
  memset(s.work, 0, sizeof s.work);
  memset(s.shown, 0, sizeof s.shown);
  s.phandle = phandle;
  s.running = false;
  s.stop.store(false);
  s.first_record = s.last_record = 0;
  pthread_mutex_init(&s.lock, nullptr);
  g_session = &s;
  INT32S rc = ERR_NONE;
  Screen screen = Screen::step1;
  while (screen != Screen::leave) {
    switch (screen) {
      case Screen::step1: screen = Step1Screen(&s); break;
      case Screen::stage1: screen = StageScreen(&s, 1, Screen::step1, Screen::stage2, &rc); break;
      case Screen::stage2: screen = StageScreen(&s, 2, Screen::stage1, Screen::closing, &rc); break;
      case Screen::closing: screen = ClosingScreen(&s); break;
      case Screen::leave: break;
    }
  }
  /* the records belong to this call: no worker outlives it */
  CalStopWorker(&s);
  g_session = nullptr;
  pthread_mutex_destroy(&s.lock);
  return rc;
}

DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T phandle) {
  static constexpr LumMenu menu = {.title = jex_title_menu, .row = 4, .col = 30, .items = jex_menu_items, .nitems = 3};
  if (phandle == 0) return ERR_INVALID_HANDLE;
  const INT32S rc = lum_console_begin(&lum_profile.console);
  if (rc) return rc;
  for (;;) {
    lum_menu_draw(&menu);
    const INT32S key = lum_wait_key();
    if (key == '2') CalStop(phandle);
    if (key != '1') continue;
    AD_DeviceCalibrate(phandle); /* 101 when no worker can be started: the menu carries on */
    clrscr();
  }
}

}  // namespace lum::taviro

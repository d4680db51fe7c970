/*
 * Hestrel calibration screens: the channel selection, the run in a worker thread (which the
 * screen waits for at once; it draws its progress into rows 20 and below), the finish screen,
 * and the display routines the run uses.
 */
#include "hestrel_cal.h"

namespace lum::fennix {

namespace {

constexpr char calibration_info_Hestrel[] =
    "D/A Calibration Instructions\n\n1. Before you start the calibration procedure, setting the JP1~JP8 to "
    "<0~20>.\n  *  User need to calibrate this card manually for <current output>.\n";
// The row number is the selection: 0 to 7 are single channels and 8 is all of them. The %s takes
// the row's marker from da_act_info.
constexpr const char* da_inp_info[9] = {"[%s] - CH0 : \n", "[%s] - CH1 : \n", "[%s] - CH2 : \n",
                                        "[%s] - CH3 : \n", "[%s] - CH4 : \n", "[%s] - CH5 : \n",
                                        "[%s] - CH6 : \n", "[%s] - CH7 : \n", "[%s] - ALL : \n"};
char da_act_info[9][LUM_ACT_CELL];
// ShowStringGridData receives one of the two per call but prints both, so the other is remembered
// here.
INT32S offset_value, gain_value;
constexpr char kKeys[] = "1) Back\t\t 2) Next\t 3) Exit\n";

void Header() { lum_header("Lumetric: Hestrel D/A Calibrating\n", 0); }

void DrawSelect() {
  pthread_mutex_lock(&cal_mutex);
  Header();
  lum_puts(calibration_info_Hestrel);
  mv_cursor(10, 0);
  for (int i = 0; i < 9; ++i) std::printf(da_inp_info[i], da_act_info[i]);
  mv_cursor(34, 0);
  lum_puts("Please select your operation:\n");
  lum_puts(kKeys);
  lum_prompt_at(16, 30);
  pthread_mutex_unlock(&cal_mutex);
}

void DrawFinish() {
  pthread_mutex_lock(&cal_mutex);
  Header();
  lum_puts("Step 5: The D/A calibration is finished!.\n");
  lum_step_prompt(11, 0);
  pthread_mutex_unlock(&cal_mutex);
}

// A single channel reports on row 21; a run over all channels gives each its own row, so channel 3
// lands on row 24.
int ResultRow(INT32S channel) { return choseOption == 8 ? 21 + channel : 21; }

// The stop flag is cleared before the run and set after it; the key loop reads it through
// StopRequested to learn that a run has ended.
void* calibrationThreadEntry(void*) {
  showCalibrationInfo(20, 24, "Burning test...");
  SetStop(false);
  HestrelCal();
  SetStop(true);
  return nullptr;
}

void autoCalibrationStart() {
  pthread_t thread;
  // If no thread can be created, the stop flag keeps its former value, since only the worker
  // changes it.
  if (pthread_create(&thread, nullptr, calibrationThreadEntry, nullptr) != 0) {
    std::printf("\npthread_create of autoCalibrationThread FAILED\n");
    std::fflush(stdout);
    return;
  }
  pthread_join(thread, nullptr);
}

}  // namespace

// Takes cal_mutex itself, so the caller must not hold it: a default mutex is not recursive.
// Padding an empty string to 80 characters wipes the old text before the new one is written.
void showCalibrationInfo(int row, int col, const char* text) {
  pthread_mutex_lock(&cal_mutex);
  mv_cursor(row, col);
  std::printf("%80s", "");
  mv_cursor(row, col);
  lum_puts(text);
  std::fflush(stdout);
  pthread_mutex_unlock(&cal_mutex);
  // The pause comes after the unlock, so other drawing is not held up for that second.
  sleep(1);
}

void showCalibrationStatus(INT32S channel, int row, int col, const char* text) {
  pthread_mutex_lock(&cal_mutex);
  mv_cursor(choseOption == 8 ? row + channel : row, col);
  std::printf("Status: %s", text);
  std::fflush(stdout);
  pthread_mutex_unlock(&cal_mutex);
}

// A which of 1 stores the offset, any other value the gain.
void ShowStringGridData(INT32S channel, INT32S which, INT32S value) {
  pthread_mutex_lock(&cal_mutex);
  if (which == 1)
    offset_value = value;
  else
    gain_value = value;
  char prefix[32] = "";
  if (choseOption == 8) std::snprintf(prefix, sizeof prefix, "Channel %d      ", static_cast<int>(channel));
  mv_cursor(ResultRow(channel), choseOption == 8 ? 10 : 25);
  std::printf("%sOffset: %d      Gain: %d", prefix, static_cast<int>(offset_value), static_cast<int>(gain_value));
  std::fflush(stdout);
  pthread_mutex_unlock(&cal_mutex);
  // Called after the unlock because it locks cal_mutex again. The empty text leaves just the
  // label, on the same row as the values.
  showCalibrationStatus(channel, 21, 57, "");
}

INT32S DA_DeviceCalibrate_Hestrel(PTR_T) {
  INT16U selection = 0;
  bool finish = false;
  clrscr(); /* nothing of the menu stays behind the shorter header */
  for (;;) {
    SetActInfo(da_act_info, selection, 9);
    if (finish)
      DrawFinish();
    else
      DrawSelect();
    const INT32S key = PollKey();
    if (!finish) {
      const LumArrow a = lum_arrow_key(key);
      // The selection wraps at both ends: Up from 0 gives 8, and Down from 8 gives (8 + 1) % 9 =
      // 0.
      if (a == LUM_ARROW_UP) selection = static_cast<INT16U>(selection == 0 ? 8 : selection - 1);
      if (a == LUM_ARROW_DOWN) selection = static_cast<INT16U>((selection + 1) % 9);
    }
    switch (lum_step_key(key)) {
      case LUM_STEP_BACK:
        if (!finish) return ERR_NONE;
        finish = false;
        clrscr();
        break;
      case LUM_STEP_NEXT:
        if (finish) return ERR_NONE;
        // With the flag set, Next leads to the finish screen instead of starting a run. The first
        // Next therefore calibrates and comes back to the selection, and the second one moves on.
        if (StopRequested()) { /* a run has ended */
          finish = true;
          clrscr();
          break;
        }
        da_auto_chan_selected = selection;
        if (selection == 8) choseOption = 8;
        // Blocks until the worker has ended, so no key is read here during a run.
        autoCalibrationStart();
        break;
      case LUM_STEP_NONE: break;
    }
  }
}

}  // namespace lum::fennix

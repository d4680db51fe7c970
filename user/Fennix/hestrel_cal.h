/* The Hestrel automatic calibration run: module state, the steps and the display it uses. */
#pragma once

#include "calib.h"

namespace lum::fennix {

extern INT32S da_auto_chan_selected; /* channel 0-7, or 8 for all */
extern INT32S choseOption;           /* 8 once ALL was chosen: one line per channel */

/* one run for the selection; 0, 60020 when stopped, 71 when a channel could not be trimmed */
INT32S HestrelCal();

/* DASTOPFlag, read and written atomically (the host or another thread may set it) */
bool StopRequested();
void SetStop(bool on);

/* display, under cal_mutex */
void showCalibrationInfo(int row, int col, const char* text);
void showCalibrationStatus(INT32S channel, int row, int col, const char* text);
void ShowStringGridData(INT32S channel, INT32S which, INT32S value);

}  // namespace lum::fennix

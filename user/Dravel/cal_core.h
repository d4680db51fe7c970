/*
 * What the Dravel calibration procedures share: the trim register, the calibration conversion
 * and its averages, and the screens every procedure draws the same way.
 */
#ifndef DRAVEL_CAL_CORE_H
#define DRAVEL_CAL_CORE_H

#include "UDravel.h"
#include "cal_search.h"

namespace lum::dravel {

constexpr INT16U REG_TRIM = 0x12;              /* word: (trim number x 256) + value */
constexpr INT16U CTRL_CALIBRATION = 0x8001;    /* internal sources, software trigger */
constexpr INT16U CTRL_READ_EMPTY = 0x0100;     /* word read of the control register: no sample yet */
constexpr unsigned kStatCell = 20;

/* trim n := value */
VOID TrimWrite(INT32S fd, INT16U n, INT16U value);
/* One conversion: trigger, wait for the sample (at most kSoftwarePolls status reads), read it.
 * false when no sample came: a stuck board ends the step instead of hanging the utility. */
bool CalConvert(INT32S fd, INT16U* sample);
/* The average of `count` conversions, summed as integers and divided in double (a single
 * precision sum would lose codes); false when a conversion failed. */
bool CalAverage(INT32S fd, unsigned count, FP32* average);
/* ... and its integer part (truncated). */
bool CalAverageInt(INT32S fd, unsigned count, INT32U* average);

/* The procedure's screen head: banner and separator. */
VOID AdHeader();
VOID DaHeader();
/* A screen with `text` and the Back/Next/Exit prompt at `row`: true after Next, false after
 * Back (Exit ends the process). */
bool InstructionScreen(VOID (*header)(), const char* text, int row);

INT32S AD_AutoCalibrate(PTR_T phandle);
INT32S DA_AutoCalibrate(PTR_T phandle);
INT32S AD_ManualCalibrate(PTR_T phandle);
INT32S DA_ManualCalibrate(PTR_T phandle);

}  // namespace lum::dravel

#endif

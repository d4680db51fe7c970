/* The texts of the Jexil calibration utility, printed as they stand. */
#include "cal_texts.h"

namespace lum::taviro {

// These constants are the screen text of the calibration: a title per step, the format of a slot
// line, screen titles, the menu and the closing message. DrawStep and Step1Screen pick a title by
// step - 1, so step 7 prints row 6, and moving a row would put the wrong title over a step's
// readings.
const char self_info[kJexCalSteps][kJexCalTextCell] = {
    "Step 1. On board reference calibration(adjust VR1 until TP4 = 5.0V)\n",
    "Step 2. AI PGA offset calibration\n",
    "Step 3. Use on board reference to calibrate AI +/-5V input range\n",
    "Step 4. Use on board reference to calibrate AI 0~5V input range\n",
    "Step 5. Use AI +/-5V & +/-10V input range to calibrate AO CH0\n",
    "Step 6. Use AO CH0 to calibrate AI +/-10V input range\n",
    "Step 7. Use AO CH0 to calibrate AI +/-2.5V input range\n",
    "Step 8. Use AO CH0 to calibrate AI +/-1.25V input range\n",
    "Step 9. Use AO CH0 to calibrate AI +/-0.625V input range\n",
    "Step10. Use AO CH0 to calibrate AI 0~10V input range\n",
    "Step11. Use AO CH0 to calibrate AI 0~2.5V input range\n",
    "Step12. Use AO CH0 to calibrate AI 0~1.25V input range\n",
};

// DrawStep passes an int, two doubles and a string in this order; the conversions and that call
// must change together.
const char data_info[] = "\t|+--- Trim:[%3d]\t Decimal:[%8.4f]\t Voltage:[%8.4f]\t State:[%s]\n";

const char jex_title_menu[] = "Lumetric: Jexil Calibration Utility\n";
const char jex_title_cal[] = "Lumetric: Jexil A/D Calibrating\n";
// The digits must match the keys DLL_DeviceCalibrate tests: '1' starts, '2' exits.
const char* const jex_menu_items[3] = {"Please select your operation:\n", "1) Start Calibration\t", "2) Exit\n"};
const char jex_done[] = "The A/D calibration has been finished!\n\n";

}  // namespace lum::taviro

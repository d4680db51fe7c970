/* The texts of the Dravel calibration utility, as the operator sees them. */
#ifndef DRAVEL_CAL_TEXTS_H
#define DRAVEL_CAL_TEXTS_H

namespace lum::dravel {

// The procedures address rows by number, for example 0, 2 and 10 in the manual ones, so a row
// inserted in the middle would shift the texts they show.
constexpr unsigned kSelfInfoRows = 16;
/* self_info: the instruction and step texts and the formats of the measurement lines */
constexpr const char* self_info[kSelfInfoRows] = {
    /* 0 */ "Adjust VR1(the flashing in the figure above) until the reference voltage on TP4 has reached +5.0000V.\n",
    /* 1 */ "Before you start the calibration procedure, please adjust the reference voltage on board first.\n",
    /* 2 */
    "1.Please run 'Auto A/D Calibration' for the initial adjustment of PGA offset.\n"
    "2.Select the range of the A/D channels.\n"
    "3.Adjust the gain and bipolar/unipolar offset register to calibrate the A/D channels.\n\n"
    "Note:\n"
    "  * Up/Down arrow key to change input item, and Left/Rigth arrow key to adjust input value.\n",
    /* 3 */ "Step1. Adjust PGA offset voltage...\n",
    /* 4 */ "Step2. Adjust Bipolar offset voltage...\n",
    /* 5 */ "Step3. Adjust Unipolar offset voltage...\n",
    /* 6 */ "Step4. Adjust Gain value...\n",
    /* 7 */ "AD Step%d: Trim[%d]  Decimal[%6.4f]  Voltage[%6.4f]  State[%s]",
    /* 8 */ "AD[%d]  Decimal[%6.4f]  Voltage[%6.4f]",
    /* 9 */ "Before you start the calibration procedure, please finish the A/D calibration procedure first.\n",
    /* 10 */
    "1.Select the range of D/A channels and set up its output voltage.\n"
    "2.Connect the D/A channels to a precision multi-meter.\n"
    "3.Adjust the gain and offset register to calibrate the D/A channels.\n\n"
    "Note:\n"
    "  * Up/Down arrow key to change input item, and Left/Rigth arrow key to adjust input value.\n",
    /* 11 */ "Step1. Adjust Gain 10V calibration......\n",
    /* 12 */ "Step2. Adjust Gain 5V calibration.......\n",
    /* 13 */ "Step3. Adjust Bipolar offset voltage....\n",
    /* 14 */ "Step4. Adjust Unipolar offset voltage...\n",
    /* 15 */ "DA[%d]  Step[%d]  Trim[%d]  Decimal[%6.4f]  State[%s]",
};
// Rows used as printf formats. The arguments must match in order and type: TXT_AD_CHANNEL takes an
// int and two doubles, TXT_AD_LINE two ints, two doubles and a string, TXT_DA_LINE three ints, a
// double and a string.
constexpr unsigned TXT_AD_LINE = 7, TXT_AD_CHANNEL = 8, TXT_DA_LINE = 15;

constexpr char kTitleMenu[] = "Lumetric: Dravel Calibration Utility\n";
// Drawn by AdHeader at the top of each A/D screen; DaHeader does the same with the title below.
constexpr char kTitleAd[] = "Lumetric: Dravel A/D Calibrating\n";
constexpr char kTitleDa[] = "Lumetric: Dravel D/A Calibrating\n";
// Element 0 is the prompt, so the choice numbered n is element n.
constexpr const char* kMenuItems[] = {
    "Please select your operation:\n", "1) A/D Auto Calibration\n", "2) A/D Manual Calibration\n",
    "3) D/A Auto Calibration\n",       "4) D/A Manual Calibration\n", "5) Exit\n",
};
constexpr char kPatiently[] = "It will take a long time, please be patiently...\n";
constexpr char kAdAutoFinished[] = "The A/D calibration has been finished!\n";
constexpr char kDaAutoFinished[] = "The D/A calibration has been finished!\n";
// Shown by FinishedScreen, where Back still returns to the adjustment and Next ends the procedure.
constexpr char kAdManualFinished[] = "The A/D calibration is finished!\n";
constexpr char kDaManualFinished[] = "The D/A calibration is finished!\n";

/* item lines of the manual screens, after the activity cell */
constexpr const char* kAdItem[5] = {
    "[%s]         Channel : %d  \n", "[%s]           Range : %s\n", "[%s]            Gain : %d  \n",
    "[%s]  Bipolar Offset : %d  \n", "[%s] Unipolar Offset : %d  \n",
};
// The order is the item number that DaManualAdjust switches on. The first argument is the activity
// cell; the second is a string for Range, a double for Voltage and ExtVol, and an int otherwise.
// The trailing blanks, or the fixed width of Code, wipe old digits: without them, 9 drawn over 10
// would read 90.
constexpr const char* kDaItem[9] = {
    "[%s]         Channel : %d\n",    "[%s]           Range : %s\n",    "[%s]            Code : %6d\n",
    "[%s]         Voltage : %6.4f\n", "[%s]         Gain 5V : %d  \n",  "[%s]        Gain 10V : %d  \n",
    "[%s]  Bipolar Offset : %d  \n",  "[%s] Unipolar Offset : %d  \n",  "[%s]          ExtVol : %f  \n",
};

}  // namespace lum::dravel

#endif

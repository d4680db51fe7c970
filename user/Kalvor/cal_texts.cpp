/* The texts of the Kalvor calibration utility, printed as they stand. */
#include "cal_texts.h"

namespace lum::taviro {

// Holds the wording of both Kalvor calibrations in one table, with the titles, menus and closing
// messages beside it. Rows 0 to 6 serve A/D and rows 7 to 12 serve D/A, each group ending in its
// printf format. Rows are reached by fixed index (kAdLine 6, kDaText 7, kDaLine 12), so inserting
// one shifts every later text.
const char self_info[kKalTextRows][kKalTextCell] = {
    "Adjust VR1 until the reference voltage on TP3 has reached +5.0000V.\n",
    "Adjust PGA offset voltage...\n",
    "Adjust Bipolar offset voltage...\n",
    "Adjust Unipolar offset voltage...\n",
    "Adjust Gain value...\n",
    "Adjust Normal and Warp mode offset...\n",
    "AD Step%d: Trim[%d]  Decimal[%10.4f]  Voltage[%8.4f]  Status[%s]\n",
    "Using a precision voltmetr to calibrate the DA output is recommended.\n",
    "Step1. Adjust Gain 10V calibration......\n",
    "Step2. Adjust Gain 5V calibration.......\n",
    "Step3. Adjust Bipolar offset voltage....\n",
    "Step4. Adjust Unipolar offset voltage...\n",
    "DA%d Step%d: Trim[%d]  Decimal[%6.4f]  Status[%s]\n",
};

const char kal_title_menu[] = "Lumetric: Kalvor Calibration Utility\n";
const char kal_title_ad[] = "Lumetric: Kalvor A/D Calibrating\n";
const char kal_title_da[] = "Lumetric: Kalvor D/A Calibrating\n";
// The tabs keep the three choices on one line below the prompt.
const char* const kal_menu_items[4] = {"Please select your operation:\n", "1) A/D Calibration\t", "2) D/A Calibrateion\t",
                                       "3) Exit\n"};
const char kal_ad_done[] = "The A/D calibration has been finished!\n";
const char kal_da_done[] = "The D/A calibration has been finished!\n";
// One string without a final newline, so the cursor stays behind the last choice.
const char kal_closing_items[] = "Please select your operation:\n1) Back\t\t 2) Next\t\t 3) Exit";

}  // namespace lum::taviro

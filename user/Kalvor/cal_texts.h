/*
 * What the Kalvor calibration utility prints, as it stands (misspellings included: operators
 * and their scripts know these texts). Rows of self_info are addressed by their use below.
 */
#ifndef KALVOR_CAL_TEXTS_H
#define KALVOR_CAL_TEXTS_H

namespace lum::taviro {

inline constexpr int kAdLine = 6; /* the A/D step line */
inline constexpr int kDaText = 7; /* the D/A instruction; its steps follow */
inline constexpr int kDaLine = 12; /* the D/A step line */

inline constexpr char self_info[13][200] = {
    /* A/D: the instruction, then steps 1 to 5 */
    "Adjust VR1 until the reference voltage on TP3 has reached +5.0000V.\n",
    "Adjust PGA offset voltage...\n", "Adjust Bipolar offset voltage...\n", "Adjust Unipolar offset voltage...\n",
    "Adjust Gain value...\n", "Adjust Normal and Warp mode offset...\n",
    /* step number from 0, trim, reading, volts, status */
    "AD Step%d: Trim[%d]  Decimal[%10.4f]  Voltage[%8.4f]  Status[%s]\n",
    /* D/A: the instruction, then steps 1 to 4 */
    "Using a precision voltmetr to calibrate the DA output is recommended.\n",
    "Step1. Adjust Gain 10V calibration......\n", "Step2. Adjust Gain 5V calibration.......\n",
    "Step3. Adjust Bipolar offset voltage....\n", "Step4. Adjust Unipolar offset voltage...\n",
    /* output, step from 1, trim, reading, status */
    "DA%d Step%d: Trim[%d]  Decimal[%6.4f]  Status[%s]\n",
};

inline constexpr char kal_title_menu[] = "Lumetric: Kalvor Calibration Utility\n";
inline constexpr char kal_title_ad[] = "Lumetric: Kalvor A/D Calibrating\n";
inline constexpr char kal_title_da[] = "Lumetric: Kalvor D/A Calibrating\n";
/* the prompt, then the three items on one line */
inline constexpr const char* kal_menu_items[4] = {"Please select your operation:\n", "1) A/D Calibration\t",
                                                  "2) D/A Calibrateion\t", "3) Exit\n"};
inline constexpr char kal_ad_done[] = "The A/D calibration has been finished!\n";
inline constexpr char kal_da_done[] = "The D/A calibration has been finished!\n";
inline constexpr char kal_closing_items[] = "Please select your operation:\n1) Back\t\t 2) Next\t\t 3) Exit";

}  // namespace lum::taviro

#endif

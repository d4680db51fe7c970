/* The texts of the Taviro calibration utility, printed as they stand. */
#include "calib_texts.h"

namespace lum::taviro {

/* single-ended source, internal references */
const char info[5][CAL_TEXT_CELL] = {
    "Notice: the A/D is working as single-ended input.\n\n"
    "Step 1: Connect the D.C. Voltage Source with value of -4.9964V to A/D Channel 0 (AI0[Pin68]).\n\n"
    "Adjust VR2 until the output from the card's A/D converter flickers between 0 and 1.",
    "Notice: the A/D is working as single-ended input.\n\n"
    "Step 2: Connect the D.C. Voltage Source with value of 4.9988V to A/D Channel 0 (AI0[Pin68]).\n\n"
    "Adjust VR3 until the output from the card's A/D converter flickers between 4094 and 4095.\n\n"
    "Repeat steps 1 to steps 2.",
    "Notice: the A/D is working as single-ended input.\n\n"
    "Step 3: Connect the D.C. Voltage Source with value of 1.22mV to A/D Channel 1(AI1[Pin34]).\n\n"
    "Adjust VR1 until the output from the card's A/D converter flickers between 0 and 1.",
    "Notice: the DA0 is working as an internal reference voltage.\n\n"
    "Step1: Please measure DA0_OUT(Pin58) output with a 4 1/2-digit digtial multimeter.\n\n"
    "Adjust VR4 until the output voltage equals %sV.",
    "Notice: the DA1 is working as an internal reference voltage.\n\n"
    "Step1: Please measure DA1_OUT(Pin24) output with a 4 1/2-digit digtial multimeter.\n\n"
    "Adjust VR5 until the output voltage equals %sV.",
};

/* the board's own outputs as source, external references */
const char self_info[5][CAL_TEXT_CELL] = {
    "Notice: the A/D is working as differential input.\n\n"
    "Step1: Connect DA0 output to A/D Channel 0. Notice that polarity of A/D should be connected with reverse polarity(DA0_OUT[Pin58] to AI1[Pin34], AOGND[Pin57] to AI0[Pin68]).\n\n"
    "Adjust VR2 until the output from the card's A/D converter flickers between 0 and 1.",
    "Notice: the A/D is working as differential input.\n\n"
    "Step2: Connect DA0 output to A/D Channel 0. Notice that polarity of A/D should be connected with same polarity(DA0_OUT[Pin58] to AI0[Pin68], AOGND[Pin57] to AI1[Pin34]).\n\n"
    "Adjust VR3 until the output from the card's A/D converter flickers between 4094 and 4095. repeat steps 1 to steps 2.",
    "Notice: the A/D is working as differential input.\n\n"
    "Step3: Connect DA1 output to A/D Channel 1 (DA1_OUT[Pin24] to AI2[Pin67], AOGND[Pin23] to AI3[Pin33]).\n\n"
    "Adjust VR1 until the output from the card's A/D converter flickers between 0 and 1.",
    "Notice: the DA0 is working as an external reference voltage.\n\n"
    "Step1: Please measure DA0_OUT output with a 4 1/2-digit digtial multimeter.\n\n"
    "Adjust VR4 until the output voltage equals the reference voltage minus 1LSB, but with the opposite sign.",
    "Notice: the DA1 is working as an external reference voltage.\n\n"
    "Step1: Please measure DA1_OUT output with a 4 1/2-digit digtial multimeter.\n\n"
    "Adjust VR5 until the output voltage equals the reference voltage minus 1LSB, but with the opposite sign.",
};

/* Belvane A/D and D/A */
const char info_Belvane[5][CAL_TEXT_CELL] = {
    "Notice: the A/D is working as single-ended input.\n\n"
    "Step 1: Connect the D.C. Voltage Source with value of 10.0V to A/D Channel 0 (AI0[Pin68]), AGND to AI1, AI2, AI3, AI4, AI5.\n\n"
    "Step 2: Adjust VR2 until the value of AI0 focused on 0xffe (at least 70%).\n\n"
    "Step 3: Adjust VR1 until the value of AI1, AI2, AI3, AI4 and AI5 focused on 0x7ff (at least 70%).",
    "Notice: the A/D is working as single-ended input. You need to calibrate DA0 before A/D calibration, make sure that DA0 output voltage approaches +10V.\n\n"
    "Step 1: Connect DA0 output to A/D Channel 0.\n\n"
    "Step 2: Adjust VR2 until the value of AI0 focused on 0xffe (at least 70%).\n\n"
    "Step 3: Adjust VR1 until the value of AI1, AI2, AI3, AI4 and AI5 focused on 0x7ff (at least 70%).",
    "Notice: the DA0 & DA1 are using -5V internal reference.\n\n"
    "Adjust VR3 & VR4 respectively until the DA0 & DA1 output voltage approaches +5V(at least 1LSB).\n\n",
    "Notice: the DA0 & DA1 are using -10V internal reference.\n\n"
    "Adjust VR3 & VR4 respectively until the DA0 & DA1 output voltage approaches +10V(at least 1LSB).\n\n",
    "Notice: the DA0 & DA1 are use external reference.\n\n"
    "Step 1: Connect a reference voltage within the range of +/-10V to the reference input of DA0 and DA1 output channel.\n\n"
    "Step 2: Adjust VR3 & VR4 respectively until the DA0 & DA1 output voltage approaches reference voltage(at least 1LSB).\n\n",
};

/* Corvix A/D */
const char info_Corvix[5][CAL_TEXT_CELL] = {
    "Calibration for PGIA initial offset.\n\n"
    "Step 1: Connect A/D channel 0(Pin1) to A/D ground(Pin9).\n\n"
    "Step 2: Read TP1, record the output value, just naming VG1.\n\n",
    "Step 3: Continue to Read TP1, record the ouput value, naming it VG8.\n\n"
    "Step 4: Adjust VR4 until -0.05mV < VG1 - VG8 < 0.05mV.\n\n"
    "Step 5: Repeat steps 1~4 until there is no more need to adjust VR4.\n\n",
    "Calibration for bipolar offset.\n\n"
    "Step 1: Connect a DC voltage source with value equal to -4.9959V to AI0(Pin1), ground to GND(Pin9).\n\n"
    "Step 2: Adjust VR2 until the output codes from card's AI0 flickers between 0 and 1.\n\n",
    "Calibration for full scale.\n\n"
    "Step 1: Connect a DC voltage source with a value of 4.9953V to AI0(Pin1), ground to GND(Pin9).\n\n"
    "Step 2: Adjust VR1 until the output codes from the card's AI0 flickers between 4094 and 4095.\n\n",
    "Calibration for unipolar offset.\n\n"
    "Step 1: Connect a DC voltage source with value equal to 4.9959V to AI1.\n\n"
    "Step 2: Adjust VR3 until the output codes from the card's AI1 flickers between 2047 and 2048.\n\n",
};

/* configure-screen prompts: the A/D source, the D/A reference */
const char conf_info[2][CAL_TEXT_CELL] = {
    "Please select A/D source(0: DC, 1: D/A output):\n",
    "[0] internal -5V\n[1] internal -10V\n[2] external\n\n"
    "Please select D/A reference source from above list:\n",
};

/* the Taviro D/A range screen */
const char da_range_info[3][CAL_TEXT_SHORT] = {"0~5V     ", "0~10V    ", "External "};
// Two strings go into each row: the mark inside the brackets, then a range text. Row n names
// channel n. The fixed part is 26 characters and the range texts are padded to 9 each, so a filled
// row takes 36 bytes with its terminator, plus the mark; a buffer of CAL_TEXT_SHORT bytes has room
// for a mark of up to 4 characters.
const char da_inp_info[2][CAL_TEXT_SHORT] = {"[%s]     Channel-0 Range : %s\n", "[%s]     Channel-1 Range : %s\n"};
// The last of the joined literals has no newline, so the cursor stays at the end of the note and
// whatever is printed next must set its own position or start with a newline.
const char da_note[] =
    "Note:\n"
    "  * Up/Down arrow key to change input item, and Left/Rigth arrow key to adjust input value.\n"
    "  * You could select the D/A reference voltage range for each channel as your needed.";

/* screen titles */
const char title_menu[] = "Lumetric: Taviro Calibration Utility\n";
// A const array at namespace scope has internal linkage in C++ unless an earlier declaration says
// extern. The include of calib_texts.h supplies that declaration; a new text needs its extern line
// in the header too, or other files that use it fail to link.
const char title_ad_conf[] = "Lumetric: Taviro A/D Configure\n";
// The Taviro A/D steps stand in rows 0 to 2 of both info and self_info, in the same order, so one
// step index fits either source.
const char title_ad_cal[] = "Lumetric: Taviro A/D Calibrating\n";
// Rows 3 and 4 carry the D/A steps, DA0 then DA1. In info they contain a %s for the reference
// voltage and need a formatting call; the same rows of self_info take no argument.
const char title_da_cal[] = "Lumetric: Taviro D/A Calibrating\n";
// Choice 0 or 1 of conf_info[0], DC source or D/A output, describes the same setup as row 0 or 1
// of info_Belvane.
const char title_bel_ad_conf[] = "Lumetric: Belvane A/D Configure\n";
// Rows 0 and 1 of info_Belvane contain a bare percent sign in "70%", so they have to be printed as
// data, for example through %s, and not as a format string.
const char title_bel_ad_cal[] = "Lumetric: Belvane A/D Calibrating\n";
// conf_info[1] numbers the references from 0 while their texts begin at row 2 of info_Belvane, so
// choice n pairs with row 2 + n: choice 1, internal -10V, with row 3.
const char title_bel_da_conf[] = "Lumetric: Belvane D/A Configure\n";
const char title_bel_da_cal[] = "Lumetric: Belvane D/A Calibrating\n";
// The rows of info_Corvix are not one step each: rows 0 and 1 together hold steps 1 to 5 of the
// PGIA offset procedure, and rows 2, 3 and 4 each restart at step 1.
const char title_cor_ad_cal[] = "Lumetric: Corvix A/D Calibrating\n";

/* the main menu items, printed at row 4 */
const char* const menu_items[4] = {
    "Please select your operation:\n", "1) A/D Calibration\t", "2) D/A Calibration\t", "3) Exit\n\n",
};

/* the operation line under a configure prompt */
const char conf_ops[] = "\n1) Back\t\t 2) Next\t 3) Exit\n";
/* the D/A range screen's prompt */
const char da_range_prompt[] = "Please select your operation:         \n";
// Unlike conf_ops this has no leading newline, because da_range_prompt already ends the line above
// it; adding one would push the choices down a row.
const char da_range_ops[] = "1) Back\t\t 2) Next\t 3) Exit\n";

/* closing screens */
const char done_taviro_ad[] = "Step 4: The A/D calibration is finished!.\n\n";
// The step number is fixed text. Three follows the last Corvix screen, which ends at step 2, while
// the Taviro A/D screens run to step 3 and close with step 4. A step added to those texts means
// renumbering here.
const char done_ad[] = "Step 3: The A/D calibration is finished!.\n\n";
const char done_taviro_da[] = "Step 5: The D/A calibration is finished!.\n\n";
const char done_belvane_da[] = "The D/A calibration is finished!.\n\n";

/* the error box: the main menu's rule and the procedures' rule */
const char box_rule_menu[] = "\n**************************\n";
// The newlines on both sides put the rule on a row of its own, whatever column the cursor was in.
const char box_rule_proc[] = "\n****************************\n";

/* reference voltages filled into info[3] and info[4] */
const char da_ref_5v[] = "4.9988";
// Both values are the reference less one part in 4096, rounded to four decimals: 10 - 10/4096 =
// 9.99756 gives 9.9976, and 5 - 5/4096 = 4.99878 gives 4.9988. They are strings because info takes
// them through %s, and the V is already in that text.
const char da_ref_10v[] = "9.9976";

}  // namespace lum::taviro

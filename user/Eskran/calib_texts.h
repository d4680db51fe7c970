/*
 * The texts of the Eskran calibration utility, as the operator has always seen them (their
 * spelling included: operators and their written procedures know them by these words).
 */
#ifndef ESKRAN_CALIB_TEXTS_H
#define ESKRAN_CALIB_TEXTS_H

namespace lum::eskran::texts {

// DrawMenu shows this title, the notes and the choices again on every pass of the menu loop, so
// they go out together after each key.
constexpr const char* kMenuTitle = "Lumetric: Eskran Calibration Utility\n";
constexpr const char* kMenuText =
    "Please check the items below before calibration:\n"
    "\na) First start D/A calibration, secondly A/D calibration.\n"
    "\nb) Jump \"DA V.REF\" to \"INT\"; Jump JP10 to \"5V\". This means the reference voltage source of D/A "
    "converter is connected to an on-board reference.\n";
// The digits must agree with the keys that DLL_DeviceCalibrate tests: '1' and '2' start a wizard,
// '3' ends the process.
constexpr const char* kMenuItems =
    "Please select your operation:\n"
    "1) D/A Calibrateion\n"
    "2) A/D Calibration\n"
    "3) Exit\n\n";

constexpr const char* kDaTitle = "Lumetric: Eskran D/A Calibrating\n";
// Shown while the output holds code 0, which EnterStep writes before the screen is drawn.
constexpr const char* kDaStep1 =
    "Please measure D/A output with a 4 1/2-digit digtial multimeter.\n"
    "\nStep 1: Adjust VR6 until the output voltage equals 0V.\n\n";
// Shown with code 4095 on the output. On a 5 V reference that is 5 * 4095 / 4096 = 4.9988 V, the
// value named in the text.
constexpr const char* kDaStep2 =
    "Connect a reference voltage within the range +5 V to the reference input of the D/A channel you want to "
    "calibrate. You can use either the on-board +5 V reference or an external reference. Please measure D/A with "
    "a 4 1/2-digit digtial multimeter.\n"
    "\nStep 2: Adjust VR5 until the D/A output voltage equals the reference voltage minus 1 LSB (+4.9988V)!.\n";
constexpr const char* kDaDone = "Step 5: The D/A calibration is finished!.\n\n";

constexpr const char* kAdTitle = "Lumetric: Eskran A/D Calibrating\n";
constexpr const char* kAdStep1 =
    "Step 1: Short the A/D input channel 0 to ground and measure the voltage at TP1 on the PCB.\n"
    "\nAdjust VR4 until TP1 is as close as possible to 0V\n";
// Entered with range code 0 and output code 0. The target 2047/2048 is the middle of the 12-bit
// codes 0 to 4095.
constexpr const char* kAdStep2 =
    "Step 2: Please connect a DC voltage source with value equal to 0V or Connect D/A output channel to A/D "
    "channel 0(pin 1 connetor CN3).\n"
    "\nAdjust VR3 until the output from the card's A/D converter flickers between 2047 and 2048.\n\n";
// The step asks for 4.9988 V, which AOScale turns into code 4095 on a 0 to 5 V output range.
constexpr const char* kAdStep3 =
    "Step 3: Plese connect a DC voltage source with a value of 5 V or connect D/A output to A/D channel 0 (pin 1 "
    "on connector CN3).\n"
    "\nAdjust VR2 until the A/D reading flickers between 4094 and 4095.\n"
    "Repeat Step 2 to Step 3\n";
// Range code 7 has its zero at code 0, hence a target of 0/1 here instead of 2047/2048.
constexpr const char* kAdStep4 =
    "Step 4: Please connect a DC voltage source with a value of 0 V or connect D/A output channel to A/D channel 0 "
    "(pin 1 on connector CN3.\n"
    "Adjust VR1 until the output of the A/D flickers between 0 and 1.\n\n";
constexpr const char* kAdDone = "Step 5: The A/D calibration is finished!.\n\n";

/* the live reading of input 0 */
constexpr const char* kReading = "\nAI Channel 0 Value is [%d]";
// Each reading text is used as a printf format with a single int argument, so it must keep exactly
// one %d conversion.
constexpr const char* kReadingLine = "\nAI Channel 0 Value is [%d]\n";
// The width of 4 keeps the brackets in place for codes 0 to 4095.
constexpr const char* kReadingWide = "\nAI Channel 0 Value is [ %4d ]";

}  // namespace lum::eskran::texts

#endif

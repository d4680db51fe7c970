/*
 * Fennix calibration: potentiometers on the board. For each output mode the utility drives all
 * four channels to full scale (Up) or zero (Down) while the operator turns the channel's
 * full-scale and offset potentiometers; nothing is stored by the driver.
 */
#include "calib.h"

namespace lum::fennix {

namespace {

// The step numbers double as indexes into self_info: step - kBipolar picks the title and the step
// itself the instructions, so step 5 uses entries 2 and 5. kFinish lies past the table and must
// not reach DrawStep.
constexpr INT32S kBipolar = 3, kUnipolar = 4, kCurrent = 5, kFinish = 6;
enum LastKey : INT32S { kNone = 0, kUp = 1, kDown = 2 };

constexpr char kVoltageSteps[] =
    "1) Connect a multimeter to CH0\n2) Press Up and adjust VR1 (FULL SCALE) till multimeter is 5V\n3) Press Down "
    "and adjust VR5 (OFFSET) till multimeter is 0V\n4) Repeat (2) and (3) till output voltage is stable\n5) Repeat "
    "(2) (3) for CH1-CH3\n\nCH0:[VR1 / VR5]\nCH1:[VR2 / VR6]\nCH2:[VR3 / VR7]\nCH3:[VR4 / VR8]\n";
constexpr char kCurrentSteps[] =
    "1) Connect a current-meter to CH0\n2) Press Up and adjust VR1 (FULL SCALE) till multimeter is 20mA\n3) Press "
    "Down and adjust VR5 (OFFSET) till multimeter is 0mA or 4mA\n4) Repeat (2) and (3) till output voltage is "
    "stable\n5) Repeat (2) (3) for CH1-CH3\n\nCH0:[VR1 / VR5]\nCH1:[VR2 / VR6]\nCH2:[VR3 / VR7]\nCH3:[VR4 / VR8]\n";

/* entries 0-2: the step titles (with the text of the value being output); 3-5: instructions */
constexpr const char* self_info[6] = {"AD Bipolar Offset Calibration......%s\n\n",
                                      "AD Unipolar Offset Calibration......%s\n\n",
                                      "AD Current Sink Calibration......%s\n\n",
                                      kVoltageSteps,
                                      kVoltageSteps,
                                      kCurrentSteps};

// Starts out empty, so the title shows no value until an arrow key has been pressed.
char stat_info[20];      /* the value being output, shown in the title */
INT32S g_last_key = kNone; /* kept across the steps */

// The data registers lie two bytes apart, so channel 3 is at kData0 + 6. With bytes set, only the
// low eight bits of value go out, to that same offset.
void AllChannels(INT32S fd, INT16U value, bool bytes) {
  for (INT16U ch = 0; ch < 4; ++ch) {
    const INT16U reg = static_cast<INT16U>(fennix_reg::kData0 + 2 * ch);
    if (bytes)
      uOutp(fd, reg, static_cast<INT8U>(value));
    else
      uOutpw(fd, reg, value);
  }
}

// Runs once on entry to a step. The voltage steps start at full scale, the current step with a
// zero byte written to each channel.
void DA_CalSet(INT32S fd, INT32S step) {
  uOutp(fd, fennix_reg::kRange, step == kBipolar ? 0xAA : 0x00); /* 0xAA: every channel +-5 V */
  uOutp(fd, fennix_reg::kSyncEnable, 0);
  if (step == kCurrent)
    AllChannels(fd, 0, true);
  else
    AllChannels(fd, 0xFFFF, false);
}

// With no arrow pressed yet, both the outputs and the text stay as they are, so what DA_CalSet
// wrote remains in force.
void DA_CalData(INT32S fd, INT32S step, INT32S key, char* text, size_t size) {
  if (key == kNone) return;
  const bool up = key == kUp;
  INT16U value = 0;
  const char* shown = "";
  switch (step) {
    // On the +-5 V range code 0 is the negative end, so 0 V needs the middle code: 0x0800 is 2048,
    // half of 4096, and -5 + 10 * 2048 / 4096 = 0.
    case kBipolar: value = up ? 0xFFFF : 0x0800; shown = up ? "5V" : "0V"; break;
    case kUnipolar: value = up ? 0xFFFF : 0x0000; shown = up ? "5V" : "0V"; break;
    case kCurrent: value = up ? 0xFFFF : 0x0000; shown = up ? "20mA " : "0/4mA"; break;
    default: return;
  }
  AllChannels(fd, value, false);
  std::snprintf(text, size, "%s", shown);
}

void DrawStep(INT32S step) {
  pthread_mutex_lock(&cal_mutex);
  lum_header("Lumetric: Fennix 4-CH D/A Calibrating\n", 0);
  // The title entry serves as the printf format and must hold exactly one %s; the instructions go
  // through lum_puts instead.
  std::printf(self_info[step - kBipolar], stat_info);
  mv_cursor(5, 0);
  lum_puts(self_info[step]);
  lum_step_prompt(16, 0);
  pthread_mutex_unlock(&cal_mutex);
}

void DrawFinish() {
  pthread_mutex_lock(&cal_mutex);
  lum_header("Lumetric: Fennix 4-CH D/A Calibrating\n", 0);
  lum_puts("Step 5: The D/A calibration is finished!.\n");
  lum_step_prompt(11, 0);
  pthread_mutex_unlock(&cal_mutex);
}

}  // namespace

INT32S DA_DeviceCalibrate_Fennix(PTR_T handle) {
  const INT32S fd = fd_of(device(handle));
  INT32S step = kBipolar;
  bool entered = false;
  for (;;) {
    // Registers are set and the screen is cleared once per step, while the drawing below repeats
    // on each pass, also when PollKey times out without a key.
    if (!entered) {
      if (step != kFinish) DA_CalSet(fd, step);
      clrscr();
      entered = true;
    }
    if (step == kFinish) {
      DrawFinish();
    } else {
      // The remembered key is applied again on each pass, so if Down was pressed last, a new step
      // goes from DA_CalSet's starting output straight to its own zero code.
      DA_CalData(fd, step, g_last_key, stat_info, sizeof stat_info);
      DrawStep(step);
    }
    const INT32S key = PollKey();
    if (step != kFinish) {
      const LumArrow a = lum_arrow_key(key);
      if (a == LUM_ARROW_UP) g_last_key = kUp;
      if (a == LUM_ARROW_DOWN) g_last_key = kDown;
    }
    switch (lum_step_key(key)) {
      case LUM_STEP_BACK:
        // Back on the first step and Next on the finish screen both return ERR_NONE, so the caller
        // cannot tell them apart.
        if (step == kBipolar) return ERR_NONE;
        --step;
        entered = false;
        break;
      case LUM_STEP_NEXT:
        if (step == kFinish) return ERR_NONE;
        ++step;
        entered = false;
        break;
      case LUM_STEP_NONE: break;
    }
  }
}

}  // namespace lum::fennix

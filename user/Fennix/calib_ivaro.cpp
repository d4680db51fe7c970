/*
 * Ivaro calibration: the operator watches a meter and moves the converter's zero and span
 * register values of one channel and range with the arrow keys; Finish stores both values in
 * the calibration EEPROM.
 */
#include "calib.h"
#include "eeprom_bus.h"

namespace lum::fennix {

namespace {

/* module state, kept between calls */
INT16U cal_chan, cal_range;
// 0 while the zero value is adjusted, 1 for the span. Adjust also passes it to WriteDataToDAC as
// the register to write.
INT32S cal_type;
// cal_data is the working copy the arrow keys move. It reaches adjustValue_Zero or
// adjustValue_Span only on Next, so Back drops the changes made on that screen.
INT32U cal_data, adjustValue_Zero, adjustValue_Span;
char da_act_info_Ivaro[2][LUM_ACT_CELL];
INT16U g_marked;  /* 0: the channel line, 1: the range line */

// 16383 is the largest 14-bit value (2^14 - 1). The current ranges use its upper half, which
// starts at 8192.
constexpr INT32U kMaxData = 16383, kCurrentFloor = 8192;

// Indexed by cal_range, then by 0 for zero or 1 for span. calOutValue, adjustRange and
// da_range_info share this range order, so a new range needs a row in each. The 0 ~ 20mA range is
// also checked at 4 mA, not at 0.
constexpr const char* checkRange[3][2] = {
    {"-10V - 1LSB <=  Value on the meter  <= -10V + 1LSB", "10V - 1LSB <=  Value of Meter  <= 10V + 1LSB"},
    {"4mA - 0.016mA <=  Value on the meter  <= 4mA + 0.016mA", "20mA - 0.016mA <=  Value of Meter  <= 20mA + 0.016mA"},
    {"4mA - 0.016mA <=  Value on the meter  <= 4mA + 0.016mA", "20mA - 0.016mA <=  Value of Meter  <= 20mA + 0.016mA"},
};
constexpr const char* calOutValue[3][2] = {{"-10 V", "+10 V"}, {" 4 mA", "20 mA"}, {" 4 mA", "20 mA"}};
constexpr const char* adjustType[2] = {" Adjust OFFSET && Check AO ", " Adjust SPAN && Check AO "};
constexpr const char* adjustRange[3] = {"Adjust Value (0 ~ 16383)", "Adjust Value (8192 ~ 16383)",
                                        "Adjust Value (8192 ~ 16383)"};
constexpr const char* da_range_info[3] = {"-10 ~ +10V", "0 ~ 20mA  ", "4 ~ 20mA  "};
constexpr const char* msg2[2] = {"1. Make sure the PCB jumper plugs correct.\n",
                                 "1. Make sure the PCB jumper plugs correct.\n"};
constexpr const char* msg3[2] = {"2. Connect the Meter (switch to Voltage) .", "2. Connect the Meter (switch to Current) ."};
// The two rows take different arguments after the marker: the channel as a number, the range as
// text.
constexpr const char* da_inp_info_Ivaro[2] = {"[%s]         Channel : %d  \n", "[%s]           Range : %s\n"};
constexpr char calibration_info_Ivaro[] =
    "1.Check the value on the Meter is in the following range.\n %s. \n2.If value fits the condition, then press "
    "[Next] button to continue.\n3.If value does not fit, please perform the following adjustment.\nNote:\n  * "
    "Up/Down arrow key to change calibration data";
constexpr char kWriteFailed[] = "Lumetric: Writing EEPROM failed, please check the board and try again.";

enum Screen { kSelect = 1, kZero, kSpan, kFinish };

/* the calibration points, written past the channel's configured range */
void AOVoltageOut_Cali(PTR_T handle, INT16U channel, FP32 volts) {
  // Maps -10..+10 V onto 0..16383: -10 V gives 0 and +10 V gives 20 * 16383 / 20 = 16383.
  PT_AOBinaryOut r{channel, static_cast<INT16U>((volts + 10.0f) * 16383.0f / 20.0f)};
  DLL_AOBinaryOut(handle, &r);
}

// Maps low..20 mA onto 8192..16383. For 4 mA, range 1 gives 4 * 8191 / 20 = 1638 after truncation,
// plus 8192 = 9830, while range 2 starts at 4 mA and gives 8192. Both reach 16383 at 20 mA.
void AOCurrentOut_Cali(PTR_T handle, INT16U channel, FP32 ma, INT16U range) {
  const FP32 low = range == 1 ? 0.0f : 4.0f;
  PT_AOBinaryOut r{channel, static_cast<INT16U>(static_cast<INT32U>((ma - low) * 8191.0f / (20.0f - low)) + 8192)};
  DLL_AOBinaryOut(handle, &r);
}

// Writes both registers from the accepted values, which also undoes trial steps left in the
// converter when the operator went back. It then loads the working copy and outputs the point to
// be measured: the upper end for the span, the lower one for zero.
void InitDevice(PTR_T handle, INT16U channel, INT16U range, INT32S which) {
  DEVICE_DATA* dev = device(handle);
  WriteDataToDAC(dev, static_cast<INT32U>(DacRegister::Zero), channel, adjustValue_Zero);
  WriteDataToDAC(dev, static_cast<INT32U>(DacRegister::Span), channel, adjustValue_Span);
  cal_data = which == 1 ? adjustValue_Span : adjustValue_Zero;
  if (range == 0)
    AOVoltageOut_Cali(handle, channel, which == 1 ? 10.0f : -10.0f);
  else
    AOCurrentOut_Cali(handle, channel, which == 1 ? 20.0f : 4.0f, range);
}

void Header() {
  lum_header("Lumetric: Ivaro D/A Calibrating\n", 0);
}

// Does no locking of its own; the drawing functions call it with cal_mutex held.
void Prompt(const char* keys, int park_row) {
  mv_cursor(16, 0);
  lum_puts("Please select your operation:\n");
  lum_puts(keys);
  lum_prompt_at(park_row, 30);
}

constexpr char kKeys[] = "1) Back\t\t 2) Next\t 3) Exit\n";

void DrawSelect() {
  // Both current ranges share one set of wiring instructions.
  const int kind = cal_range == 0 ? 0 : 1;
  pthread_mutex_lock(&cal_mutex);
  Header();
  lum_puts(msg2[kind]);
  lum_puts(msg3[kind]);
  mv_cursor(10, 0);
  std::printf(da_inp_info_Ivaro[0], da_act_info_Ivaro[0], cal_chan);
  std::printf(da_inp_info_Ivaro[1], da_act_info_Ivaro[1], da_range_info[cal_range]);
  Prompt(kKeys, 16);
  pthread_mutex_unlock(&cal_mutex);
}

void DrawAdjust(INT32S type, const char* note) {
  pthread_mutex_lock(&cal_mutex);
  Header();
  std::printf(calibration_info_Ivaro, checkRange[cal_range][type]);
  mv_cursor(10, 0);
  std::printf("%s\n AD Channel: %d\n Output Value: %s\n Calibration DATA: %u [%s]\n", adjustType[type], cal_chan,
              calOutValue[cal_range][type], static_cast<unsigned>(cal_data), adjustRange[cal_range]);
  if (note) lum_puts(note);
  Prompt(kKeys, 16);
  pthread_mutex_unlock(&cal_mutex);
}

void DrawFinish(bool write_failed) {
  pthread_mutex_lock(&cal_mutex);
  Header();
  lum_puts("Step 4: The D/A calibration is finished!.");
  lum_puts("Press Finish to finsh calibration and save data.\n");
  mv_cursor(10, 0);
  std::printf("    Channel: %d\n", cal_chan);
  std::printf("    Range  : %s\n", da_range_info[cal_range]);
  if (write_failed) {
    mv_cursor(13, 0);
    lum_puts(kWriteFailed);
  }
  Prompt("1) Back\t\t 2) Finish\t 3) Exit\n", 11);
  pthread_mutex_unlock(&cal_mutex);
}

/* the value being adjusted: Up raises it to at most 16383, Down lowers it to the range's floor */
void Adjust(PTR_T handle, LumArrow a) {
  // Holding Down stops at 0 for the voltage range and at 8192 for the current ranges, so a current
  // value never enters the lower half.
  const INT32U floor = cal_range == 0 ? 0 : kCurrentFloor;
  if (a == LUM_ARROW_UP)
    cal_data = cal_data >= kMaxData ? kMaxData : cal_data + 1;
  else if (a == LUM_ARROW_DOWN)
    cal_data = cal_data <= floor ? floor : cal_data - 1;
  else
    return;
  // Reached for Up and Down alone, so redraws without a key do not write to the converter. At a
  // limit the same value is written again.
  WriteDataToDAC(device(handle), static_cast<INT32U>(cal_type), cal_chan, cal_data);
}

}  // namespace

INT32S DA_DeviceCalibrate_Ivaro(PTR_T handle) {
  DEVICE_DATA* dev = device(handle);
  Screen screen = kSelect;
  bool entered = false, write_failed = false;
  // The marked line, channel and range outlive the call, so the screen opens on the previous
  // choice.
  SetActInfo(da_act_info_Ivaro, g_marked, 2);
  clrscr(); /* nothing of the menu stays behind the shorter header */
  for (;;) {
    // Done on entry to an adjusting screen, not on each redraw: InitDevice reloads cal_data, so
    // repeating it would throw away the operator's steps.
    if (!entered && (screen == kZero || screen == kSpan)) {
      cal_type = screen == kZero ? 0 : 1;
      InitDevice(handle, cal_chan, cal_range, cal_type);
    }
    entered = true;
    switch (screen) {
      case kSelect: DrawSelect(); break;
      case kZero: DrawAdjust(0, nullptr); break;
      case kSpan: DrawAdjust(1, nullptr); break;
      case kFinish: DrawFinish(write_failed); break;
    }
    const INT32S key = PollKey();
    const LumArrow a = lum_arrow_key(key);
    if (screen == kSelect && a != LUM_ARROW_NONE) {
      // With two lines, Up and Down both just switch to the other one.
      if (a == LUM_ARROW_UP || a == LUM_ARROW_DOWN) g_marked = static_cast<INT16U>(1 - g_marked);
      // Left and Right change the marked line's value, channel 0 to 31 or range 0 to 2, and stop
      // at the ends instead of wrapping.
      INT16U& item = g_marked == 0 ? cal_chan : cal_range;
      const INT16U top = g_marked == 0 ? 31 : 2;
      if (a == LUM_ARROW_RIGHT && item < top) ++item;
      if (a == LUM_ARROW_LEFT && item > 0) --item;
      SetActInfo(da_act_info_Ivaro, g_marked, 2);
      continue;
    }
    if (screen == kZero || screen == kSpan) Adjust(handle, a);
    const LumStepKey step = lum_step_key(key);
    if (step == LUM_STEP_NONE) continue;
    // Any Back or Next makes the following pass count as a fresh entry, so InitDevice runs again
    // when that leads to the zero or span screen.
    entered = false;
    const bool next = step == LUM_STEP_NEXT;
    switch (screen) {
      case kSelect:
        if (!next) return ERR_NONE;
        {
          // The stored pair is read on each Next from the selection, because channel or range may
          // have changed. Values adjusted earlier but not yet written are replaced.
          INT16U w = 0;
          LoadDataFromEEPROM(dev, 0, cal_chan, cal_range, kCaliChip, &w);
          adjustValue_Zero = w;
          LoadDataFromEEPROM(dev, 1, cal_chan, cal_range, kCaliChip, &w);
          adjustValue_Span = w;
        }
        screen = kZero;
        break;
      case kZero:
        if (next) adjustValue_Zero = cal_data;
        screen = next ? kSpan : kSelect;
        break;
      case kSpan:
        if (next) adjustValue_Span = cal_data;
        screen = next ? kFinish : kZero;
        break;
      case kFinish:
        if (!next) {
          screen = kSpan;
          break;
        }
        {
          // Both writes are carried out before either result is tested, so a failed zero write
          // does not keep the span from being tried. After a failure the next Finish writes both
          // again.
          const bool zero_ok = WriteCaliToEEPROM(dev, cal_chan, cal_range, 0, adjustValue_Zero);
          const bool span_ok = WriteCaliToEEPROM(dev, cal_chan, cal_range, 1, adjustValue_Span);
          if (zero_ok && span_ok) return ERR_NONE;
          write_failed = true;  /* stays on the finish screen with the failure shown */
        }
        break;
    }
  }
}

}  // namespace lum::fennix

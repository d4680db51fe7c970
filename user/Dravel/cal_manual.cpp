/*
 * Dravel calibration utility: the manual procedures. The operator steps trims, ranges, codes
 * and voltages with the arrow keys (ESC "[" and a final letter; only the letter acts) while the
 * screen shows live readings (A/D) or the output is measured with a meter (D/A). Every change
 * reaches the board at once.
 */
#include <stdio.h>

#include "cal_core.h"
#include "cal_texts.h"
#include "console.h"

namespace lum::dravel {

namespace {

// These counts size the activity cells and set where MoveItem wraps. They must agree with the item
// lines in kAdItem and kDaItem and with the cases of the adjust functions.
constexpr unsigned kAdItems = 5, kDaItems = 9;
constexpr unsigned kManualSamples = 50;

char act_info[kAdItems][LUM_ACT_CELL];
char da_act_info[kDaItems][LUM_ACT_CELL];
VOID AD_SetActInfo(INT16U step) { SetActInfo(act_info, step, kAdItems); }
VOID DA_SetActInfo(INT16U step) { SetActInfo(da_act_info, step, kDaItems); }

/* the selected item after an up or down arrow, wrapping */
unsigned MoveItem(unsigned item, LumArrow a, unsigned count) {
  // The ends are tested before the step because the item is unsigned: with 5 items, up from 0
  // gives 4 and down from 4 gives 0.
  if (a == LUM_ARROW_UP) return item == 0 ? count - 1 : item - 1;
  if (a == LUM_ARROW_DOWN) return item + 1 == count ? 0 : item + 1;
  return item;
}

/* ---------------------------------------------------------------- A/D */

/* the values of the manual A/D items: channel, range index (of every channel), three trims */
struct AdManual {
  unsigned item;
  INT32U channel;
  // Index into kAdManualRange, kept for each channel, while the three trims below are common to
  // all channels.
  INT32U range[kChannels];
  INT32U gain, bipolar, unipolar;
};

VOID AD_ManulChangeRange(DEVICE_DATA* dev, INT16U channel, unsigned index) {
  const INT32S fd = Fd(dev);
  // The word covers the start and stop registers together, so both name the same channel: channel
  // 3 writes 0x0303. The range byte written below applies to the selected entry, so this selection
  // has to come first.
  uOutpw(fd, REG_QUEUE_START, static_cast<INT16U>(channel * 0x0101));
  // The span is kept per channel because AD_ManualReadData needs it later to turn an average into
  // volts.
  dev->ad_span[channel] = kAdManualRange[index].span;
  uOutp(fd, REG_RANGE, kAdManualRange[index].range_byte);
}

// Brings the board and the screen values to one known state: each channel on range index 0 (+/-5V)
// and the trims at 0, matching the cleared AdManual. Without these writes the first arrow key
// would step from a value the board does not hold.
VOID AD_ManualInit(DEVICE_DATA* dev, AdManual& m) {
  m = AdManual{};
  for (INT16U ch = 0; ch < kChannels; ++ch) AD_ManulChangeRange(dev, ch, 0);
  // Trims 3, 0 and 1 are gain, bipolar and unipolar offset, the same numbers AdManualAdjust uses.
  TrimWrite(Fd(dev), 3, 0);
  TrimWrite(Fd(dev), 0, 0);
  TrimWrite(Fd(dev), 1, 0);
  AD_SetActInfo(0);
}

/* the selected channel's reading (a channel that gave no sample keeps its last one) */
VOID AD_ManualReadData(DEVICE_DATA* dev, const AdManual& m) {
  const INT32S fd = Fd(dev);
  const INT16U ch = static_cast<INT16U>(m.channel);
  // The trigger bits are cleared while the queue is narrowed to the selected channel, and the
  // software trigger is set again before CalAverage starts converting.
  uOutpw(fd, REG_CONTROL, 0);
  uOutpw(fd, REG_QUEUE_START, static_cast<INT16U>(ch * 0x0101));
  uOutpw(fd, REG_CONTROL, CTRL_SOFTWARE);
  FP32 avg = 0;
  if (!CalAverage(fd, kManualSamples, &avg)) return;
  dev->ad_decimal[ch] = avg;
  // On range index 0 with span 10, an average of 49152 gives (49152 - 32768) x 10 / 65536 = 2.5 V.
  dev->ad_voltage[ch] = AdManualVolts(m.range[ch], avg, dev->ad_span[ch]);
}

VOID AdManualDraw(const DEVICE_DATA* dev, const AdManual& m) {
  AdHeader();
  lum_puts(self_info[2]);
  mv_cursor(11, 0);
  // Each line takes its activity cell first and its value second, in item order, so the cell that
  // AD_SetActInfo marks stands beside the item the arrows act on.
  printf(kAdItem[0], act_info[0], int(m.channel));
  printf(kAdItem[1], act_info[1], kAdManualRange[m.range[m.channel]].label);
  printf(kAdItem[2], act_info[2], int(m.gain));
  printf(kAdItem[3], act_info[3], int(m.bipolar));
  printf(kAdItem[4], act_info[4], int(m.unipolar));
  for (int ch = 0; ch < int(kChannels); ++ch) {
    mv_cursor(16 + ch, 0);
    printf(self_info[TXT_AD_CHANNEL], ch, double(dev->ad_decimal[ch]), double(dev->ad_voltage[ch]));
    // The blanks cover the tail of a longer line drawn before, since the item loop itself does not
    // clear the screen between passes.
    lum_puts("      ");
  }
  lum_step_prompt(34, 0);
}

/* a right (up) or left arrow on the selected A/D item */
VOID AdManualAdjust(DEVICE_DATA* dev, AdManual& m, bool up) {
  const INT32S fd = Fd(dev);
  // Steps a trim within 0 to 255 and writes it only if it changed, so a key pressed at a limit
  // causes no register write.
  auto trim = [&](INT32U& value, INT16U n) {
    const INT32U v = StepValue(value, up, 255);
    if (v != value) TrimWrite(fd, n, static_cast<INT16U>(v));
    value = v;
  };
  switch (m.item) {
    // No register is written here; the next AD_ManualReadData selects the new channel.
    case 0: m.channel = StepValue(m.channel, up, kChannels - 1); break;
    case 1: {
      INT32U& r = m.range[m.channel];
      const INT32U v = StepValue(r, up, kAdManualRanges - 1);
      // The range belongs to the selected channel alone, and the board gets it before the next
      // reading is taken and scaled with the new span.
      if (v != r) AD_ManulChangeRange(dev, static_cast<INT16U>(m.channel), v);
      r = v;
      break;
    }
    case 2: trim(m.gain, 3); break;
    case 3: trim(m.bipolar, 0); break;
    default: trim(m.unipolar, 1); break;
  }
}

// Tells the calling procedure which key ended the item screen; the procedure decides where each
// one leads.
enum class Leave { Back, Finished };

/* step 2 on: the item screen until Back (step 1 again) or the finished screen */
Leave AdManualItems(DEVICE_DATA* dev, AdManual& m) {
  clrscr();
  for (;;) {
    // Reading before drawing makes the screen show the effect of the last key. Only the selected
    // channel is converted; the other rows keep their last values.
    AD_ManualReadData(dev, m);
    AdManualDraw(dev, m);
    const INT32S key = lum_wait_key();
    switch (lum_step_key(key)) {
      case LUM_STEP_BACK: return Leave::Back;
      case LUM_STEP_NEXT: return Leave::Finished;
      default: break;
    }
    const LumArrow a = lum_arrow_key(key);
    if (a == LUM_ARROW_UP || a == LUM_ARROW_DOWN) {
      m.item = MoveItem(m.item, a, kAdItems);
      AD_SetActInfo(static_cast<INT16U>(m.item));
    } else if (a != LUM_ARROW_NONE) {
      // Up and down were handled above, so right raises the value and the other remaining arrow
      // lowers it.
      AdManualAdjust(dev, m, a == LUM_ARROW_RIGHT);
    }
  }
}

/* ---------------------------------------------------------------- D/A */

struct DaManual {
  unsigned item;
  INT32U channel, range, code;
  // Kept in step with the code on the internal ranges. On the external ranges CodeToVol and
  // VolToCode return the current value, so the two no longer follow each other.
  FP32 volts;
  INT32U gain5, gain10, bipolar, unipolar;
  FP32 ext_volts;
};

VOID DA_ManulChangeRange(INT32S fd, INT16U channel, unsigned index) {
  // Both outputs share this register, so it is read first and only the channel's four bits are
  // replaced: 0x0003 with channel 1 set to index 4 becomes 0x0103.
  const INT16U control = uInpw(fd, REG_AO_CONTROL);
  uOutpw(fd, REG_AO_CONTROL, DaControlWord(control, channel, index));
}
VOID OutputDAValue(INT32S fd, INT16U channel, INT16U code) {
  // The output registers are two bytes apart, so channel 1 is written at 0x0C.
  uOutpw(fd, static_cast<INT16U>(REG_AO0 + 2 * channel), code);
}

VOID DaManualDraw(const DaManual& m) {
  DaHeader();
  lum_puts(self_info[10]);
  mv_cursor(11, 0);
  printf(kDaItem[0], da_act_info[0], int(m.channel));
  printf(kDaItem[1], da_act_info[1], kDaRangeLabel[m.range]);
  printf(kDaItem[2], da_act_info[2], int(m.code));
  printf(kDaItem[3], da_act_info[3], double(m.volts));
  printf(kDaItem[4], da_act_info[4], int(m.gain5));
  printf(kDaItem[5], da_act_info[5], int(m.gain10));
  printf(kDaItem[6], da_act_info[6], int(m.bipolar));
  printf(kDaItem[7], da_act_info[7], int(m.unipolar));
  printf(kDaItem[8], da_act_info[8], double(m.ext_volts));
  lum_step_prompt(20, 0);
}

VOID DaManualAdjust(INT32S fd, DaManual& m, bool up) {
  const INT16U c = static_cast<INT16U>(m.channel);
  auto trim = [&](INT32U& value, INT16U n) {
    const INT32U v = StepValue(value, up, 255);
    // Each output has its own block of four trims: channel 0 uses 4 to 7 and channel 1 uses 8 to
    // 11, so the 5 V gain of channel 1 is trim 9.
    if (v != value) TrimWrite(fd, static_cast<INT16U>(n + 4 * c), static_cast<INT16U>(v));
    value = v;
  };
  switch (m.item) {
    case 0: m.channel = StepValue(m.channel, up, kAoChannels - 1); break;
    case 1: {
      const INT32U v = StepValue(m.range, up, kDaManualRanges - 1);
      if (v != m.range) DA_ManulChangeRange(fd, c, v);
      m.range = v;
      // The code stays and the voltage follows the new range: code 32768 shows 2.5 V on 0~5V and 5
      // V on 0~10V.
      m.volts = CodeToVol(m.range, m.code, m.volts);
      break;
    }
    case 2:
      m.code = StepValue(m.code, up, 65535);
      m.volts = CodeToVol(m.range, m.code, m.volts);
      break;
    case 3:
      // The voltage moves first and the code is derived from it, truncated: 0.5 V on 0~5V is
      // 6553.6 and becomes 6553.
      m.volts = DaVoltStep(m.range, m.volts, up);
      m.code = VolToCode(m.range, m.volts, m.code);
      break;
    case 4: trim(m.gain5, 5); break;
    case 5: trim(m.gain10, 4); break;
    case 6: trim(m.bipolar, 6); break;
    case 7: trim(m.unipolar, 7); break;
    default: break; /* ExtVol is shown only */
  }
}

Leave DaManualItems(INT32S fd, DaManual& m) {
  clrscr();
  for (;;) {
    // DaManualAdjust changes code and voltage only in the record; this write at the top of each
    // pass carries the code to the selected output.
    OutputDAValue(fd, static_cast<INT16U>(m.channel), static_cast<INT16U>(m.code));
    DaManualDraw(m);
    const INT32S key = lum_wait_key();
    switch (lum_step_key(key)) {
      case LUM_STEP_BACK: return Leave::Back;
      case LUM_STEP_NEXT: return Leave::Finished;
      default: break;
    }
    const LumArrow a = lum_arrow_key(key);
    if (a == LUM_ARROW_UP || a == LUM_ARROW_DOWN) {
      m.item = MoveItem(m.item, a, kDaItems);
      DA_SetActInfo(static_cast<INT16U>(m.item));
    } else if (a != LUM_ARROW_NONE) {
      DaManualAdjust(fd, m, a == LUM_ARROW_RIGHT);
    }
  }
}

/* the finished screen of a manual procedure: Next true, Back false (Exit ends the process) */
bool FinishedScreen(VOID (*header)(), const char* text) { return InstructionScreen(header, text, 11); }

}  // namespace

INT32S AD_ManualCalibrate(PTR_T phandle) {
  DEVICE_DATA* dev = Dev(phandle);
  AdManual m{};
  for (;;) {
    if (!InstructionScreen(AdHeader, self_info[0], 10)) return ERR_NONE;
    for (;;) {
      // Runs on every entry to the item screen, so Back from the finished screen starts again with
      // the trims at 0.
      AD_ManualInit(dev, m);
      if (AdManualItems(dev, m) == Leave::Back) break; /* step 1 again */
      if (FinishedScreen(AdHeader, kAdManualFinished)) return ERR_NONE;
    }
  }
}

INT32S DA_ManualCalibrate(PTR_T phandle) {
  const INT32S fd = Fd(Dev(phandle));
  // Set up once outside the loop, so Back from the finished screen returns to the item screen with
  // the same item and values.
  DaManual m{};
  DA_SetActInfo(0);
  for (;;) {
    if (DaManualItems(fd, m) == Leave::Back) return ERR_NONE;
    if (FinishedScreen(DaHeader, kDaManualFinished)) return ERR_NONE;
  }
}

}  // namespace lum::dravel

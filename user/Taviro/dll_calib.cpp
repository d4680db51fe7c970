/*
 * Taviro family calibration utility (FID 146).
 *
 * The boards are trimmed by hand with potentiometers VR1 to VR5: each step tells the operator
 * what to connect and which trimmer to turn, puts the board into the matching state and shows
 * a live reading once per key-wait period. Nothing is computed or stored; the pass criteria are
 * in the texts. The terminal, key wait and screen conventions are the frame's console toolkit.
 *
 * The procedures leave the board and the handle as their last step set them (sd_mask, the
 * programmed scan, the Belvane timer counters, the output ranges).
 */
#include "taviro_core.h"

#include <stdio.h>
#include <string.h>

#include "calib_texts.h"
#include "console.h"
#include "counter.h"

namespace lum::taviro {

/* The host's text for a result code. The plug-in may run without that host (other hosts,
 * tools): then the symbol stays unresolved and the box shows the code instead. */
extern "C" INT32S DRV_GetErrorMessage(INT32S code, char* buffer) __attribute__((weak, visibility("default")));

#define BOX_HOLD_SECONDS 3u
#define AD_CONF_COL 48 /* behind "Please select A/D source(0: DC, 1: D/A output):" */
#define DA_CONF_COL 52 /* behind "Please select D/A reference source from above list:" */

/* the D/A range screen: the activity cells and the range choice of each output channel */
static char da_act_info[2][LUM_ACT_CELL];
static INT16U da_range[2];

enum class CalFamily { unknown, taviro, belvane, corvix };

static CalFamily family_of(INT32U type) {
  switch (type) {
    case BOARD_TAVIRO:
    case BOARD_TAVIRO_L:
    case BOARD_TAVIRO_HG:
    case BOARD_TAVIRO_HGL: return CalFamily::taviro;
    case BOARD_BELVANE_L:
    case BOARD_BELVANE: return CalFamily::belvane;
    case BOARD_CORVIX:
    case BOARD_CORVIX_B: return CalFamily::corvix;
    default: return CalFamily::unknown;
  }
}

static DEVICE_DATA* dev_of(PTR_T phandle) { return (DEVICE_DATA*)phandle; }

/* ---------------------------------------------------------------- screens */

/* The host's text for `code` between two rules, held for three seconds. */
static void ShowErrorBox(INT32S code, const char* rule) {
  char text[512];
  memset(text, 0, sizeof text);
  if (DRV_GetErrorMessage) {
    DRV_GetErrorMessage(code, text);
    text[sizeof text - 1] = '\0';
  } else {
    snprintf(text, sizeof text, BOX_FALLBACK, (int)code);
  }
  lum_message_box(rule, text, BOX_HOLD_SECONDS);
}

/* A configure screen: the prompt at row 10 and the operation line; the cursor waits at
 * (cursor_row, cursor_col). The first key is the choice (its decimal value; a non-digit counts
 * as 0), the next keys the operation. Returns LUM_STEP_BACK or LUM_STEP_NEXT. */
static LumStepKey ConfigureScreen(const char* title, const char* prompt, int cursor_row, int cursor_col,
                                  INT16U* choice) {
  int chosen = 0;
  *choice = 0;
  clrscr();
  for (;;) {
    lum_header(title, 0);
    mv_cursor(10, 0);
    lum_puts(prompt);
    lum_puts(conf_ops);
    lum_prompt_at(cursor_row, cursor_col);
    INT32S key = lum_wait_key();
    if (key == LUM_NO_KEY) continue;
    if (!chosen) {
      *choice = (key >= '0' && key <= '9') ? (INT16U)(key - '0') : 0;
      chosen = 1;
      continue;
    }
    LumStepKey k = lum_step_key(key);
    if (k != LUM_STEP_NONE) return k;
  }
}

/* A step screen without readings: title, text, the prompt at `row`. */
static LumStepKey TextScreen(const char* title, const char* text, int row, INT8U closing) {
  clrscr();
  for (;;) {
    lum_header(title, 0);
    lum_puts(text);
    lum_step_prompt(row, closing);
    LumStepKey k = lum_step_key(lum_wait_key());
    if (k != LUM_STEP_NONE) return k;
  }
}

/* the Taviro and Corvix reading line at row 10 */
static void ShowReading(FP32 voltage, INT16U reading) {
  mv_cursor(10, 0);
  fputs(READING_BLANK, stdout);
  mv_cursor(10, 0);
  printf(READING_LINE, (double)voltage, (int)reading);
}

/* ---------------------------------------------------------------- board set-up */

/* one software-triggered sample of the programmed scan, scaled with `gain` */
static INT32S ReadScaled(PTR_T phandle, INT16U channel, INT16U gain, INT16U* reading, FP32* voltage) {
  INT16U raw = 0;
  INT32S rc = AIBinaryIn(phandle, 0, channel, &raw);
  if (rc) return rc;
  FP32 max_volt = 0.0f, gain_offset = 0.0f;
  GetScaleInfo(phandle, gain, &max_volt, &gain_offset);
  rc = AIScale(dev_of(phandle), raw, max_volt, (INT16U)gain_offset, voltage);
  if (rc) return rc;
  *reading = (INT16U)(raw & 0xFFF);
  return 0;
}

static INT16U TaviroStepChannel(INT16U vol_src, INT16U cal_step) {
  if (cal_step < 2) return 0;
  return vol_src == 1 ? 2 : 1;
}

INT32S AD_CalSetTaviro(PTR_T phandle, INT16U vol_src, INT16U cal_step, INT16U* gain) {
  DEVICE_DATA* dev = dev_of(phandle);
  if (vol_src == 1) {
    dev->sd_mask = 0x000F; /* channels 0 to 3 as two differential pairs */
    INT32S rc = AOBinaryOut(phandle, 0, 0xFFF);
    if (rc) return rc;
    rc = AOBinaryOut(phandle, 1, 1);
    if (rc) return rc;
  } else if (vol_src == 0) {
    dev->sd_mask = 0;
  } else {
    return ERR_INVALID_PARAM;
  }
  if (cal_step > 2) return ERR_INVALID_PARAM;
  *gain = cal_step < 2 ? 0 : 16; /* +/-5 V, or 0 to 10 V */
  return AIRangeSet(phandle, TaviroStepChannel(vol_src, cal_step), 1, gain, 32);
}

INT32S GetCalData(PTR_T phandle, INT16U cal_step, INT16U vol_src, INT16U* reading, FP32* voltage, INT16U gain) {
  return ReadScaled(phandle, TaviroStepChannel(vol_src, cal_step), gain, reading, voltage);
}

/* gain codes of the Belvane scan of channels 0 to 5: +/-10, 10, 5, 2.5, 1.25, 0.625 V */
static const INT16U BelvaneGains[6] = {0, 0, 1, 2, 3, 4};

INT32S AD_CalSetBelvane(PTR_T phandle, INT16U vol_src) {
  if (vol_src > 1) return ERR_INVALID_PARAM;
  dev_of(phandle)->sd_mask = 0;
  INT16U gains[6];
  memcpy(gains, BelvaneGains, sizeof gains);
  INT32S rc = AIRangeSet(phandle, 0, 6, gains, 16);
  if (rc) return rc;
  if (vol_src == 1) return AOBinaryOut(phandle, 0, 0xFFF);
  return 0;
}

INT32S GetCalDataBelvane(PTR_T phandle, INT16U chan, INT16U vol_src, INT16U* reading, FP32* voltage) {
  (void)vol_src;
  if (chan > 5) return ERR_INVALID_CHANNEL;
  return ReadScaled(phandle, chan, BelvaneGains[chan], reading, voltage);
}

INT32S AD_CalSetCorvix(PTR_T phandle, INT16U cal_step) {
  INT16U chan = 0, gain = 0;
  switch (cal_step) {
    case 0:
    case 2:
    case 3: break;
    case 1: gain = 3; break; /* +/-0.625 V */
    case 4: chan = 1; gain = 16; break;
    default: return ERR_INVALID_PARAM;
  }
  dev_of(phandle)->sd_mask = 0;
  return AIRangeSet(phandle, chan, 1, &gain, 32);
}

INT32S GetCalDataCorvix(PTR_T phandle, INT16U cal_step, INT16U* reading, FP32* voltage) {
  switch (cal_step) {
    case 2:
    case 3: return ReadScaled(phandle, 0, 0, reading, voltage);
    case 4: return ReadScaled(phandle, 1, 16, reading, voltage);
    default: return ERR_INVALID_PARAM; /* steps 0 and 1 are measured at TP1 */
  }
}

INT32S DA_ManulChangeRange(PTR_T phandle, INT16U channel, INT16U range) {
  if (channel > 1) return ERR_INVALID_CHANNEL;
  DEVICE_DATA* dev = dev_of(phandle);
  switch (range) {
    case 0: dev->ao_src[channel] = 0; dev->ao_max_vol[channel] = 5.0f; break;
    case 1: dev->ao_src[channel] = 0; dev->ao_max_vol[channel] = 10.0f; break;
    case 2: dev->ao_src[channel] = 1; dev->ao_max_vol[channel] = 0.0f; break;
    default: break;
  }
  return 0;
}

INT32S CounterSettingForBelvane(PTR_T phandle, INT16U cal_type) {
  INT32S fd = (INT32S)dev_of(phandle)->fd;
  if (cal_type > 1) return ERR_INVALID_PARAM;
  if (cal_type == 0) {
    /* all three counters in mode 3 (square wave) */
    lum_timer_set(&lum_profile.port, fd, TAV_REG_TIMER_CTRL, TAV_REG_COUNTER2, 0xB6, 100);
    lum_timer_set(&lum_profile.port, fd, TAV_REG_TIMER_CTRL, TAV_REG_COUNTER1, 0x76, 4);
    lum_timer_set(&lum_profile.port, fd, TAV_REG_TIMER_CTRL, TAV_REG_COUNTER0, 0x36, 100);
  }
  uOutpw(fd, TAV_REG_CONTROL, 0);
  uOutpw(fd, TAV_REG_FIFO_CLEAR, 0);
  return 0;
}

/* ---------------------------------------------------------------- A/D procedures */

static INT32S AD_DeviceCalibrate_Taviro(PTR_T phandle) {
  INT32U type = dev_of(phandle)->device_type;
  const int configurable = type == BOARD_TAVIRO || type == BOARD_TAVIRO_HG;
  INT16U source = 0;
  int step = configurable ? -1 : 0; /* -1 configure, 0 to 2 the steps, 3 the closing screen */
  for (;;) {
    if (step < 0) {
      if (ConfigureScreen(title_ad_conf, conf_info[0], 10, AD_CONF_COL, &source) == LUM_STEP_BACK) return 0;
      if (source > 1) {
        ShowErrorBox(ERR_INVALID_PARAM, box_rule_proc);
        continue;
      }
      step = 0;
      continue;
    }
    if (step == 3) {
      if (TextScreen(title_ad_cal, done_taviro_ad, 11, 1) == LUM_STEP_NEXT) return 0;
      step = 2;
      continue;
    }

    INT16U gain = 0;
    INT32S rc = AD_CalSetTaviro(phandle, source, (INT16U)step, &gain);
    if (rc) return rc;
    const char* text = source == 0 ? info[step] : self_info[step];
    LumStepKey k = LUM_STEP_NONE;
    clrscr();
    while (k == LUM_STEP_NONE) {
      lum_header(title_ad_cal, 0);
      lum_puts(text);
      INT16U reading = 0;
      FP32 voltage = 0.0f;
      rc = GetCalData(phandle, (INT16U)step, source, &reading, &voltage, gain);
      if (rc) return rc;
      ShowReading(voltage, reading);
      lum_step_prompt(14, 0);
      k = lum_step_key(lum_wait_key());
    }
    if (k == LUM_STEP_NEXT) {
      step++;
    } else if (step > 0) {
      step--;
    } else if (configurable) {
      step = -1;
    } else {
      return 0;
    }
  }
}

static INT32S AD_DeviceCalibrate_Belvane(PTR_T phandle) {
  const int configurable = dev_of(phandle)->device_type == BOARD_BELVANE;
  for (;;) {
    INT16U source = 0;
    if (configurable && ConfigureScreen(title_bel_ad_conf, conf_info[0], 10, AD_CONF_COL, &source) == LUM_STEP_BACK)
      return 0;
    CounterSettingForBelvane(phandle, 0);
    const char* text;
    if (source == 0) {
      text = info_Belvane[0];
    } else if (source == 1) {
      DA_ManulChangeRange(phandle, 0, 1);
      text = info_Belvane[1];
    } else {
      ShowErrorBox(ERR_INVALID_PARAM, box_rule_proc);
      return ERR_INVALID_PARAM;
    }
    INT32S rc = AD_CalSetBelvane(phandle, source);
    if (rc) return rc;

    /* the reading screen and its closing screen, until "1" starts again from the top */
    for (;;) {
      LumStepKey k = LUM_STEP_NONE;
      clrscr();
      while (k == LUM_STEP_NONE) {
        lum_header(title_bel_ad_cal, 0);
        lum_puts(text);
        for (INT16U c = 0; c < 6; c++) {
          INT16U reading = 0;
          FP32 voltage = 0.0f;
          rc = GetCalDataBelvane(phandle, c, source, &reading, &voltage);
          if (rc) return rc;
          mv_cursor(12 + c, 0);
          printf(BEL_READING_BLANK, (int)c);
          mv_cursor(12 + c, 0);
          printf(BEL_READING_LINE, (int)c, (double)voltage, (unsigned)reading);
        }
        lum_step_prompt(20, 0);
        k = lum_step_key(lum_wait_key());
      }
      if (k == LUM_STEP_BACK) break;
      if (TextScreen(title_bel_ad_cal, done_ad, 11, 1) == LUM_STEP_NEXT) return 0;
    }
  }
}

static INT32S AD_DeviceCalibrate_Corvix(PTR_T phandle) {
  int step = 0; /* 0 to 4 the steps, 5 the closing screen */
  for (;;) {
    if (step == 5) {
      if (TextScreen(title_cor_ad_cal, done_ad, 11, 1) == LUM_STEP_NEXT) return 0;
      step = 4;
      continue;
    }
    INT32S rc = AD_CalSetCorvix(phandle, (INT16U)step);
    if (rc) return rc;
    LumStepKey k = LUM_STEP_NONE;
    clrscr();
    while (k == LUM_STEP_NONE) {
      lum_header(title_cor_ad_cal, 0);
      lum_puts(info_Corvix[step]);
      if (step >= 2) {
        INT16U reading = 0;
        FP32 voltage = 0.0f;
        rc = GetCalDataCorvix(phandle, (INT16U)step, &reading, &voltage);
        if (rc) return rc;
        ShowReading(voltage, reading);
      }
      lum_step_prompt(14, 0);
      k = lum_step_key(lum_wait_key());
    }
    if (k == LUM_STEP_NEXT) {
      step++;
    } else if (step > 0) {
      step--;
    } else {
      return 0;
    }
  }
}

/* ---------------------------------------------------------------- D/A procedures */

/* The Taviro range screen: both channels start at the internal 5 V range, channel 0 selected. */
static LumStepKey DA_RangeScreen(PTR_T phandle) {
  INT16U item = 0;
  for (INT16U ch = 0; ch < 2; ch++) {
    da_range[ch] = 0;
    DA_ManulChangeRange(phandle, ch, 0);
  }
  SetActInfo(da_act_info, item, 2);
  clrscr();
  for (;;) {
    lum_header(title_da_cal, 1);
    lum_puts(da_note);
    mv_cursor(10, 0);
    for (INT16U ch = 0; ch < 2; ch++) printf(da_inp_info[ch], da_act_info[ch], da_range_info[da_range[ch]]);
    mv_cursor(15, 0);
    lum_puts(da_range_prompt);
    lum_puts(da_range_ops);
    lum_prompt_at(15, 30);

    INT32S key = lum_wait_key();
    LumStepKey k = lum_step_key(key);
    if (k != LUM_STEP_NONE) return k;
    switch (lum_arrow_key(key)) {
      case LUM_ARROW_UP:
      case LUM_ARROW_DOWN:
        item ^= 1;
        SetActInfo(da_act_info, item, 2);
        break;
      case LUM_ARROW_RIGHT:
        if (da_range[item] < 2) DA_ManulChangeRange(phandle, item, ++da_range[item]);
        break;
      case LUM_ARROW_LEFT:
        if (da_range[item] > 0) DA_ManulChangeRange(phandle, item, --da_range[item]);
        break;
      case LUM_ARROW_NONE: break;
    }
  }
}

static INT32S DA_DeviceCalibrate_Taviro(PTR_T phandle) {
  INT32U type = dev_of(phandle)->device_type;
  if (type != BOARD_TAVIRO && type != BOARD_TAVIRO_HG) return ERR_FUNCTION_NOT_SUPPORTED;
  int step = 0; /* 0 the range screen, 1 and 2 the channels, 3 the closing screen */
  for (;;) {
    if (step == 0) {
      if (DA_RangeScreen(phandle) == LUM_STEP_BACK) return 0;
      step = 1;
    } else if (step == 3) {
      if (TextScreen(title_da_cal, done_taviro_da, 11, 1) == LUM_STEP_NEXT) return 0;
      step = 2;
    } else {
      INT16U ch = (INT16U)(step - 1);
      char text[CAL_TEXT_CELL + 16];
      if (da_range[ch] == 2) {
        snprintf(text, sizeof text, "%s", self_info[3 + ch]);
      } else {
        /* info[3] and info[4] are formats with one %s: the voltage to trim for */
        snprintf(text, sizeof text, info[3 + ch], da_range[ch] == 1 ? da_ref_10v : da_ref_5v);
      }
      INT32S rc = AOBinaryOut(phandle, ch, 0xFFF);
      if (rc) return rc;
      step += TextScreen(title_da_cal, text, 11, 0) == LUM_STEP_NEXT ? 1 : -1;
    }
  }
}

static INT32S DA_DeviceCalibrate_Belvane(PTR_T phandle) {
  if (dev_of(phandle)->device_type != BOARD_BELVANE) return ERR_FUNCTION_NOT_SUPPORTED;
  for (;;) {
    INT16U choice = 0;
    if (ConfigureScreen(title_bel_da_conf, conf_info[1], 14, DA_CONF_COL, &choice) == LUM_STEP_BACK) return 0;
    CounterSettingForBelvane(phandle, 1);
    if (choice > 2) {
      ShowErrorBox(ERR_INVALID_PARAM, box_rule_proc);
      return ERR_INVALID_PARAM;
    }
    /* 0: both internal 5 V, 1: both internal 10 V, 2: both external */
    DA_ManulChangeRange(phandle, 0, choice);
    DA_ManulChangeRange(phandle, 1, choice);
    for (INT16U ch = 0; ch < 2; ch++) {
      INT32S rc = AOBinaryOut(phandle, ch, 0xFFF);
      if (rc) return rc;
    }
    const char* text = info_Belvane[2 + choice];
    while (TextScreen(title_bel_da_cal, text, 11, 0) == LUM_STEP_NEXT) {
      if (TextScreen(title_bel_da_cal, done_belvane_da, 11, 1) == LUM_STEP_NEXT) return 0;
    }
  }
}

/* ---------------------------------------------------------------- the utility */

DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T phandle) {
  static const LumMenu menu = {.title = title_menu, .row = 4, .col = 30, .items = menu_items, .nitems = 4};
  if (phandle == 0) return ERR_INVALID_HANDLE;
  DEVICE_DATA* dev = dev_of(phandle);
  INT32S rc = lum_console_begin(&lum_profile.console);
  if (rc) return rc;

  for (;;) {
    lum_menu_draw(&menu);
    INT32S key = lum_wait_key();
    if (key == '3') lum_console_exit();
    if (key != '1' && key != '2') continue;

    CalFamily fam = family_of(dev->device_type);
    if (fam == CalFamily::unknown) {
      clrscr();
      lum_console_end();
      return ERR_BOARD_NOT_SUPPORTED;
    }
    /* a procedure's own result is not reported: the menu comes back */
    if (key == '1') {
      if (fam == CalFamily::taviro) AD_DeviceCalibrate_Taviro(phandle);
      else if (fam == CalFamily::belvane) AD_DeviceCalibrate_Belvane(phandle);
      else AD_DeviceCalibrate_Corvix(phandle);
    } else if (dev->device_type == BOARD_TAVIRO || dev->device_type == BOARD_TAVIRO_HG) {
      DA_DeviceCalibrate_Taviro(phandle);
    } else if (dev->device_type == BOARD_BELVANE) {
      DA_DeviceCalibrate_Belvane(phandle);
    } else {
      ShowErrorBox(ERR_FUNCTION_NOT_SUPPORTED, box_rule_menu);
    }
    clrscr();
  }
}

}  // namespace lum::taviro

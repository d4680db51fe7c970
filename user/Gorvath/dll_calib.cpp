/*
 * Gorvath automatic calibration (FID 146).
 *
 * The board measures its own outputs with a 10-bit serial converter (the SADC, bit-banged
 * through 0x20) against reference readings taken with the system-offset line on. For each of
 * the four channels and four voltage ranges an 8-bit offset trim and an 8-bit gain trim are
 * searched until the output's reading equals the reference; the searches are repeated until
 * they agree, and the trims are written to the board (0x16). The results stay on the board;
 * nothing is reloaded at open.
 *
 * Every wait for the circuit's ready bit is bounded: a board that never becomes ready ends
 * the procedure with 71 instead of hanging the host.
 */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "calib_search.h"
#include "console.h"
#include "gorvath_ops.h"

namespace lum::gorvath {

namespace {

constexpr unsigned kChannels = 4, kRanges = 4, kPoints = kChannels * kRanges;
constexpr INT32U kPollLimit = 100000;
constexpr useconds_t kSettleUs = 10000;   /* after a control or command write */
constexpr useconds_t kBurnPauseUs = 400000;
constexpr INT16U kStatBusy = 0x04, kStatReady = 0x01;
constexpr INT16U kLineClk = 0x02, kLineCs = 0x04, kLineSysOffset = 0x08, kLineDo = 0x01;
constexpr INT16U kKindOffset = 1, kKindGain = 0;

/* ---------------------------------------------------------------- module state */
INT32U Offset_Calib_Par[kPoints];
INT32U Gain_Calib_Par[kPoints];
INT32U Offset_Err[kPoints];
INT32U Gain_Err[kPoints];
INT32U TrimData[kPoints * 2];  /* (point * 2) gain trim, (point * 2 + 1) offset trim */
INT32U TrimDatax[kPoints * 2]; /* the previous repetition's trims */
char stat_info[20] = ".....";

const char* const kStepTitle[kRanges] = {
    "Step1. Adjust 0~5V Offset/Gain ........\n",
    "Step2. Adjust 0~10V Offset/Gain .......\n",
    "Step3. Adjust +/-5V Offset/Gain .......\n",
    "Step4. Adjust +/-10V Offset/Gain ......\n",
};
const char kTitleMenu[] = "Lumetric: Gorvath Calibration Utility\n";
const char kTitleCal[] = "Lumetric: Gorvath D/A Calibrating\n";
const char* const kMenuItems[] = {"Please select your operation:\n", "1) Auto Calibration\t", "2) Exit\n"};
const char kIntro[] =
    "1.Before you start the calibration procedure, setting the JP6,JP7,JP8 and JP9 to <0~20>.\n"
    "2.User need to calibrate this card manually for <current output>.\n"
    "3.If auto-calibration can't get the maximum possible accuracy, please choose to manual calibration.";
const char kBurnNote[] = "It will take a long time, please be patiently...\n";
const char kFinished[] = "The D/A calibration has been finished!\n";

unsigned Point(unsigned channel, unsigned range) { return channel * kRanges + range; }
INT32S Fdx(PTR_T phandle) { return Fd(Dev(phandle)); }

/* ---------------------------------------------------------------- register routines */
VOID Wr_Calib_Cmd(INT32S fd, INT16U cmd) { uOutpw(fd, kRegCalCmd, cmd); }
VOID Wr_Result(INT32S fd, INT16U cmd) { uOutpw(fd, kRegTrim, cmd); }
VOID Wr_Ctrl_Reg(INT32S fd, INT16U value) { uOutpw(fd, kRegControl, value); }
VOID Wr_SYN_Bit(INT32S fd, INT16U value) { uOutpw(fd, kRegSync, value); }
VOID Wr_DA_Data(INT32S fd, unsigned channel, INT16U data) { uOutpw(fd, INT16U(kRegData0 + 2 * channel), data); }
INT16U GetCalStat(INT32S fd, INT16U bit) { return INT16U(uInpw(fd, kRegCalStat) & (1u << bit)); }

/* one calibration line changed by a word read-modify-write of 0x20; a refused read writes nothing */
VOID CalLine(INT32S fd, INT16U bit, bool on) {
  INT16U lines = 0;
  if (!ReadWord(fd, kRegCalLines, &lines)) return;
  uOutpw(fd, kRegCalLines, on ? INT16U(lines | bit) : INT16U(lines & ~bit));
}
VOID Set_SYS_Offset(INT32S fd) { CalLine(fd, kLineSysOffset, true); }
VOID Clear_SYS_Offset(INT32S fd) { CalLine(fd, kLineSysOffset, false); }
VOID Wr_SADC_CS_L(INT32S fd) { CalLine(fd, kLineCs, false); }
VOID Wr_SADC_CS_H(INT32S fd) { CalLine(fd, kLineCs, true); }
VOID Wr_SADC_CLK_H(INT32S fd) { CalLine(fd, kLineClk, true); }
VOID Wr_SADC_CLK_L(INT32S fd) { CalLine(fd, kLineClk, false); }
INT16U Rd_SADC_DO(INT32S fd) { return INT16U(uInpw(fd, kRegCalLines) & kLineDo); }

VOID Clear_Err() {
  memset(Offset_Err, 0, sizeof Offset_Err);
  memset(Gain_Err, 0, sizeof Gain_Err);
}

/* the converter's settle delay: 1,500 passes that the compiler may not remove */
VOID Sleepx() {
  for (int i = 0; i < 15 * 100; ++i) asm volatile("" ::: "memory");
}

INT16U Command(unsigned channel, unsigned range, INT16U kind, INT32S trim) {
  return INT16U(range * 4096u + channel * 512u + kind * 256u + (INT32U(trim) & 0xFFu));
}

/* Ready wait: 10 ms, then the busy bit clear, then the ready bit set. `polls` counts the
 * polls of both; it is zeroed after the busy wait and passing kPollLimit gives up (false). */
bool ReadyWait(INT32S fd, INT32U& polls) {
  usleep(kSettleUs);
  while (GetCalStat(fd, 2)) {
    if (++polls > kPollLimit) return false;
  }
  polls = 0;
  while (!GetCalStat(fd, 0)) {
    if (++polls > kPollLimit) return false;
  }
  return true;
}
bool ReadyWait(INT32S fd) {
  INT32U polls = 0;
  return ReadyWait(fd, polls);
}

}  // namespace

/* ---------------------------------------------------------------- measurements */

/* one SADC conversion: ten bits, most significant first */
INT16U Test_Gorvath_SADC(PTR_T phandle) {
  const INT32S fd = Fdx(phandle);
  INT16U value = 0;
  Wr_SADC_CLK_L(fd);
  Sleepx();
  Wr_SADC_CS_L(fd);
  Sleepx();
  for (int i = 0; i < 10; ++i) {
    Wr_SADC_CLK_H(fd);
    Sleepx();
    value = INT16U((value << 1) | Rd_SADC_DO(fd));
    Wr_SADC_CLK_L(fd);
    Sleepx();
  }
  Wr_SADC_CS_H(fd);
  Sleepx();
  return INT16U(value & 0x3FF);
}

namespace {
/* the mean (truncated) of `take` conversions after `discard` thrown away */
INT32U Mean(PTR_T phandle, unsigned discard, unsigned take) {
  for (unsigned i = 0; i < discard; ++i) (VOID)Test_Gorvath_SADC(phandle);
  INT32U sum = 0;
  for (unsigned i = 0; i < take; ++i) sum += Test_Gorvath_SADC(phandle);
  return sum / take;
}

}  // namespace

/* Reference readings of one channel and range: the command with trim 0, then the mean of 40
 * conversions after 10 (offset) or 2 (gain) thrown away; false when the circuit never became
 * ready. */
bool Offset_Par(PTR_T phandle, INT16U channel, INT16U range, INT16U* reading) {
  Wr_Calib_Cmd(Fdx(phandle), Command(channel, range, kKindOffset, 0));
  if (!ReadyWait(Fdx(phandle))) return false;
  *reading = INT16U(Mean(phandle, 10, 40));
  return true;
}
bool Gain_Par(PTR_T phandle, INT16U channel, INT16U range, INT16U* reading) {
  Wr_Calib_Cmd(Fdx(phandle), Command(channel, range, kKindGain, 0));
  if (!ReadyWait(Fdx(phandle))) return false;
  *reading = INT16U(Mean(phandle, 2, 40));
  return true;
}

/* one reference measurement of all channels and ranges, system offset on */
INT32S Get_Calib_Parameter(PTR_T phandle) {
  const INT32S fd = Fdx(phandle);
  Set_SYS_Offset(fd);
  Wr_SYN_Bit(fd, 0);
  INT32U polls = 0;
  INT32S rc = ERR_NONE;
  for (unsigned ch = 0; ch < kChannels && rc == ERR_NONE; ++ch) {
    for (unsigned r = 0; r < kRanges; ++r) {
      Wr_Ctrl_Reg(fd, INT16U(r << (2 * ch)));
      INT16U off = 0, gain = 0;
      if (!ReadyWait(fd, polls) || !Offset_Par(phandle, INT16U(ch), INT16U(r), &off) ||
          !Gain_Par(phandle, INT16U(ch), INT16U(r), &gain)) {
        rc = ERR_CALIBRATION_FAILED;
        break;
      }
      Offset_Calib_Par[Point(ch, r)] = off;
      Gain_Calib_Par[Point(ch, r)] = gain;
    }
  }
  Clear_SYS_Offset(fd); /* also after a failure: the outputs are not left on the offset line */
  return rc;
}

/* the reference readings are stable: offsets, 5 V-span gains and 10 V-span gains each within one count */
INT32S Burn_OK() {
  static constexpr INT8U kAll[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  static constexpr INT8U kSpan5[8] = {0, 2, 4, 6, 8, 10, 12, 14};
  static constexpr INT8U kSpan10[8] = {1, 3, 5, 7, 9, 11, 13, 15};
  if (!Stable(Offset_Calib_Par, kAll, 16) || !Stable(Gain_Calib_Par, kSpan5, 8) || !Stable(Gain_Calib_Par, kSpan10, 8))
    return ERR_CALIBRATION_FAILED;
  return ERR_NONE;
}

/* burn test: six measurements, the first five checked; the last is the searches' reference */
INT32S DA_CalSet(PTR_T phandle) {
  INT32S rc = Get_Calib_Parameter(phandle);
  if (rc != ERR_NONE) return rc;
  for (int i = 0; i < 5; ++i) {
    if (Burn_OK() != ERR_NONE) return ERR_CALIBRATION_FAILED;
    usleep(kBurnPauseUs);
    rc = Get_Calib_Parameter(phandle);
    if (rc != ERR_NONE) return rc;
  }
  return ERR_NONE;
}

/* ---------------------------------------------------------------- searches */
namespace {

/* One search from trim 128 against `target` with the tolerance in *err (cleared first).
 * Returns false when the circuit never became ready; *trim is the last trial's trim. */
bool Search(PTR_T phandle, unsigned ch, unsigned range, INT16U kind, INT32U target, INT32U* err, INT32S* trim) {
  const INT32S fd = Fdx(phandle);
  TrimSearch s;
  s.above_step = kind == kKindOffset ? 1 : -1;
  *err = 0;
  for (;;) {
    Wr_Calib_Cmd(fd, Command(ch, range, kind, s.trim));
    if (!ReadyWait(fd)) return false;
    const INT32U mean = Mean(phandle, 2, 20);
    const INT32S tried = s.trim;
    s.tolerance = *err;
    const bool hit = TrimSearchStep(s, mean, target);
    *err = s.tolerance;
    if (hit) {
      *trim = tried;
      return true;
    }
  }
}

}  // namespace

/* offset trim: two passes (codes 0 / 0 on unipolar ranges, 2048 / 2047 on bipolar ones), the
 * truncated mean of both written as the result; 0xFFFF when the circuit never became ready */
INT16U CH_Calib_Zero(PTR_T phandle, INT16U channel, INT16U range) {
  const INT32S fd = Fdx(phandle);
  const unsigned p = Point(channel, range);
  const bool bipolar = range >= 2;
  INT32S d0 = 0, d1 = 0;
  Wr_DA_Data(fd, channel, bipolar ? 2048 : 0);
  Clear_Err();
  if (!Search(phandle, channel, range, kKindOffset, Offset_Calib_Par[p], &Offset_Err[p], &d0)) return 0xFFFF;
  Wr_DA_Data(fd, channel, bipolar ? 2047 : 0);
  usleep(kSettleUs);
  Clear_Err();
  if (!Search(phandle, channel, range, kKindOffset, Offset_Calib_Par[p], &Offset_Err[p], &d1)) return 0xFFFF;
  const INT32S trim = (d0 + d1) / 2;
  Wr_Result(fd, Command(channel, range, kKindOffset, trim));
  if (!ReadyWait(fd)) return 0xFFFF;
  return INT16U(trim);
}

/* gain trim: one pass at code 4095, the last trial written as the result */
INT16U CH_Calib_Span(PTR_T phandle, INT16U channel, INT16U range) {
  const INT32S fd = Fdx(phandle);
  const unsigned p = Point(channel, range);
  Clear_Err();
  Wr_Ctrl_Reg(fd, INT16U(range << (2 * channel)));
  if (!ReadyWait(fd)) return 0xFFFF;
  Wr_DA_Data(fd, channel, 4095);
  INT32S trim = 0;
  if (!Search(phandle, channel, range, kKindGain, Gain_Calib_Par[p], &Gain_Err[p], &trim)) return 0xFFFF;
  Wr_Result(fd, Command(channel, range, kKindGain, trim));
  if (!ReadyWait(fd)) return 0xFFFF;
  return INT16U(trim);
}

/* One channel and range: searches repeated until they agree (Pass!) or keep disagreeing
 * (Fail!). 0, or 71 when the circuit never became ready. */
INT32S DA_CalData(PTR_T phandle, INT16U channel, INT16U range, char* status) {
  const INT32S fd = Fdx(phandle);
  const unsigned p = Point(channel, range);
  INT32U& gain = TrimData[p * 2];
  INT32U& offset = TrimData[p * 2 + 1];
  auto run = [&]() {
    const INT16U o = CH_Calib_Zero(phandle, channel, range);
    if (o == 0xFFFF) return false;
    offset = o;
    const INT16U g = CH_Calib_Span(phandle, channel, range);
    if (g == 0xFFFF) return false;
    gain = g;
    return true;
  };
  Wr_Ctrl_Reg(fd, INT16U(range << (2 * channel)));
  if (!ReadyWait(fd)) return ERR_CALIBRATION_FAILED;
  TrimDatax[p * 2] = 0;
  TrimDatax[p * 2 + 1] = 0;
  if (!run()) return ERR_CALIBRATION_FAILED;
  AgreementCount a;
  for (;;) {
    AgreementCompare(a, gain == TrimDatax[p * 2] && offset == TrimDatax[p * 2 + 1]);
    TrimDatax[p * 2] = gain;
    TrimDatax[p * 2 + 1] = offset;
    if (!run()) return ERR_CALIBRATION_FAILED;
    const Agreement out = AgreementOutcome(a);
    if (out == Agreement::Again) continue;
    snprintf(status, sizeof stat_info, "%s", out == Agreement::Pass ? "Pass!" : "Fail!");
    return ERR_NONE;
  }
}

/* the outputs quiet: control word 0, every code 0 */
VOID DA_CalStop(PTR_T phandle) {
  const INT32S fd = Fdx(phandle);
  Wr_Ctrl_Reg(fd, 0);
  (VOID)ReadyWait(fd); /* the codes are cleared whether or not the circuit answers */
  for (unsigned ch = 0; ch < kChannels; ++ch) Wr_DA_Data(fd, ch, 0);
}

/* ---------------------------------------------------------------- screens */
namespace {

VOID Header() { lum_header(kTitleCal, 0); }

/* 0 after Back, 1 after Next (Exit ends the process) */
bool Introduction() {
  clrscr();
  for (;;) {
    Header();
    lum_puts(kIntro);
    lum_step_prompt(11, 0);
    switch (lum_step_key(lum_wait_key())) {
      case LUM_STEP_BACK: return false;
      case LUM_STEP_NEXT: return true;
      default: break;
    }
  }
}

VOID BurnLine(const char* cell) {
  mv_cursor(4, 0);
  printf("Burn Testing %s", cell);
  fflush(stdout);
}

}  // namespace

INT32S DA_AutoCalibrate(PTR_T phandle) {
  for (;;) {
    if (!Introduction()) return ERR_NONE;

    clrscr();
    Header();
    lum_puts(kBurnNote);
    BurnLine(stat_info);
    INT32S rc = DA_CalSet(phandle);
    if (rc != ERR_NONE) return rc;
    BurnLine("..OK!");
    Wr_SYN_Bit(Fdx(phandle), 0);

    for (INT16U ch = 0; ch < kChannels; ++ch) {
      for (INT16U r = 0; r < kRanges; ++r) {
        const int step = r + 1;
        rc = DA_CalData(phandle, ch, r, stat_info);
        if (rc != ERR_NONE) {
          DA_CalStop(phandle);
          return rc;
        }
        mv_cursor(6 + step, 0);
        lum_puts(kStepTitle[r]);
        mv_cursor(12 + 4 * ch + step, 0);
        printf("DA[%d]  Step[%d]  Trim Offset[%d]  Trim Gain[%d]  Stat[%s]\n", ch, step,
               int(TrimData[Point(ch, r) * 2 + 1]), int(TrimData[Point(ch, r) * 2]), stat_info);
        fflush(stdout);
      }
    }
    DA_CalStop(phandle);

    for (;;) {
      mv_cursor(30, 0);
      lum_puts(kFinished);
      lum_puts("\n");
      lum_step_prompt(32, 1); /* the closing items; the cursor behind the prompt at row 32 */
      const LumStepKey k = lum_step_key(lum_wait_key());
      if (k == LUM_STEP_NEXT) return ERR_NONE;
      if (k == LUM_STEP_BACK) break; /* the introduction again */
    }
  }
}

extern "C" DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T phandle) {
  static const LumMenu menu = {kTitleMenu, 4, 30, kMenuItems, 3};
  if (phandle == 0) return ERR_INVALID_HANDLE;
  INT32S rc = lum_console_begin(&lum_profile.console);
  if (rc != ERR_NONE) return rc;
  for (;;) {
    lum_menu_draw(&menu);
    const INT32S key = lum_wait_key();
    if (key == '2') lum_console_exit();
    if (key != '1') continue;
    (VOID)DA_AutoCalibrate(phandle); /* whatever it answers, the menu comes back */
    clrscr();
  }
}

}  // namespace lum::gorvath

/* The board access of the Dravel calibration: trims, conversions, averages; and shared screens. */
#include <stdio.h>

#include "cal_core.h"
#include "cal_texts.h"
#include "console.h"

namespace lum::dravel {

// The trim number goes in the high byte and the value in the low byte: trim 3 with value 200 is
// written as 968. The mask keeps a value above 255 from spilling into the trim number.
VOID TrimWrite(INT32S fd, INT16U n, INT16U value) {
  uOutpw(fd, REG_TRIM, static_cast<INT16U>(n * 256u + (value & 0xFFu)));
}

bool CalConvert(INT32S fd, INT16U* sample) {
  // This write starts the conversion, so the caller must already have set the queue and the
  // control register.
  uOutpw(fd, REG_AD_DATA, 0);
  INT32U polls = 0;
  while (uInpw(fd, REG_CONTROL) & CTRL_READ_EMPTY) {
    if (++polls >= kSoftwarePolls) return false;
  }
  *sample = uInpw(fd, REG_AD_DATA);
  return true;
}

namespace {
bool Sum(INT32S fd, unsigned count, INT32U* sum) {
  *sum = 0;
  for (unsigned i = 0; i < count; ++i) {
    INT16U s = 0;
    // The first failed conversion ends the sum. 32 bits hold up to 65537 full-scale samples
    // without overflow.
    if (!CalConvert(fd, &s)) return false;
    *sum += s;
  }
  return true;
}
}  // namespace

bool CalAverage(INT32S fd, unsigned count, FP32* average) {
  INT32U sum = 0;
  // A count of 0 is refused before the division, and a failure leaves the caller's average
  // untouched.
  if (count == 0 || !Sum(fd, count, &sum)) return false;
  *average = static_cast<FP32>(static_cast<double>(sum) / count);
  return true;
}

bool CalAverageInt(INT32S fd, unsigned count, INT32U* average) {
  INT32U sum = 0;
  if (count == 0 || !Sum(fd, count, &sum)) return false;
  *average = sum / count;
  return true;
}

VOID AdHeader() { lum_header(kTitleAd, 0); }
VOID DaHeader() { lum_header(kTitleDa, 0); }

bool InstructionScreen(VOID (*header)(), const char* text, int row) {
  clrscr();
  for (;;) {
    header();
    lum_puts(text);
    lum_step_prompt(row, 0);
    switch (lum_step_key(lum_wait_key())) {
      case LUM_STEP_BACK: return false;
      case LUM_STEP_NEXT: return true;
      default: break;
    }
  }
}

}  // namespace lum::dravel

/* The Ostrav range list, and the scaling between codes and volts (or mA): pure functions. */
#include <math.h>

#include "Ostrav.h"

namespace lum::ostrav {

/* entries 0..7 are the user ranges; then one range per thermocouple type (lParam 0x80 + type),
 * the cold-junction sensor's (0x100) and the current input as the module sees it */
constinit const INTERNALGAINLIST glGainList[kGainListSize] = {
    {0x08, 0.015f, 0.0f, "0-0.015V", -1, 1},
    {0x0A, 0.050f, 0.0f, "0-0.050V", -1, 1},
    {0x0B, 0.100f, 0.0f, "0-0.100V", -1, 1},
    {0x0D, 0.500f, 0.0f, "0-0.500V", -1, 1},
    {0x0E, 1.0f, 0.0f, "0-1.0V", -1, 1},
    {0x0F, 2.5f, 0.0f, "0-2.5V", -1, 1},
    {0x8000, 20.0f, 0.0f, "0-20mA", 0x1F, 1},
    {0x8001, 20.0f, 4.0f, "4-20mA", 0x1F, 0},
    {0x12, 0.05f, -0.05f, "J", 0x80, 0},
    {0x22, 0.078f, -0.078f, "K", 0x81, 1},
    {0x28, 0.019f, 0.0f, "S", 0x82, 1},
    {0x11, 0.022f, -0.022f, "T", 0x83, 1},
    {0x18, 0.015f, 0.0f, "B", 0x84, 0},
    {0x19, 0.022f, 0.0f, "R", 0x85, 0},
    {0x22, 0.078f, -0.078f, "E", 0x86, 0},
    {0x1D, 0.5f, 0.0f, "0-0.500V CJC", 0x100, 1},
    {0x1F, 2.4f, 0.0f, "0-20mA/4-20mA", -1, 0},
    {0, 0.0f, 0.0f, "", 0, 0},
};

INT32S GetGainIndex(INT16U usGain) {
  for (INT32U i = 0; i + 1 < kGainListSize; ++i) /* the empty last entry is no range */
    if (glGainList[i].usGainCde == usGain) return static_cast<INT32S>(i);
  return -1;
}

INT32S CheckGainIndex(INT16U usGain) {
  for (INT32U i = 0; i < kUserRanges; ++i)
    if (glGainList[i].usGainCde == usGain) return static_cast<INT32S>(i);
  return -1;
}

INT32S FindBestGain(INT16U TCType, INT16U* GainCode) {
  for (const INTERNALGAINLIST& g : glGainList)
    if (g.lParam > 127 && (g.lParam & ~0x80) == TCType) {
      *GainCode = g.usGainCde;
      return 0;
    }
  return -1;
}

INT32S GetScaleInfo(INT16U gain, FP32* MaxVolt, FP32* offset) {
  const INT32S i = GetGainIndex(gain);
  if (i < 0) return -1;
  const INTERNALGAINLIST& g = glGainList[i];
  *MaxVolt = g.fMaxGainVal;
  FP32 off = static_cast<FP32>(kFullCount) * g.fMinGainVal / (g.fMinGainVal - g.fMaxGainVal);
  if (g.fMaxGainVal >= 20.0f && off >= 0.0f) off = static_cast<FP32>(kFullCount / 2) - off;
  *offset = off;
  return 0;
}

INT32U UnScaleData(FP32 ScaleData, FP32 Max, FP32 Min) {
  if (!(Max > Min)) return 0;
  const FP32 x = truncf(static_cast<FP32>(kFullCount) * (ScaleData - Min) / (Max - Min));
  if (!(x > 0.0f)) return 0; /* below the range (or not a number): the lowest code */
  if (x >= static_cast<FP32>(kFullCount)) return kFullCount - 1;
  return static_cast<INT32U>(x);
}

INT32S ScaleReading(INT16U reading, FP32 MaxVolt, INT16U MaxCount, INT16U offset, FP32* value) {
  if (MaxCount == offset) return ERR_INVALID_SCALE;
  INT32S off = offset;
  if (MaxVolt == 20.0f) off = offset == 0 ? 0x8000 : offset == 0x8000 ? 0 : -16384;
  const INT32S den = static_cast<INT32S>(MaxCount) - off + 1;
  if (den == 0) return ERR_INVALID_SCALE;
  *value = MaxVolt * static_cast<FP32>(static_cast<INT32S>(reading) - off) / static_cast<FP32>(den);
  return ERR_NONE;
}

INT16U CurrentLoopCode(INT16U reading, INT32U action, FP32* last) {
  FP32 current = 20.0f * static_cast<FP32>(reading) / static_cast<FP32>(kFullCount);
  if (current < 3.0f) { /* the loop is open */
    current = action == 0 ? 20.0f : action == 1 ? 4.0f : *last;
  } else {
    current = fminf(fmaxf(current, 4.0f), 20.0f);
  }
  *last = current;
  return static_cast<INT16U>(UnScaleData(current, 20.0f, 4.0f));
}

}  // namespace lum::ostrav

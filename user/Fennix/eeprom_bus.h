/*
 * The serial calibration EEPROM as the plug-in's own code uses it: commands that say whether
 * they worked. Every poll is bounded; a chip that stops answering abandons the command.
 */
#pragma once

#include "fennix_core.h"

namespace lum::fennix {

/* Ivaro calibration layout in chip 1 */
inline constexpr INT32U kCaliChip = 1;
inline constexpr INT32U kRangeRecordWord = 246;  /* + channel / 8 */
inline constexpr INT32U CaliWord(INT32U address, INT32U range, INT32U kind) { return 6 * address + 2 * range + kind; }

/* a word read until two reads agree (at most 600 pairs); false when they never did or the chip
 * did not answer ("Lumetric: Read EEP Check Error!" is printed for the first) */
bool EepReadChecked(INT32S fd, INT32U chip, INT32U addr, INT16U* word);
/* a word written and read back until it verifies (a few attempts); false when it never did */
bool EepWriteChecked(INT32S fd, INT32U chip, INT32U addr, INT16U data);

}  // namespace lum::fennix

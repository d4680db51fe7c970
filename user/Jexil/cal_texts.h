/* The texts of the Jexil calibration utility. */
#ifndef JEXIL_CAL_TEXTS_H
#define JEXIL_CAL_TEXTS_H

namespace lum::taviro {

inline constexpr int kJexCalTextCell = 200;
inline constexpr int kJexCalSteps = 12;

/* the title of each step, by step - 1 */
extern const char self_info[kJexCalSteps][kJexCalTextCell];
/* one slot: trim, reading in codes, voltage, state */
extern const char data_info[];
extern const char jex_title_menu[];
extern const char jex_title_cal[];
extern const char* const jex_menu_items[3];
extern const char jex_done[];

}  // namespace lum::taviro

#endif

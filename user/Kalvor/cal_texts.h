/* The texts of the Kalvor calibration utility (cal_texts.cpp), printed as they stand. */
#ifndef KALVOR_CAL_TEXTS_H
#define KALVOR_CAL_TEXTS_H

namespace lum::taviro {

inline constexpr int kKalTextRows = 13;
inline constexpr int kKalTextCell = 200;

/* rows 0-5 the A/D texts, 6 the A/D line format, 7-11 the D/A texts, 12 the D/A line format */
extern const char self_info[kKalTextRows][kKalTextCell];
inline constexpr int kAdLine = 6;
inline constexpr int kDaText = 7;
inline constexpr int kDaLine = 12;

extern const char kal_title_menu[];
extern const char kal_title_ad[];
extern const char kal_title_da[];
extern const char* const kal_menu_items[4];
extern const char kal_ad_done[];
extern const char kal_da_done[];
extern const char kal_closing_items[];

}  // namespace lum::taviro

#endif

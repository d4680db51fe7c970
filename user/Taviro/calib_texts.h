/* The texts of the Taviro calibration utility (calib_texts.cpp). */
#ifndef CALIB_TEXTS_H
#define CALIB_TEXTS_H

namespace lum::taviro {

// Bytes per row, terminator included. A longer literal does not compile in C++, and a shorter one
// is padded with zeros.
#define CAL_TEXT_CELL 500
#define CAL_TEXT_SHORT 40

extern const char info[5][CAL_TEXT_CELL];
extern const char self_info[5][CAL_TEXT_CELL];
extern const char info_Belvane[5][CAL_TEXT_CELL];
extern const char info_Corvix[5][CAL_TEXT_CELL];
extern const char conf_info[2][CAL_TEXT_CELL];
extern const char da_range_info[3][CAL_TEXT_SHORT];
extern const char da_inp_info[2][CAL_TEXT_SHORT];
// Arrays declared without a size are incomplete types here, so sizeof does not work on them
// outside calib_texts.cpp; use strlen.
extern const char da_note[];

extern const char title_menu[];
extern const char title_ad_conf[];
extern const char title_ad_cal[];
extern const char title_da_cal[];
extern const char title_bel_ad_conf[];
extern const char title_bel_ad_cal[];
extern const char title_bel_da_conf[];
extern const char title_bel_da_cal[];
extern const char title_cor_ad_cal[];

extern const char* const menu_items[4];
extern const char conf_ops[];
extern const char da_range_prompt[];
extern const char da_range_ops[];

extern const char done_taviro_ad[];
extern const char done_ad[];
extern const char done_taviro_da[];
extern const char done_belvane_da[];

/* live readings: the blank that clears the line, then the reading (formats) */
#define READING_BLANK "\nVoltage:           \t Decimal:       "
// The 6 is only a minimum width: 4.9988 fills it, -4.9964 takes seven characters. A shorter
// reading printed straight over a longer one would leave its tail, hence the blank first.
#define READING_LINE "\nVoltage:[%6.4f]\t Decimal:[%d]\n"
#define BEL_READING_BLANK "\nAI%d ---> Voltage:           \t Hexdecimal:       "
// Arguments are the channel, the voltage and the code. Code 4094 prints as 0xffe, the form used in
// the info_Belvane texts.
#define BEL_READING_LINE "\nAI%d ---> Voltage:[%6.4f]\t Hexdecimal:[0x%x]\n"

extern const char box_rule_menu[];
extern const char box_rule_proc[];
#define BOX_FALLBACK "Error code %d"

extern const char da_ref_5v[];
extern const char da_ref_10v[];

}  // namespace lum::taviro

#endif

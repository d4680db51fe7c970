/*
 * Frame policies shared by the plug-ins built on the Taviro design: each one's frame_profile.cpp
 * builds its profile from these with its own rows (device types of the digital ports, property
 * and console policies).
 */
#ifndef TAVIRO_PROFILE_H
#define TAVIRO_PROFILE_H

#include <span>

#include "event.h"
#include "taviro_core.h"

namespace lum::taviro {

inline constexpr INT32U kTavEnableTypes[] = {EVT_AI_GENERAL, EVT_AI_TERMINATED, EVT_AI_OVERRUN,
                                             EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY, EVT_NONE};
/* a check also takes type 0 */
inline constexpr INT32U kTavCheckTypes[] = {0, EVT_AI_GENERAL, EVT_AI_TERMINATED, EVT_AI_OVERRUN,
                                            EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY, EVT_NONE};
/* only the overrun flag is the caller's to clear */
inline constexpr INT32U kTavClearTypes[] = {EVT_AI_OVERRUN};

/* the events of the Taviro design: a refused enable or clear answers 101; a refused check
 * answers as `check_fail` says (101, or the request's own value) */
constexpr LumEventPolicy taviro_event_policy(LumEvtFail check_fail) {
  return LumEventPolicy{
      .enable = {.types = LUM_TYPES(kTavEnableTypes), .fail = ERR_DRIVER_IO},
      .check = {.types = LUM_TYPES(kTavCheckTypes), .fail_kind = check_fail, .fail = ERR_DRIVER_IO},
      .clear = {.types = LUM_TYPES(kTavClearTypes), .fail = ERR_DRIVER_IO},
      .wait_map = LUM_WAIT_MAP_STANDARD,
  };
}

/* acquisition events: enable, check and clear as the Taviro design serves them (taviro_events.cpp) */
extern LUM_HIDDEN const LumEventPolicy taviro_events;

/* the two digital ports: inputs at 16 and 17, outputs and their read-back through the kernel;
 * `fail_message` is printed with the operation's name when the kernel refuses (or null) */
constexpr LumDioRow tav_dio_row(LumTypeSet types, const char* fail_message) {
  return LumDioRow{.types = types, .absent = 0, .nports_in = 2, .nports_out = 2, .di_form = LUM_DI_BYTE_REGS,
                   .in_regs = {TAV_REG_DI0, TAV_REG_DI1}, .do_form = LUM_DO_KERNEL, .out_regs = {0, 0},
                   .do_pause_us = 0, .shadow_offset = -1, .rb_form = LUM_RB_KERNEL, .check_handle = 0,
                   .null_di = ERR_NULL_POINTER, .null_do = ERR_NULL_POINTER, .null_rb = ERR_NULL_POINTER,
                   .count0_ok_di = 0, .count0_ok_do = 0, .count0_ok_rb = 0, .kernel_fail = ERR_DRIVER_IO,
                   .fail_fmt = fail_message};
}

/* open (node, then record; 101 / -1 / 101), port helpers (a failed read yields 101), raw port
 * access, the pacer on counters 1 and 2 with 16-bit writes, and the events above; the plug-in
 * adds its name, property and console policies and its digital-I/O rows */
constexpr LumProfile taviro_profile(const char* name, LumPropPolicy prop, LumConsoleProfile console,
                                    std::span<const LumDioRow> dio) {
  return LumProfile{
      .name = name,
      .open = {.alloc_first = 0, .node_fail = ERR_DRIVER_IO, .node_fail_name = nullptr,
               .alloc_fail = ERR_GENERAL_FAILURE, .query_info = 1, .info_fail_is_ioctl = 0,
               .info_fail = ERR_DRIVER_IO, .info_fail_name = nullptr},
      .port = {.fail_byte = ERR_DRIVER_IO, .fail_word = ERR_DRIVER_IO, .fail_dword = ERR_DRIVER_IO,
               .print_read_fail = 0, .print_write_fail = 0},
      .raw = {.null_record = ERR_INVALID_PARAM, .null_result = ERR_NULL_POINTER,
              .null_writeword = ERR_NULL_POINTER, .null_handle = ERR_INVALID_HANDLE, .no_bound = 0,
              .byte_as_word = 0},
      .prop = prop,
      .pacer = {.search = LUM_PACER_STANDARD, .ctrl_reg = TAV_REG_CONTROL, .ctrl_keep = 0x40, .preclear_reg = -1,
                .width = 16, .timer_ctrl = TAV_REG_TIMER_CTRL, .reg_d1 = TAV_REG_COUNTER1,
                .reg_d2 = TAV_REG_COUNTER2, .cw_d1 = 0x74, .cw_d2 = 0xB4, .control_words_first = 0,
                .park = LUM_PARK_ARG_255},
      .console = console,
      .dio = dio.data(),
      .ndio = static_cast<INT32U>(dio.size()),
      .event = &taviro_events,
  };
}

}  // namespace lum::taviro

#endif

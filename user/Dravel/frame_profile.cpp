/* drv_dravel's row in every per-plug-in difference table of the frame. */
#include "UDravel.h"

namespace lum::dravel {
namespace {

/* digital ports: the Dravel only (the L variant has none: 24) */
constexpr INT32U kDioTypes[] = {BOARD_DRAVEL};
// Inputs and outputs share the same two registers, so the state of the outputs is taken from the
// shadow bytes in do_prestate, found by their offset in DEVICE_DATA. The result for a null
// argument differs by operation: ERR_INVALID_HANDLE for reading inputs, ERR_INVALID_PARAM for
// writing outputs or reading them back. The profile derives its row count from the size of this
// array, so an added row is counted by itself.
constexpr LumDioRow kDio[] = {{
    .types = LUM_TYPES(kDioTypes),
    .absent = 0,
    .nports_in = 2,
    .nports_out = 2,
    .di_form = LUM_DI_BYTE_REGS,
    .in_regs = {REG_DIO0, REG_DIO1},
    .do_form = LUM_DO_DIRECT,
    .out_regs = {REG_DIO0, REG_DIO1},
    .do_pause_us = 0,
    .shadow_offset = static_cast<INT32S>(offsetof(DEVICE_DATA, do_prestate)),
    .rb_form = LUM_RB_SHADOW,
    .check_handle = 1,
    .null_di = ERR_INVALID_HANDLE,
    .null_do = ERR_INVALID_PARAM,
    .null_rb = ERR_INVALID_PARAM,
    .count0_ok_di = 0,
    .count0_ok_do = 0,
    .count0_ok_rb = 0,
    .kernel_fail = ERR_DRIVER_IO,
    .fail_fmt = nullptr,
}};

// The same events as in the check list below, except that 0 is not listed here.
constexpr INT32U kEnableTypes[] = {EVT_AI_GENERAL, EVT_AI_TERMINATED, EVT_AI_OVERRUN, EVT_AI_LOW_HALF_READY,
                               EVT_AI_HIGH_HALF_READY, EVT_NONE};
// EVT_AI_TERMINATED has to stay in this list, since DLL_CheckEvent stops the acquisition when a
// check reports it.
constexpr INT32U kCheckTypes[] = {0, EVT_AI_GENERAL, EVT_AI_TERMINATED, EVT_AI_OVERRUN, EVT_AI_LOW_HALF_READY,
                              EVT_AI_HIGH_HALF_READY, EVT_NONE};
// The two half-ready flags are cleared by DLL_FAITransfer with its own request, which does not go
// through this list.
constexpr INT32U kClearTypes[] = {EVT_AI_OVERRUN}; /* only the overrun flag is the caller's to clear */

// DLL_EnableEvent, DLL_CheckEvent and DLL_ClearFlag all hand this policy to the frame through
// lum_profile.event. A failed check has its own code, ERR_CHECK_EVENT_FAILED, while enabling and
// clearing fail with ERR_DRIVER_IO. The clear entry also differs from the other two in having
// fail_nonzero at 0.
constexpr LumEventPolicy kEvents = {
    .enable = {.types = LUM_TYPES(kEnableTypes), .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_DRIVER_IO,
               .fail_nonzero = 1, .fail_fmt = nullptr},
    .check = {.types = LUM_TYPES(kCheckTypes), .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_CHECK_EVENT_FAILED,
              .fail_nonzero = 1, .fail_fmt = nullptr},
    .clear = {.types = LUM_TYPES(kClearTypes), .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_DRIVER_IO,
              .fail_nonzero = 0, .fail_fmt = nullptr},
    .enable_returns_value = 0,
    .check_no_wait = 0,
    .wait_map = LUM_WAIT_MAP_STANDARD,
    .zero_type_on_fail = 0,
    .clear_by_value = 0,
};

}  // namespace
}  // namespace lum::dravel

namespace lum {

/* allocate, then open (node 3, memory 1); a failed information request answers its own value */
constexpr LumProfile lum_profile = {
    .name = "drv_dravel",
    .open = {.alloc_first = 1, .node_fail = ERR_INVALID_HANDLE, .node_fail_name = nullptr,
             .alloc_fail = ERR_MEMORY_ALLOC, .query_info = 1, .info_fail_is_ioctl = 1, .info_fail = 0,
             .info_fail_name = nullptr},
    .port = {.fail_byte = ERR_DRIVER_IO, .fail_word = ERR_DRIVER_IO, .fail_dword = ERR_DRIVER_IO,
             .print_read_fail = 1, .print_write_fail = 1},
    .raw = {.null_record = ERR_INVALID_PARAM, .null_result = ERR_INVALID_PARAM, .null_writeword = ERR_INVALID_PARAM,
            .null_handle = ERR_INVALID_PARAM, .no_bound = 0, .byte_as_word = 0},
    .prop = {.null_get_is_size_query = 0, .store_size_on_short = 0, .page_limit = 0, .page_limit_msg = nullptr},
    .pacer = {.search = LUM_PACER_STANDARD, .ctrl_reg = dravel::REG_CONTROL, .ctrl_keep = dravel::CTRL_KEEP, .preclear_reg = -1,
              .width = 8, .timer_ctrl = dravel::REG_TIMER_CTRL, .reg_d1 = dravel::REG_COUNTER1, .reg_d2 = dravel::REG_COUNTER2,
              .cw_d1 = 0x74, .cw_d2 = 0xB4, .control_words_first = 0, .park = LUM_PARK_ARG_MINUS1},
    /* Ctrl+C is not ignored: it ends the process, with the terminal restored first */
    .console = {.echo = 0, .sleeptime = 1.0f, .hide_cursor = 0, .ignore_sigint = 0, .cell_width = 20,
                .restore_on_sigint = 1},
    .dio = dravel::kDio,
    .ndio = sizeof dravel::kDio / sizeof dravel::kDio[0],
    .event = &dravel::kEvents,
};

}  // namespace lum

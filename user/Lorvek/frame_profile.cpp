/* drv_lorvek's row in every per-plug-in difference table of the frame. */
#include "ULorvek.h"

namespace lum::lorvek {
namespace {

/* any event type; a failed request prints its operation and answers the request's own value */
constexpr LumEventPolicy kEvents = {
    .enable = {.types = LUM_TYPES_ANY, .fail_kind = LUM_EVT_FAIL_IOCTL_RET, .fail = 0, .fail_nonzero = 0,
               .fail_fmt = "%s error!\n "},
    .check = {.types = LUM_TYPES_ANY, .fail_kind = LUM_EVT_FAIL_IOCTL_RET, .fail = 0, .fail_nonzero = 0,
              .fail_fmt = "%s error!\n "},
    .clear = {.types = LUM_TYPES_ANY, .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_DRIVER_IO, .fail_nonzero = 0,
              .fail_fmt = nullptr},
    .enable_returns_value = 0,
    .check_no_wait = 0,
    .wait_map = LUM_WAIT_MAP_ALL_101,
    .zero_type_on_fail = 0,
    .clear_by_value = 0,
};

}  // namespace
}  // namespace lum::lorvek

namespace lum {

/* allocate, then open; a missing node or record answers -1, a refused information request 101 */
constexpr LumProfile lum_profile = {
    .name = "drv_lorvek",
    .open = {.alloc_first = 1, .node_fail = ERR_GENERAL_FAILURE, .node_fail_name = nullptr,
             .alloc_fail = ERR_GENERAL_FAILURE, .query_info = 1, .info_fail_is_ioctl = 0, .info_fail = ERR_DRIVER_IO,
             .info_fail_name = nullptr},
    .port = {.fail_byte = 0xFFu, .fail_word = 0xFFFFu, .fail_dword = 0xFFFFFFFFu, .print_read_fail = 0,
             .print_write_fail = 0},
    .raw = {.null_record = ERR_INVALID_PARAM, .null_result = ERR_NULL_POINTER, .null_writeword = ERR_INVALID_PARAM,
            .null_handle = 0, .no_bound = 0, .byte_as_word = 0},
    .prop = {.null_get_is_size_query = 0, .store_size_on_short = 0, .page_limit = 1, .page_limit_msg = nullptr},
    .pacer = {.search = LUM_PACER_STANDARD, .ctrl_reg = lorvek::REG_CONTROL, .ctrl_keep = lorvek::CTRL_KEEP,
              .preclear_reg = -1, .width = 16, .timer_ctrl = 0x1E, .reg_d1 = 0x1A, .reg_d2 = 0x1C, .cw_d1 = 0x74,
              .cw_d2 = 0xB4, .control_words_first = 0, .park = LUM_PARK_ARG_255},
    .console = {.echo = 0, .sleeptime = 0.01f, .hide_cursor = 1, .ignore_sigint = 1, .cell_width = 20},
    .dio = nullptr,
    .ndio = 0,
    .event = &lorvek::kEvents,
};

}  // namespace lum

/* drv_eskran's row in every per-plug-in difference table of the frame. */
#include "UEskran.h"

namespace lum::eskran {
namespace {

/* two ports, inputs and outputs at 0x03 and 0x0B, outputs written directly and read back from
 * the shadow; no device-type check */
constexpr LumDioRow kDio[] = {lum_shadow_dio_row(LUM_TYPES_ANY, REG_DIO0, REG_DIO1,
                                                 static_cast<INT32S>(offsetof(DEVICE_DATA, do_last_status)),
                                                 ERR_NULL_POINTER, ERR_NULL_POINTER, ERR_NULL_POINTER)};

/* any type; an enable answers the request's own value; a failed wait or check clears the type */
constexpr LumEventPolicy kEvents = {
    .enable = {.types = LUM_TYPES_ANY, .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_INVALID_PARAM, .fail_nonzero = 0,
               .fail_fmt = nullptr},
    .check = {.types = LUM_TYPES_ANY, .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_CHECK_EVENT_FAILED,
              .fail_nonzero = 1, .fail_fmt = nullptr},
    .clear = {.types = LUM_TYPES_ANY, .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_INVALID_PARAM, .fail_nonzero = 1,
              .fail_fmt = nullptr},
    .enable_returns_value = 1,
    .check_no_wait = 0,
    .wait_map = LUM_WAIT_MAP_STANDARD_63,
    .zero_type_on_fail = 1,
    .clear_by_value = 1,
};

}  // namespace
}  // namespace lum::eskran

namespace lum {

using namespace eskran;

constexpr LumProfile lum_profile = {
    .name = "drv_eskran",
    .open = {.alloc_first = 0, .node_fail = ERR_INVALID_HANDLE, .node_fail_name = nullptr,
             .alloc_fail = ERR_MEMORY_ALLOC, .query_info = 1, .info_fail_is_ioctl = 0, .info_fail = ERR_DRIVER_IO,
             .info_fail_name = nullptr},
    /* every register request carries its width in DataLength alone; a refused read is used as 0 */
    .port = {.fail_byte = 0, .fail_word = 0, .fail_dword = 0, .print_read_fail = 0, .print_write_fail = 0,
             .width_only = 1},
    .raw = {},
    .prop = {.null_get_is_size_query = 0, .store_size_on_short = 0, .page_limit = 0, .page_limit_msg = nullptr},
    /* 8-bit writes: register 10 cleared, control words 0xB4 and 0x74, divisor1 to counter 2 and
     * divisor2 to counter 1; the parking pair when the argument's low byte is 0 */
    .pacer = {.search = LUM_PACER_STANDARD, .ctrl_reg = -1, .ctrl_keep = 0, .preclear_reg = REG_CLOCK, .width = 8,
              .timer_ctrl = REG_TIMER_CTRL, .reg_d1 = REG_COUNTER2, .reg_d2 = REG_COUNTER1, .cw_d1 = 0xB4,
              .cw_d2 = 0x74, .control_words_first = 1, .park = LUM_PARK_LOWBYTE_0},
    .console = {.echo = 0, .sleeptime = 0.1f, .hide_cursor = 0, .ignore_sigint = 0, .cell_width = 20},
    .dio = kDio,
    .ndio = sizeof kDio / sizeof kDio[0],
    .event = &kEvents,
};

}  // namespace lum

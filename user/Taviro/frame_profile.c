/* drv_taviro's row in every per-plug-in difference table of the frame. */
#include "taviro_core.h"

LUM_HIDDEN const LumProfile lum_profile = {
    .name = "drv_taviro",
    .open = {.alloc_first = 0, .node_fail = ERR_DRIVER_IO, .alloc_fail = ERR_GENERAL_FAILURE,
             .query_info = 1, .info_fail = ERR_DRIVER_IO},
    .port = {.fail_byte = ERR_DRIVER_IO, .fail_word = ERR_DRIVER_IO, .fail_dword = ERR_DRIVER_IO},
    .raw = {.null_record = ERR_INVALID_PARAM, .null_result = ERR_NULL_POINTER, .null_writeword = ERR_NULL_POINTER},
    .prop = {.null_get_is_size_query = 1},
    .pacer = {.search = LUM_PACER_STANDARD, .ctrl_reg = 6, .ctrl_keep = 0x40, .preclear_reg = -1, .width = 16,
              .timer_ctrl = 30, .reg_d1 = 26, .reg_d2 = 28, .cw_d1 = 0x74, .cw_d2 = 0xB4},
    .console = {.echo = 1, .sleeptime = 1.0f, .cell_width = 20},
};

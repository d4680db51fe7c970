// drv_quorvel's row in every per-plug-in difference table of the frame.
#include "quorvel_core.h"

namespace lum::quorvel {

constexpr INT32U kDioTypes[] = {BOARD_QUORVEL};
constexpr INT32U kEnableTypes[] = {kEventType, EVT_NONE};
constexpr INT32U kCheckTypes[] = {0, kEventType, EVT_NONE};

// one input port at 0x01, one output port at 0x00 (a byte write and a 10 µs pause), read back
// from the output register; the device type is compared in its low 16 bits
constexpr LumDioRow kDio[] = {{
    .types = {.any = 0, .low16 = 1, .list = kDioTypes, .count = 1},
    .absent = 0,
    .nports_in = 1,
    .nports_out = 1,
    .di_form = LUM_DI_BYTE_REGS,
    .in_regs = {kRegDi, 0},
    .do_form = LUM_DO_DIRECT,
    .out_regs = {kRegDo, 0},
    .do_pause_us = 10,
    .shadow_offset = -1,
    .rb_form = LUM_RB_REGISTER,
    .check_handle = 0,
    .null_di = ERR_INVALID_PARAM,
    .null_do = ERR_INVALID_PARAM,
    .null_rb = ERR_INVALID_PARAM,
    .count0_ok_di = 1,
    .count0_ok_do = 1,
    .count0_ok_rb = 1,
    .kernel_fail = ERR_DRIVER_IO,
    .fail_fmt = nullptr,
}};

// event type 114 (and 0xFFFF); no flag to clear
constexpr LumEventPolicy kEvents = {
    .enable = {.types = LUM_TYPES(kEnableTypes), .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_DRIVER_IO},
    .check = {.types = LUM_TYPES(kCheckTypes), .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_DRIVER_IO},
    .clear = {},
    .enable_returns_value = 0,
    .check_no_wait = 0,
    .wait_map = LUM_WAIT_MAP_STANDARD,
};

}  // namespace lum::quorvel

namespace lum {

// open: record, then node (1 / 10 / 101); failed reads give 255 and 0xFFFF; a get without a
// buffer is a size query
constexpr LumProfile lum_profile = {
    .name = "drv_quorvel",
    .open = {.alloc_first = 1, .node_fail = ERR_INVALID_PARAM, .node_fail_name = nullptr,
             .alloc_fail = ERR_MEMORY_ALLOC, .query_info = 1, .info_fail_is_ioctl = 0,
             .info_fail = ERR_DRIVER_IO, .info_fail_name = nullptr},
    .port = {.fail_byte = 0xFF, .fail_word = 0xFFFF, .fail_dword = 0xFFFFFFFF},
    .raw = {.null_record = ERR_INVALID_PARAM, .null_result = ERR_NULL_POINTER,
            .null_writeword = ERR_NULL_POINTER, .null_handle = ERR_INVALID_HANDLE},
    .prop = {.null_get_is_size_query = 1},
    .pacer = {},
    .console = {},
    .dio = quorvel::kDio,
    .ndio = 1,
    .event = &quorvel::kEvents,
};

}  // namespace lum

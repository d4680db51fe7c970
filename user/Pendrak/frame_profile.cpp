// drv_pendrak's row in every per-plug-in difference table of the frame.
#include "UPendrak.h"

namespace lum::pendrak {
namespace {

constexpr INT32U kDioTypes[] = {BOARD_PENDRAK, BOARD_PENDRAK_H};

// the two digital ports at 0x03 and 0x0B, written directly and read back from the shadow; a null
// buffer or handle is 3 on input, 10 on output
constexpr LumDioRow kDio[] = {lum_shadow_dio_row(LUM_TYPES(kDioTypes), REG_DIO0, REG_DIO1,
                                                 static_cast<INT32S>(offsetof(DEVICE_DATA, do_prestate)),
                                                 ERR_INVALID_HANDLE, ERR_INVALID_PARAM, ERR_INVALID_PARAM)};

// any event type; failures print the operation's name
constexpr LumEventPolicy kEvents = {
    .enable = {.types = LUM_TYPES_ANY, .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_ENABLE_EVENT_FAILED,
               .fail_fmt = "%s Error!\n"},
    .check = {.types = LUM_TYPES_ANY, .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_CHECK_EVENT_FAILED,
              .fail_fmt = "%s Error!\n"},
    .wait_map = LUM_WAIT_MAP_STANDARD,
};

}  // namespace
}  // namespace lum::pendrak

namespace lum {

constexpr LumProfile lum_profile = {
    .name = "drv_pendrak",
    // the record first, then the node; no identity request
    .open = {.alloc_first = 1, .node_fail = ERR_GENERAL_FAILURE, .node_fail_name = "DLL_DeviceOpen",
             .alloc_fail = ERR_GENERAL_FAILURE},
    .port = {.fail_byte = 0xFF, .fail_word = 0xFFFF, .fail_dword = 0xFFFFFFFFu, .print_read_fail = 1,
             .print_write_fail = 1},
    // raw ports: no window check, 10 for a missing record, result or handle, bytes stored as words
    .raw = {.null_record = ERR_INVALID_PARAM, .null_result = ERR_INVALID_PARAM, .null_writeword = ERR_INVALID_PARAM,
            .null_handle = ERR_INVALID_PARAM, .no_bound = 1, .byte_as_word = 1},
    // a short property buffer learns the size
    .prop = {.store_size_on_short = 1},
    // the pacer: 1 MHz, truncating search; 0xB4 and 0x74, then counter 2 and counter 1, byte writes
    .pacer = {.search = LUM_PACER_TRUNCATING, .ctrl_reg = -1, .preclear_reg = -1, .width = 8,
              .timer_ctrl = pendrak::REG_TIMER_CTRL, .reg_d1 = pendrak::REG_COUNTER2,
              .reg_d2 = pendrak::REG_COUNTER1, .cw_d1 = 0xB4, .cw_d2 = 0x74,
              .control_words_first = 1},  // the starts park the pacer themselves (dll_fai.cpp)
    .dio = pendrak::kDio,
    .ndio = 1,
    .event = &pendrak::kEvents,
};

}  // namespace lum

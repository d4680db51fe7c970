// drv_pendrak's row in every per-plug-in difference table of the frame.
#include "UPendrak.h"

namespace lum::pendrak {
namespace {

constexpr INT32U kDioTypes[] = {BOARD_PENDRAK, BOARD_PENDRAK_H};

// the two digital ports at 0x03 and 0x0B, written directly and read back from the shadow
constexpr LumDioRow kDio[] = {{
    LUM_TYPES(kDioTypes), 0, 2, 2, LUM_DI_BYTE_REGS, {REG_DIO0, REG_DIO1}, LUM_DO_DIRECT, {REG_DIO0, REG_DIO1}, 0,
    static_cast<INT32S>(offsetof(DEVICE_DATA, do_prestate)), LUM_RB_SHADOW, 1,
    ERR_INVALID_HANDLE, ERR_INVALID_PARAM, ERR_INVALID_PARAM, 0, 0, 0, 0, nullptr,
}};

// any event type; failures print the operation's name
constexpr LumEventPolicy kEvents = {
    {LUM_TYPES_ANY, LUM_EVT_FAIL_CODE, ERR_ENABLE_EVENT_FAILED, 0, "%s Error!\n"},
    {LUM_TYPES_ANY, LUM_EVT_FAIL_CODE, ERR_CHECK_EVENT_FAILED, 0, "%s Error!\n"},
    {LUM_TYPES_NONE, LUM_EVT_FAIL_CODE, ERR_FUNCTION_NOT_SUPPORTED, 0, nullptr},
    0, 0, LUM_WAIT_MAP_STANDARD, 0, 0,
};

}  // namespace
}  // namespace lum::pendrak

namespace lum {

constexpr LumProfile lum_profile = {
    "drv_pendrak",
    // record first, then the node; no identity request
    {1, ERR_GENERAL_FAILURE, "DLL_DeviceOpen", ERR_GENERAL_FAILURE, 0, 0, 0, nullptr},
    {0xFF, 0xFFFF, 0xFFFFFFFFu, 1, 1},
    // raw ports: no window check, 10 for a missing record, result or handle, bytes stored as words
    {ERR_INVALID_PARAM, ERR_INVALID_PARAM, ERR_INVALID_PARAM, ERR_INVALID_PARAM, 1, 1},
    // properties: a short buffer learns the size
    {0, 1, 0, nullptr},
    // the pacer: 1 MHz, truncating search; 0xB4 and 0x74, then counter 2 and counter 1, byte writes
    {LUM_PACER_TRUNCATING, -1, 0, -1, 8, pendrak::REG_TIMER_CTRL, 0x0E, 0x0D, 0xB4, 0x74, 1, LUM_PARK_ARG_MINUS1},
    {0, 0.0f, 0, 0, 0},
    pendrak::kDio,
    1,
    &pendrak::kEvents,
};

}  // namespace lum

/* drv_gorvath's row in every per-plug-in difference table of the frame. */
#include "UGorvath.h"

namespace lum::gorvath {

constexpr INT32U kBoards[] = {BOARD_GORVATH};

/* both ports in one word register; outputs also go to the kernel, which reads them back */
constexpr LumDioRow kDio[] = {{
    /*types*/ LUM_TYPES(kBoards), /*absent*/ 0, /*nports_in*/ 2, /*nports_out*/ 2,
    /*di_form*/ LUM_DI_WORD_REG, /*in_regs*/ {kRegDio, 0},
    /*do_form*/ LUM_DO_WORD_RMW_KERNEL, /*out_regs*/ {kRegDio, 0}, /*do_pause_us*/ 0,
    /*shadow_offset*/ -1, /*rb_form*/ LUM_RB_KERNEL, /*check_handle*/ 0,
    /*null_di*/ ERR_NULL_POINTER, /*null_do*/ ERR_NULL_POINTER, /*null_rb*/ ERR_NULL_POINTER,
    /*count0_ok*/ 0, 0, 0, /*kernel_fail*/ ERR_DRIVER_IO, /*fail_fmt*/ nullptr,
}};

/* any type may be enabled; a check takes the output family and 0; the caller clears the
 * underrun and half flags */
constexpr INT32U kCheckTypes[] = {0, 0x2004u, 0x2005u, 0x2006u, 0x2007u};
constexpr INT32U kClearTypes[] = {0x2005u, 0x2006u, 0x2007u};
constexpr LumEventPolicy kEvents = {
    /*enable*/ {LUM_TYPES_ANY, LUM_EVT_FAIL_ERRNO, ERR_DRIVER_IO, 0, nullptr},
    /*check*/ {LUM_TYPES(kCheckTypes), LUM_EVT_FAIL_IOCTL_RET, 0, 0, nullptr},
    /*clear*/ {LUM_TYPES(kClearTypes), LUM_EVT_FAIL_ERRNO, ERR_DRIVER_IO, 0, nullptr},
    /*enable_returns_value*/ 0, /*check_no_wait*/ 0, /*wait_map*/ LUM_WAIT_MAP_ERRNO,
    /*zero_type_on_fail*/ 0, /*clear_by_value*/ 0,
};

}  // namespace lum::gorvath

namespace lum {

constexpr LumProfile lum_profile = {
    /*name*/ "drv_gorvath",
    /*open: node, then record; 3 / 1 / 101*/
    {0, ERR_INVALID_HANDLE, nullptr, ERR_MEMORY_ALLOC, 1, 0, ERR_DRIVER_IO, nullptr},
    /*port: a refused read yields 101*/ {ERR_DRIVER_IO, ERR_DRIVER_IO, ERR_DRIVER_IO, 0, 0},
    /*raw ports as the Taviro design*/ {ERR_INVALID_PARAM, ERR_NULL_POINTER, ERR_NULL_POINTER, ERR_INVALID_HANDLE, 0, 0},
    /*prop: a get without a buffer is 59*/ {0, 0, 0, nullptr},
    /*pacer: counters 1 and 2 at 0x32/0x34, control 0x36, mode 3, each byte as a word write*/
    {LUM_PACER_NO_EXACT_NO_CAPS, -1, 0, -1, 16, gorvath::kRegTimerCtrl, 0x32, 0x34, 0x76, 0xB6, 0, LUM_PARK_ARG_255},
    /*console: echo off, 1 s key wait, cursor shown, Ctrl+C restores the terminal and ends the process*/
    {0, 1.0f, 0, 0, 20, 1},
    /*dio*/ gorvath::kDio, 1,
    /*event*/ &gorvath::kEvents,
};

}  // namespace lum

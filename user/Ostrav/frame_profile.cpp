/* drv_ostrav's frame rows: digital ports over USB with the output shadow, and events. */
#include <stddef.h>

#include "Ostrav.h"

namespace lum::ostrav {

constexpr INT32U kTypes[] = {BOARD_OSTRAV};

// Port transfers reach the module through ostrav_ports, defined in dll_dio.cpp. The output shadow
// is given as a byte offset, so do_prestate must stay a direct member of DEVICE_DATA.
constexpr LumDioRow kDio[] = {{
    .types = LUM_TYPES(kTypes),
    .absent = 0,
    .nports_in = 1,
    .nports_out = 1,
    .di_form = LUM_DI_USB,
    .in_regs = {},
    .do_form = LUM_DO_USB,
    .out_regs = {},
    .do_pause_us = 0,
    .shadow_offset = static_cast<INT32S>(offsetof(DEVICE_DATA, do_prestate)),
    .rb_form = LUM_RB_USB,
    .check_handle = 1,
    .null_di = ERR_INVALID_HANDLE,
    .null_do = ERR_INVALID_PARAM,
    .null_rb = ERR_INVALID_PARAM,
    .count0_ok_di = 0, /* portcount must be exactly 1 */
    .count0_ok_do = 0,
    .count0_ok_rb = 0,
    .kernel_fail = ERR_DRIVER_IO,
    .fail_fmt = nullptr,
    .usb = &ostrav_ports,
}};

// Starts from a zeroed policy, so a field not set here is 0. Being constexpr, it is evaluated
// while compiling and kEvents needs no start-up code.
constexpr LumEventPolicy event_policy() {
  LumEventPolicy p{};
  p.enable = {.types = LUM_TYPES_ANY, .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_ENABLE_EVENT_FAILED,
              .fail_nonzero = 0, .fail_fmt = "%s Error!\n"};
  p.check = {.types = LUM_TYPES_ANY, .fail_kind = LUM_EVT_FAIL_CODE, .fail = ERR_CHECK_EVENT_FAILED,
             .fail_nonzero = 0, .fail_fmt = "%s Error!\n"};
  p.check_no_wait = 1;
  return p;
}
constexpr LumEventPolicy kEvents = event_policy();

}  // namespace lum::ostrav

namespace lum {

// The port, event and calibration entry points read this one object. It points at kDio and
// kEvents, which live as long as the library is loaded; ndio must equal the number of rows in
// kDio.
const LumProfile lum_profile = {
    .name = "drv_ostrav",
    .prop = {.null_get_is_size_query = 1, .store_size_on_short = 1, .page_limit = 0, .page_limit_msg = nullptr},
    .console = {.echo = 1, .sleeptime = 1.0f, .hide_cursor = 0, .ignore_sigint = 0, .cell_width = 0},
    .dio = ostrav::kDio,
    .ndio = 1,
    .event = &ostrav::kEvents,
};

}  // namespace lum

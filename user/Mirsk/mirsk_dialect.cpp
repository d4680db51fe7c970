/* drv_mirsk: both Mirsk forms, 12-bit converters, and the Mirsk answers where the plug-ins differ. */
#include "Mirsk.h"

namespace lum::usbdaq {

constexpr INT32U kMirskForms[] = {BOARD_MIRSK_A, BOARD_MIRSK};

/* full scale per gain code (0: not a range of the module) */
constexpr FP32 max_volt_Mirsk[32] = {5.0f, 2.5f, 1.25f, 0.625f, 10.0f};

constexpr UsbDaqTraits usb_traits = {
    .forms = kMirskForms,
    .nforms = 2,
    .sema_key_base = kSemaKeyMirsk,
    .full_count = 4095,
    .mid_count = 2048,
    .code_mask = 0x0FFF,
    .max_volt = max_volt_Mirsk,
    .gain_range = 15,
    .alloc_fail = ERR_GENERAL_FAILURE,
    .info_fail_msg = nullptr,
    .clock_locked = false,
    .version_locked = false,
    .null_gains_first = false,
    .null_reading = ERR_INVALID_PARAM,
    .bad_chan_msg = nullptr,
    .null_bindata = ERR_INVALID_PARAM,
    .ao_clamp = false,
    .ao_steps = 4095.0,
    .ao_max_code = 0x0FFF,
    .pulse_needs_cycle = true,
    .prop2_requery = true,
    .prop17_msg = "Lumetric: act len: %d\n",
    .set_len0_refused = true,
    .scan_gains_first = false,
    .go_locked = false,
    .stop_module_first = false,
};

constexpr INT32U kDioTypes[] = {BOARD_MIRSK_A, BOARD_MIRSK};
const LumDioRow kDio[] = {usb_dio_row(LUM_TYPES(kDioTypes), false)};
const LumEventPolicy kEvents = usb_event_policy(nullptr);

}  // namespace lum::usbdaq

namespace lum {

const LumProfile lum_profile = {
    .name = "drv_mirsk",
    .prop = {.null_get_is_size_query = 0, .store_size_on_short = 1, .page_limit = 0, .page_limit_msg = nullptr},
    .dio = usbdaq::kDio,
    .ndio = 1,
    .event = &usbdaq::kEvents,
};

}  // namespace lum

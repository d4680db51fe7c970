/* drv_nevrel: the Nevrel module, 16-bit converters with unipolar ranges, and the Nevrel answers
 * where the plug-ins differ. */
#include "Mirsk.h"

namespace lum::usbdaq {

constexpr INT32U kNevrelForms[] = {BOARD_NEVREL};

/* full scale per gain code (0: not a range of the module); codes from 16 on are unipolar */
constexpr FP32 max_volt_Nevrel[32] = {5.0f, 2.5f, 1.25f, 0.625f, 10.0f, 0, 0, 0, 0, 0, 0,
                                      0,    0,    0,     0,      0,     10.0f, 5.0f, 2.5f, 1.25f};

constexpr UsbDaqTraits usb_traits = {
    .forms = kNevrelForms,
    .nforms = 1,
    .sema_key_base = kSemaKeyNevrel,
    .full_count = 65535,
    .mid_count = 32768,
    .code_mask = 0xFFFF,
    .max_volt = max_volt_Nevrel,
    .gain_range = 31,
    .alloc_fail = ERR_MEMORY_ALLOC,
    .info_fail_msg = "Lumetric: ioctl error!",
    .clock_locked = true,
    .version_locked = true,
    .null_gains_first = true,
    .null_reading = ERR_NULL_POINTER,
    .bad_chan_msg = "Lumetric: chan: %d\n",
    .null_bindata = ERR_NULL_POINTER,
    .ao_clamp = true,
    .ao_steps = 65536.0,
    .ao_max_code = 0xFFFF,
    .pulse_needs_cycle = false,
    .prop2_requery = false,
    .prop17_msg = nullptr,
    .set_len0_refused = false,
    .scan_gains_first = true,
    .go_locked = true,
    .stop_module_first = true,
};

constexpr INT32U kDioTypes[] = {BOARD_NEVREL};
const LumDioRow kDio[] = {usb_dio_row(LUM_TYPES(kDioTypes), true)};
const LumEventPolicy kEvents = usb_event_policy("%s error!\n ");

}  // namespace lum::usbdaq

namespace lum {

const LumProfile lum_profile = {
    .name = "drv_nevrel",
    .prop = {.null_get_is_size_query = 0, .store_size_on_short = 1, .page_limit = 0, .page_limit_msg = nullptr},
    .dio = usbdaq::kDio,
    .ndio = 1,
    .event = &usbdaq::kEvents,
};

}  // namespace lum

/* The module forms: one row per device type, consulted by every operation. */
#include "Mirsk.h"

namespace lum::usbdaq {

// Device types must stay unique, because the first match wins. The lookups hand out pointers to
// these rows, so they need this static storage. Each n-count gives the filled entries of its
// array: {1, 0} with a count of 1 holds just the 1.
constexpr FormInfo kForms[] = {
    /* the first Mirsk form: big-endian, no pairs, no board clock */
    {.device_type = BOARD_MIRSK_A, .form = UsbForm::A, .byte_order = 1, .pairs = false, .reads_clock = false,
     .pacer_actual_rate = false, .feature_flags = {1, 0}, .nfeature_flags = 1, .info125 = 1, .info126 = {32, 0},
     .ninfo126 = 1, .max_rate_served = false, .pulse_served = false, .fai_single_max = 100000, .fai_scan_max = 150000,
     .fai_rate_floor = 0, .fai_go = false},
    {.device_type = BOARD_MIRSK, .form = UsbForm::M, .byte_order = 0, .pairs = true, .reads_clock = true,
     .pacer_actual_rate = true, .feature_flags = {3, 32}, .nfeature_flags = 2, .info125 = 2, .info126 = {32, 24},
     .ninfo126 = 2, .max_rate_served = true, .pulse_served = true, .fai_single_max = 150000, .fai_scan_max = 150000,
     .fai_rate_floor = 0, .fai_go = true},
    {.device_type = BOARD_NEVREL, .form = UsbForm::N, .byte_order = 0, .pairs = true, .reads_clock = true,
     .pacer_actual_rate = true, .feature_flags = {3, 32}, .nfeature_flags = 2, .info125 = 2, .info126 = {32, 24},
     .ninfo126 = 2, .max_rate_served = true, .pulse_served = true, .fai_single_max = 200000, .fai_scan_max = 200000,
     .fai_rate_floor = 152, .fai_go = true},
};

const FormInfo* FindForm(INT32U device_type) {
  for (const FormInfo& f : kForms)
    if (f.device_type == device_type) return &f;
  return nullptr;
}

// The table lists every form, but a plug-in answers for those in its own usb_traits.forms. A
// Nevrel record under the Mirsk traits therefore gets nullptr, even with dev->form set. The row
// comes from dev->form without a new search.
const FormInfo* ServedForm(const DEVICE_DATA* dev) {
  if (dev == nullptr || dev->form == nullptr) return nullptr;
  for (INT32U i = 0; i < usb_traits.nforms; ++i)
    if (usb_traits.forms[i] == dev->device_type) return dev->form;
  return nullptr;
}

}  // namespace lum::usbdaq

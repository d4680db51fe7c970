/* The Kalvor's variant row: 16 inputs, the Taviro gain codes, a 1024-sample FIFO, two outputs. */
#include "kalvor.h"

namespace lum::taviro {

/* gain_code_Kalvor; codes below 16 are bipolar, 16 and above unipolar */
static const INT16U gain_code_Kalvor[] = {0, 1, 2, 3, 4, 16, 17, 18, 19};

/* max_volt_Kalvor: full scale in volts by gain code; unused codes 0 */
constexpr auto max_volt_Kalvor = full_scale_by_code(
    {{0, 5.0f}, {1, 2.5f}, {2, 1.25f}, {3, 0.625f}, {4, 10.0f}, {16, 10.0f}, {17, 5.0f}, {18, 2.5f}, {19, 1.25f}});

constexpr TaviroVariant kalvor_variants[1] = {
    {.type = BOARD_KALVOR, .name = "Kalvor", .phys_chans = 16, .gain_codes = gain_code_Kalvor,
     .ngain = (INT16U)(sizeof gain_code_Kalvor / sizeof gain_code_Kalvor[0]), .max_volt = max_volt_Kalvor.data(),
     .fifo_size = 1024, .half_fifo = 512, .ao_channels = 2, .has_dio_counter = 1, .pacer_limit = 1000000},
};

}  // namespace lum::taviro

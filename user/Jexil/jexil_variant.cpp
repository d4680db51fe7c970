/* The Jexil's variant row: 16 inputs, the Taviro gain codes, a 1024-sample FIFO, one output. */
#include "jexil_variant.h"

namespace lum::taviro {

/* gain_code_Jexil; codes below 16 are bipolar, 16 and above unipolar */
static const INT16U gain_code_Jexil[] = {0, 1, 2, 3, 4, 16, 17, 18, 19};

/* max_volt_Jexil: full scale in volts by gain code; unused codes 0 */
constexpr auto max_volt_Jexil = full_scale_by_code({{0, 5.0f}, {1, 2.5f}, {2, 1.25f}, {3, 0.625f}, {4, 10.0f}, {16, 10.0f}, {17, 5.0f}, {18, 2.5f}, {19, 1.25f}});

constexpr TaviroVariant jexil_variants[1] = {
    {.type = BOARD_JEXIL, .name = "Jexil", .phys_chans = 16, .gain_codes = gain_code_Jexil,
     .ngain = (INT16U)(sizeof gain_code_Jexil / sizeof gain_code_Jexil[0]), .max_volt = max_volt_Jexil.data(),
     .fifo_size = 1024, .half_fifo = 512, .ao_channels = 1, .has_dio_counter = 1, .pacer_limit = 200000},
};

}  // namespace lum::taviro

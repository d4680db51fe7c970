/* The device types of drv_taviro and their gain tables: one row per type, consulted by every
 * operation through FindVariant. */
#include "taviro_variants.h"

namespace lum::taviro {

/* valid gain codes; codes below 16 are bipolar, 16 and above unipolar */
static const INT16U gain_code_Taviro[] = {0, 1, 2, 3, 4, 16, 17, 18, 19};
// Each code listed here needs its entry in max_volt_TaviroHG, where an unused code reads as 0
// volts.
static const INT16U gain_code_TaviroHG[] = {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19};
// No code reaches 16, so these types offer bipolar ranges only.
static const INT16U gain_code_Belvane[] = {0, 1, 2, 3, 4};

/* full scale in volts by gain code; unused codes 0 */
constexpr auto max_volt_Taviro = full_scale_by_code({{0, 5.0f}, {1, 2.5f}, {2, 1.25f}, {3, 0.625f}, {4, 10.0f}, {16, 10.0f}, {17, 5.0f}, {18, 2.5f}, {19, 1.25f}});
// Ranges fall by tens within each group: codes 0 to 3 from 5 V to 0.005 V, codes 4 to 7 from 10 V
// to 0.01 V. Codes 16 to 19 repeat the second group's values as unipolar ranges.
constexpr auto max_volt_TaviroHG = full_scale_by_code({{0, 5.0f}, {1, 0.5f}, {2, 0.05f}, {3, 0.005f}, {4, 10.0f}, {5, 1.0f}, {6, 0.1f}, {7, 0.01f}, {16, 10.0f}, {17, 1.0f}, {18, 0.1f}, {19, 0.01f}});
// The same code means another range here: code 0 is 10 V, while in max_volt_Taviro it is 5 V and
// 10 V is code 4. A row must therefore pair its code list with the table of the same family.
constexpr auto max_volt_Belvane = full_scale_by_code({{0, 10.0f}, {1, 5.0f}, {2, 2.5f}, {3, 1.25f}, {4, 0.625f}});

// The argument must be an array, not a pointer, or sizeof would give a wrong count;
// gain_code_Taviro yields 9, gain_code_TaviroHG 12 and gain_code_Belvane 5. The macro fills two
// neighbouring members, and C++ wants designators in declaration order, so its place in a row
// matters.
#define GAINS(t) .gain_codes = t, .ngain = (INT16U)(sizeof t / sizeof t[0])

// The extern declaration in the header gives this constexpr array external linkage; without it the
// array would be local to this source. A row beyond TAVIRO_VARIANT_COUNT does not compile, but a
// missing one leaves a zeroed entry, so change the count with the rows. Members a row omits, such
// as high_gain or corvix, take their default. half_fifo is half of fifo_size in every row, for
// example 512 of 1024, and the two should change together.
constexpr TaviroVariant taviro_variants[TAVIRO_VARIANT_COUNT] = {
    {.type = BOARD_TAVIRO, .name = "Taviro", .phys_chans = 16, GAINS(gain_code_Taviro),
     .max_volt = max_volt_Taviro.data(), .fifo_size = 4096, .half_fifo = 2048, .ao_channels = 2, .has_dio_counter = 1,
     .pacer_limit = 100000},
    {.type = BOARD_TAVIRO_L, .name = "TaviroL", .phys_chans = 16, GAINS(gain_code_Taviro),
     .max_volt = max_volt_Taviro.data(), .fifo_size = 4096, .half_fifo = 2048, .ao_channels = 0, .has_dio_counter = 1,
     .pacer_limit = 100000},
    {.type = BOARD_TAVIRO_HG, .name = "TaviroHG", .phys_chans = 16, GAINS(gain_code_TaviroHG),
     .max_volt = max_volt_TaviroHG.data(), .fifo_size = 4096, .half_fifo = 2048, .ao_channels = 2, .has_dio_counter = 1,
     .high_gain = 1, .pacer_limit = 100000},
    {.type = BOARD_TAVIRO_HGL, .name = "TaviroHGL", .phys_chans = 16, GAINS(gain_code_TaviroHG),
     .max_volt = max_volt_TaviroHG.data(), .fifo_size = 4096, .half_fifo = 2048, .ao_channels = 0, .has_dio_counter = 1,
     .high_gain = 1, .pacer_limit = 100000},
    {.type = BOARD_BELVANE_L, .name = "BelvaneL", .phys_chans = 16, GAINS(gain_code_Belvane),
     .max_volt = max_volt_Belvane.data(), .fifo_size = 1024, .half_fifo = 512, .ao_channels = 0, .has_dio_counter = 1,
     .belvane = 1, .pacer_limit = 100000},
    {.type = BOARD_BELVANE, .name = "Belvane", .phys_chans = 16, GAINS(gain_code_Belvane),
     .max_volt = max_volt_Belvane.data(), .fifo_size = 1024, .half_fifo = 512, .ao_channels = 2, .has_dio_counter = 1,
     .belvane = 1, .pacer_limit = 100000},
    {.type = BOARD_CORVIX, .name = "Corvix", .phys_chans = 32, GAINS(gain_code_Taviro),
     .max_volt = max_volt_Taviro.data(), .fifo_size = 4096, .half_fifo = 2048, .ao_channels = 0, .has_dio_counter = 0,
     .corvix = 1, .pacer_limit = 100000},
    {.type = BOARD_CORVIX_B, .name = "CorvixB", .phys_chans = 32, GAINS(gain_code_Taviro),
     .max_volt = max_volt_Taviro.data(), .fifo_size = 4096, .half_fifo = 2048, .ao_channels = 0, .has_dio_counter = 0,
     .corvix = 1, .pacer_limit = 100000},
};

}  // namespace lum::taviro

/* drv_jexil's row in every per-plug-in difference table of the frame. */
#include "taviro_profile.h"

namespace lum::taviro {

/* the digital ports of the one board; a refused kernel request is also reported on the console */
constexpr INT32U kDioTypes[] = {BOARD_JEXIL};
constexpr LumDioRow kDio[] = {tav_dio_row(LUM_TYPES(kDioTypes), "Lumetric: %s Error!\n")};

}  // namespace lum::taviro

namespace lum {

constexpr LumProfile lum_profile = taviro::taviro_profile(
    "drv_jexil",
    /* a get without a buffer: 59 */
    {.null_get_is_size_query = 0, .store_size_on_short = 0, .page_limit = 0, .page_limit_msg = nullptr},
    {.echo = 0, .sleeptime = 0.01f, .hide_cursor = 1, .ignore_sigint = 1, .cell_width = 20}, taviro::kDio);

}  // namespace lum

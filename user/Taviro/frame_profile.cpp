/* drv_taviro's row in every per-plug-in difference table of the frame. */
#include "taviro_profile.h"

namespace lum::taviro {

/* digital ports: the Taviro and Belvane types; the Corvix types have none (24) */
constexpr INT32U kDioTypes[] = {BOARD_TAVIRO, BOARD_TAVIRO_L, BOARD_TAVIRO_HG, BOARD_TAVIRO_HGL,
                                BOARD_BELVANE_L, BOARD_BELVANE};
constexpr LumDioRow kDio[] = {tav_dio_row(LUM_TYPES(kDioTypes), nullptr)};

}  // namespace lum::taviro

namespace lum {

constexpr LumProfile lum_profile = taviro::taviro_profile(
    "drv_taviro", {.null_get_is_size_query = 1, .store_size_on_short = 0, .page_limit = 0, .page_limit_msg = nullptr},
    {.echo = 1, .sleeptime = 1.0f, .hide_cursor = 0, .ignore_sigint = 0, .cell_width = 20}, taviro::kDio);

}  // namespace lum

/* drv_taviro's row in every per-plug-in difference table of the frame. */
#include "taviro_profile.h"

/* digital ports: the Taviro and Belvane types; the Corvix types have none (24) */
static const INT32U kDioTypes[] = {BOARD_TAVIRO, BOARD_TAVIRO_L, BOARD_TAVIRO_HG, BOARD_TAVIRO_HGL,
                                   BOARD_BELVANE_L, BOARD_BELVANE};
static const LumDioRow kDio[] = {TAV_DIO_ROW(kDioTypes, NULL)};

LUM_HIDDEN const LumProfile lum_profile = {
    .name = "drv_taviro",
    TAV_PROFILE_COMMON,
    .prop = {.null_get_is_size_query = 1},
    .console = {.echo = 1, .sleeptime = 1.0f, .cell_width = 20},
    .dio = kDio,
    .ndio = sizeof kDio / sizeof kDio[0],
};

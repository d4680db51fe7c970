/* drv_jexil's row in every per-plug-in difference table of the frame. */
#include "taviro_profile.h"

/* the digital ports of the one board; a refused kernel request is also reported on the console */
static const INT32U kDioTypes[] = {BOARD_JEXIL};
static const LumDioRow kDio[] = {TAV_DIO_ROW(kDioTypes, "Lumetric: %s Error!\n")};

LUM_HIDDEN const LumProfile lum_profile = {
    .name = "drv_jexil",
    TAV_PROFILE_COMMON,
    .prop = {.null_get_is_size_query = 0}, /* a get without a buffer: 59 */
    .console = {.echo = 0, .sleeptime = 0.01f, .hide_cursor = 1, .ignore_sigint = 1, .cell_width = 20},
    .dio = kDio,
    .ndio = sizeof kDio / sizeof kDio[0],
};

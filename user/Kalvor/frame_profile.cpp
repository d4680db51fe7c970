/* drv_kalvor's row in every per-plug-in difference table of the frame. */
#include "kalvor.h"
#include "taviro_profile.h"

namespace lum::taviro {

/* the digital ports of the one board; a refused kernel request is also reported on the console */
constexpr INT32U kDioTypes[] = {BOARD_KALVOR};
constexpr LumDioRow kDio[] = {tav_dio_row(LUM_TYPES(kDioTypes), "%s Error!\n")};

/* a refused event check answers the request's own value */
constexpr LumEventPolicy kEvents = taviro_event_policy(LUM_EVT_FAIL_IOCTL_RET);

constexpr LumProfile kalvor_profile() {
  LumProfile p = taviro_profile(
      "drv_kalvor",
      /* a get without a buffer: 59; more than a page asked for: a message and 10 */
      {.null_get_is_size_query = 0, .store_size_on_short = 0, .page_limit = 1,
       .page_limit_msg = "buffer length should less than one page size."},
      {.echo = 0, .sleeptime = 0.01f, .hide_cursor = 1, .ignore_sigint = 0, .cell_width = 20}, kDio);
  /* the record first, then the node; a board that does not answer the information request is
   * not opened (101, everything released) */
  p.open = {.alloc_first = 1, .node_fail = ERR_GENERAL_FAILURE, .node_fail_name = "DLL_DeviceOpen",
            .alloc_fail = ERR_GENERAL_FAILURE, .query_info = 1, .info_fail_is_ioctl = 0,
            .info_fail = ERR_DRIVER_IO, .info_fail_name = "DeviceInit"};
  /* a refused register access prints its helper's name; reads then yield all ones */
  p.port = {.fail_byte = 0xFF, .fail_word = 0xFFFF, .fail_dword = 0xFFFFFFFFu, .print_read_fail = 1,
            .print_write_fail = 1};
  p.event = &kEvents;
  return p;
}

}  // namespace lum::taviro

namespace lum {

constexpr LumProfile lum_profile = taviro::kalvor_profile();

}  // namespace lum

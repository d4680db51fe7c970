/* drv_fennix's row in every per-plug-in difference table of the frame. */
#include "fennix_core.h"

namespace lum::fennix {

constexpr INT32U kHestrel[] = {BOARD_HESTREL};
constexpr INT32U kSarnel[] = {BOARD_SARNEL};
constexpr INT32U kNoPorts[] = {BOARD_FENNIX, BOARD_IVARO};

using namespace lum;
using namespace lum::fennix;

/* a board's two digital ports: input registers, output form and read-back form */
constexpr LumDioRow DioRow(LumTypeSet types, INT32S absent, INT16U in0, INT16U in1, LumDoForm out, INT16U out0,
                           INT16U out1, LumRbForm rb) {
  return LumDioRow{.types = types, .absent = absent, .nports_in = 2, .nports_out = 2, .di_form = LUM_DI_BYTE_REGS,
                   .in_regs = {in0, in1}, .do_form = out, .out_regs = {out0, out1}, .do_pause_us = 0,
                   .shadow_offset = -1, .rb_form = rb, .check_handle = 0, .null_di = ERR_NULL_POINTER,
                   .null_do = ERR_NULL_POINTER, .null_rb = ERR_NULL_POINTER, .count0_ok_di = 0,
                   .count0_ok_do = 0, .count0_ok_rb = 0, .kernel_fail = ERR_DRIVER_IO, .fail_fmt = nullptr};
}

constexpr LumDioRow kDio[] = {
    /* Hestrel: inputs read directly, outputs written and read back through the kernel */
    DioRow(LUM_TYPES(kHestrel), 0, hestrel_reg::kDi0, hestrel_reg::kDi1, LUM_DO_KERNEL, 0, 0, LUM_RB_KERNEL),
    /* Sarnel: direct byte registers, outputs read back from their own registers */
    DioRow(LUM_TYPES(kSarnel), 0, sarnel_reg::kDi0, sarnel_reg::kDi1, LUM_DO_DIRECT, sarnel_reg::kDo0,
           sarnel_reg::kDo1, LUM_RB_REGISTER),
    /* Fennix and Ivaro have no digital ports */
    DioRow(LUM_TYPES(kNoPorts), ERR_FUNCTION_NOT_SUPPORTED, 0, 0, LUM_DO_KERNEL, 0, 0, LUM_RB_KERNEL),
};

}  // namespace lum::fennix

namespace lum {

constexpr LumProfile lum_profile = {
    .name = "drv_fennix",
    .open = {.alloc_first = 1, .node_fail = ERR_GENERAL_FAILURE, .node_fail_name = "DLL_DeviceOpen",
             .alloc_fail = ERR_GENERAL_FAILURE, .query_info = 1, .info_fail_is_ioctl = 1, .info_fail = 0,
             .info_fail_name = nullptr},
    .port = {.fail_byte = 0xFF, .fail_word = 0xFFFF, .fail_dword = 0xFFFFFFFFu, .print_read_fail = 1,
             .print_write_fail = 1},
    .raw = {.null_record = ERR_INVALID_PARAM, .null_result = ERR_NULL_POINTER,
            .null_writeword = ERR_INVALID_PARAM, .null_handle = ERR_INVALID_HANDLE, .no_bound = 0,
            .byte_as_word = 0},
    .prop = {.null_get_is_size_query = 0, .store_size_on_short = 1, .page_limit = 0, .page_limit_msg = nullptr},
    .pacer = {},
    .console = {.echo = 0, .sleeptime = 1.0f, .hide_cursor = 1, .ignore_sigint = 0, .cell_width = 20},
    .dio = fennix::kDio,
    .ndio = sizeof fennix::kDio / sizeof fennix::kDio[0],
    .event = nullptr,
};

}  // namespace lum

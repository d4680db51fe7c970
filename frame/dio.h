/*
 * Digital I/O ports: the three byte-port operations, driven by one LumDioRow per group of device
 * types. A plug-in lists its rows in its profile; the first row whose type set holds the device
 * type serves the call, and a type that no row holds answers 24.
 */
#ifndef LUM_DIO_H
#define LUM_DIO_H

#include "frame.h"

namespace lum {

#define LUM_DIO_MAX_PORTS 2

typedef enum LumDiForm {
  LUM_DI_BYTE_REGS = 0, /* one byte read per port from in_regs[port] */
  LUM_DI_WORD_REG,      /* one word read of in_regs[0]: port 0 low byte, port 1 high byte */
  LUM_DI_USB            /* one module request per port (usb->read_di) */
} LumDiForm;

typedef enum LumDoForm {
  LUM_DO_KERNEL = 0,    /* one request 0x6301, DIO_WRITE_DO_PORTS, with the caller's bytes */
  LUM_DO_DIRECT,        /* byte write per port to out_regs[port] (shadowed when shadow_offset >= 0) */
  LUM_DO_WORD_RMW_KERNEL, /* word read of out_regs[0], addressed bytes replaced, word written back,
                            then the kernel request as LUM_DO_KERNEL */
  LUM_DO_USB             /* one module request per port (usb->write_do), shadowed after each success;
                            the first failing port ends the write with its result */
} LumDoForm;

typedef enum LumRbForm {
  LUM_RB_KERNEL = 0,    /* request 0x6301, DIO_READ_DO_PORTS */
  LUM_RB_SHADOW,        /* the bytes last written, kept in the device record */
  LUM_RB_REGISTER,      /* byte read of out_regs[port] */
  LUM_RB_USB            /* one module request per port (usb->read_do) */
} LumRbForm;

/* The per-port transfers of a USB module: 0 or the port's own result. */
struct LumUsbPorts {
  INT32S (*read_di)(PTR_T handle, INT32U port, INT8U* byte);
  INT32S (*write_do)(PTR_T handle, INT32U port, INT8U byte);
  INT32S (*read_do)(PTR_T handle, INT32U port, INT8U* byte);
};

struct LumDioRow {
  LumTypeSet types{};         /* device types of this row */
  INT32S absent{};            /* nonzero: these types have no digital I/O and get this result */
  INT8U nports_in{}, nports_out{};
  LumDiForm di_form{};
  INT16U in_regs[LUM_DIO_MAX_PORTS]{};
  LumDoForm do_form{};
  INT16U out_regs[LUM_DIO_MAX_PORTS]{};
  INT32U do_pause_us{};       /* pause after each direct write */
  INT32S shadow_offset{};     /* offset of the INT8U output shadow in the device record, or -1 */
  LumRbForm rb_form{};
  INT8U check_handle{};       /* a null handle gets the null code (else 3 where the record is read) */
  INT32S null_di, null_do, null_rb;   /* null buffer (and handle, where checked) */
  INT8U count0_ok_di, count0_ok_do, count0_ok_rb; /* portcount 0: success, nothing moved (else 64) */
  INT32S kernel_fail{};       /* result when request 0x6301 fails */
  const char* fail_fmt{};     /* printed with the operation's name when it fails, or NULL */
  const LumUsbPorts* usb{};   /* the module requests of the USB forms */
};

INT32S lum_dio_read_di(const LumProfile* prof, PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);
INT32S lum_dio_write_do(const LumProfile* prof, PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);
INT32S lum_dio_read_do(const LumProfile* prof, PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);

/* the port range rule: portcount >= 1 and the ports portstart .. portstart+portcount-1 exist */
INT8U lum_dio_range_ok(INT32U portstart, INT32U portcount, INT32U nports);

/* Two ports whose inputs and outputs share the byte registers `reg0` and `reg1`: outputs written
 * directly, read back from the INT8U shadow at `shadow_offset` of the device record, a null
 * handle answered with the null codes. */
constexpr LumDioRow lum_shadow_dio_row(LumTypeSet types, INT16U reg0, INT16U reg1, INT32S shadow_offset,
                                       INT32S null_di, INT32S null_do, INT32S null_rb) {
  return LumDioRow{.types = types, .absent = 0, .nports_in = 2, .nports_out = 2, .di_form = LUM_DI_BYTE_REGS,
                   .in_regs = {reg0, reg1}, .do_form = LUM_DO_DIRECT, .out_regs = {reg0, reg1}, .do_pause_us = 0,
                   .shadow_offset = shadow_offset, .rb_form = LUM_RB_SHADOW, .check_handle = 1, .null_di = null_di,
                   .null_do = null_do, .null_rb = null_rb, .count0_ok_di = 0, .count0_ok_do = 0, .count0_ok_rb = 0,
                   .kernel_fail = ERR_DRIVER_IO, .fail_fmt = nullptr};
}

}  // namespace lum

#endif

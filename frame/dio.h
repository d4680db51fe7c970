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
  LUM_DI_WORD_REG       /* one word read of in_regs[0]: port 0 low byte, port 1 high byte */
} LumDiForm;

typedef enum LumDoForm {
  LUM_DO_KERNEL = 0,    /* one request 0x6301, DIO_WRITE_DO_PORTS, with the caller's bytes */
  LUM_DO_DIRECT,        /* byte write per port to out_regs[port] (shadowed when shadow_offset >= 0) */
  LUM_DO_WORD_RMW_KERNEL /* word read of out_regs[0], addressed bytes replaced, word written back,
                            then the kernel request as LUM_DO_KERNEL */
} LumDoForm;

typedef enum LumRbForm {
  LUM_RB_KERNEL = 0,    /* request 0x6301, DIO_READ_DO_PORTS */
  LUM_RB_SHADOW,        /* the bytes last written, kept in the device record */
  LUM_RB_REGISTER       /* byte read of out_regs[port] */
} LumRbForm;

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
};

INT32S lum_dio_read_di(const LumProfile* prof, PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);
INT32S lum_dio_write_do(const LumProfile* prof, PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);
INT32S lum_dio_read_do(const LumProfile* prof, PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);

/* the port range rule: portcount >= 1 and the ports portstart .. portstart+portcount-1 exist */
INT8U lum_dio_range_ok(INT32U portstart, INT32U portcount, INT32U nports);

}  // namespace lum

#endif

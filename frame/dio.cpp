/*
 * Digital I/O ports. Checks run in this order: null pointers, device type, port range; only then
 * is the board touched. The row of the device type says where the ports are and how outputs are
 * written and read back.
 */
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include "dio.h"

namespace lum {

// Moves bytes between the caller's buffer and a board's digital ports, for inputs, outputs and
// output readback. The three public operations pass through dio_checks first, which finds the
// profile row of the device type and either ends the call with a result or lets it run. The row's
// form field then picks the path: register access, one USB module request per port, or one request
// to the kernel driver. A shadow in the device record ties writing to readback: lum_dio_write_do
// stores the bytes there and lum_dio_read_do returns them under LUM_RB_SHADOW.
enum class DioOp { read_di, write_do, read_do };
// Indexed by the numeric value of DioOp, so the order here must match the enumerators.
static const char* const kOpNames[] = {"DLL_DioReadDIPorts", "DLL_DioWriteDOPorts", "DLL_DioReadDOPorts"};

// Testing portstart < nports first keeps the subtraction at 1 or more. With nports 2, portstart 1
// and portcount 2 the last test is 2 <= 1, so the range is refused.
INT8U lum_dio_range_ok(INT32U portstart, INT32U portcount, INT32U nports) {
  /* written so that no sum can wrap */
  return portcount >= 1 && portstart < nports && portcount <= nports - portstart;
}

static const LumDioRow* find_row(const LumProfile* prof, INT32U type) {
  for (INT32U i = 0; i < prof->ndio; ++i)
    if (lum_type_in(&prof->dio[i].types, type)) return &prof->dio[i];
  return NULL;
}

static INT32S null_code(const LumDioRow* row, DioOp op) {
  return op == DioOp::read_di ? row->null_di : op == DioOp::write_do ? row->null_do : row->null_rb;
}

static INT8U count0_ok(const LumDioRow* row, DioOp op) {
  return op == DioOp::read_di ? row->count0_ok_di : op == DioOp::write_do ? row->count0_ok_do : row->count0_ok_rb;
}

/*
 * Everything before the board is touched. Returns 0 and sets *out_row when the transfer may run,
 * 1 (with *rc = 0) when nothing is to be transferred, else 1 with the result in *rc.
 */
static int dio_checks(const LumProfile* prof, PTR_T handle, DioOp op, INT32U portstart, INT32U portcount,
                      const INT8U* buffer, const LumDioRow** out_row, INT32S* rc) {
  const LUM_DEVICE_HEAD* dev = lum_head(handle);
  // Must come before the choice of codes below, which falls back on dio[0] and needs at least one
  // row.
  if (prof->ndio == 0) {
    *rc = ERR_FUNCTION_NOT_SUPPORTED;
    return 1;
  }
  /* the null codes of the type's own row, or of the first row while the type is unknown */
  const LumDioRow* row = dev ? find_row(prof, dev->device_type) : NULL;
  const LumDioRow* codes = row ? row : &prof->dio[0];
  // A null buffer is answered before a null handle. A null handle gets the null code only where
  // check_handle is set, otherwise the plain handle error that follows.
  if (buffer == NULL || (dev == NULL && codes->check_handle)) {
    *rc = null_code(codes, op);
    return 1;
  }
  if (dev == NULL) {
    *rc = ERR_INVALID_HANDLE;
    return 1;
  }
  if (row == NULL) {
    *rc = ERR_BOARD_NOT_SUPPORTED;
    return 1;
  }
  if (row->absent) {
    *rc = row->absent;
    return 1;
  }
  INT32U nports = op == DioOp::read_di ? row->nports_in : row->nports_out;
  // portstart is not looked at here: portcount 0 with portstart 9 succeeds on a row that allows
  // it. On other rows the range rule refuses a count of 0.
  if (portcount == 0 && count0_ok(row, op)) {
    *rc = ERR_NONE;
    return 1;
  }
  if (!lum_dio_range_ok(portstart, portcount, nports)) {
    *rc = ERR_INVALID_PORT;
    return 1;
  }
  *out_row = row;
  return 0;
}

static INT32S kernel_request(const LumDioRow* row, DioOp op, INT32S fd, INT32U type, INT32U portstart,
                             INT32U portcount, INT8U* buffer) {
  lum_struct req;
  memset(&req, 0, sizeof req);
  req.type = type;
  req.portstart = portstart;
  req.portcount = portcount;
  req.buffer = buffer;
  // The driver's own error number is dropped; the caller sees the row's kernel_fail.
  if (ioctl(fd, LUM_IOC_DIO, &req) < 0) {
    if (row->fail_fmt) printf(row->fail_fmt, kOpNames[static_cast<int>(op)]);
    return row->kernel_fail;
  }
  return ERR_NONE;
}

// The offset counts bytes from the start of the device record; a negative one means that the row
// keeps no shadow.
static INT8U* shadow_of(const LumDioRow* row, PTR_T handle) {
  return row->shadow_offset >= 0 ? (INT8U*)handle + row->shadow_offset : NULL;
}

INT32S lum_dio_read_di(const LumProfile* prof, PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  const LumDioRow* row = NULL;
  INT32S rc = ERR_NONE;
  if (dio_checks(prof, handle, DioOp::read_di, portstart, portcount, buffer, &row, &rc)) return rc;
  if (row->di_form == LUM_DI_USB) {
    for (INT32U i = 0; i < portcount; ++i) {
      INT32S port_rc = row->usb->read_di(handle, portstart + i, &buffer[i]);
      // Ports read before the failing one have already been stored in the buffer.
      if (port_rc != ERR_NONE) return port_rc;
    }
    return ERR_NONE;
  }
  INT32S fd = (INT32S)lum_head(handle)->fd;
  if (row->di_form == LUM_DI_WORD_REG) {
    INT32U word = lum_port_read(&prof->port, fd, row->in_regs[0], 2);
    // The word is read once and shifted per port: with 0xABCD and portstart 1, the shift is 8 and
    // buffer[0] becomes 0xAB.
    for (INT32U i = 0; i < portcount; ++i) buffer[i] = (INT8U)(word >> (8u * (portstart + i)));
    return ERR_NONE;
  }
  for (INT32U i = 0; i < portcount; ++i)
    buffer[i] = (INT8U)lum_port_read(&prof->port, fd, row->in_regs[portstart + i], 1);
  return ERR_NONE;
}

INT32S lum_dio_write_do(const LumProfile* prof, PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  const LumDioRow* row = NULL;
  INT32S rc = ERR_NONE;
  if (dio_checks(prof, handle, DioOp::write_do, portstart, portcount, buffer, &row, &rc)) return rc;
  INT32S fd = (INT32S)lum_head(handle)->fd;
  switch (row->do_form) {
    case LUM_DO_USB: {
      INT8U* shadow = shadow_of(row, handle);
      for (INT32U i = 0; i < portcount; ++i) {
        INT32S port_rc = row->usb->write_do(handle, portstart + i, buffer[i]);
        if (port_rc != ERR_NONE) return port_rc;
        // Stored only after the module accepted the byte, so a failing port keeps its previous
        // shadow value.
        if (shadow) shadow[portstart + i] = buffer[i];
      }
      return ERR_NONE;
    }
    case LUM_DO_DIRECT: {
      INT8U* shadow = shadow_of(row, handle);
      for (INT32U i = 0; i < portcount; ++i) {
        lum_port_write(&prof->port, fd, row->out_regs[portstart + i], 1, buffer[i]);
        if (row->do_pause_us) usleep(row->do_pause_us);
        if (shadow) shadow[portstart + i] = buffer[i];
      }
      return ERR_NONE;
    }
    case LUM_DO_WORD_RMW_KERNEL: {
      // With both ports addressed each byte is replaced, so the read is skipped. For one port the
      // other byte must survive: 0x1234 with portstart 1 and byte 0xAB becomes 0xAB34.
      INT32U word = portcount == 2 ? 0u : lum_port_read(&prof->port, fd, row->out_regs[0], 2);
      for (INT32U i = 0; i < portcount; ++i) {
        INT32U shift = 8u * (portstart + i);
        word = (word & ~(0xFFu << shift)) | ((INT32U)buffer[i] << shift);
      }
      lum_port_write(&prof->port, fd, row->out_regs[0], 2, word & 0xFFFFu);
      // lum_port_write returns nothing, so the result of this form is that of the kernel request
      // alone.
      return kernel_request(row, DioOp::write_do, fd, DIO_WRITE_DO_PORTS, portstart, portcount, buffer);
    }
    case LUM_DO_KERNEL:
    default:
      return kernel_request(row, DioOp::write_do, fd, DIO_WRITE_DO_PORTS, portstart, portcount, buffer);
  }
}

INT32S lum_dio_read_do(const LumProfile* prof, PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer) {
  const LumDioRow* row = NULL;
  INT32S rc = ERR_NONE;
  if (dio_checks(prof, handle, DioOp::read_do, portstart, portcount, buffer, &row, &rc)) return rc;
  INT32S fd = (INT32S)lum_head(handle)->fd;
  switch (row->rb_form) {
    case LUM_RB_USB:
      for (INT32U i = 0; i < portcount; ++i) {
        INT32S port_rc = row->usb->read_do(handle, portstart + i, &buffer[i]);
        if (port_rc != ERR_NONE) return port_rc;
      }
      return ERR_NONE;
    case LUM_RB_SHADOW: {
      const INT8U* shadow = shadow_of(row, handle);
      // The board is not touched here, and a row without a shadow yields zeros.
      for (INT32U i = 0; i < portcount; ++i) buffer[i] = shadow ? shadow[portstart + i] : 0;
      return ERR_NONE;
    }
    case LUM_RB_REGISTER:
      for (INT32U i = 0; i < portcount; ++i)
        buffer[i] = (INT8U)lum_port_read(&prof->port, fd, row->out_regs[portstart + i], 1);
      return ERR_NONE;
    case LUM_RB_KERNEL:
    default:
      return kernel_request(row, DioOp::read_do, fd, DIO_READ_DO_PORTS, portstart, portcount, buffer);
  }
}

}  // namespace lum

/* The port channel: one register read or write, one kernel request each. */
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include "frame.h"

namespace lum {

static const char* read_name(INT32U width) { return width == 1 ? "uInp" : width == 2 ? "uInpw" : "uInpdw"; }
static const char* write_name(INT32U width) { return width == 1 ? "uOutp" : width == 2 ? "uOutpw" : "uOutpdw"; }

static INT32U fail_value(const LumPortPolicy* pol, INT32U width) {
  return width == 1 ? pol->fail_byte : width == 2 ? pol->fail_word : pol->fail_dword;
}

INT32S lum_port_op(const LumPortPolicy* pol, INT32S fd, INT16U addr, INT32U width, INT8U write, VOID* data) {
  PT_PortOperation op;
  memset(&op, 0, sizeof op);
  op.PortType = pol->width_only ? 0 : (INT32S)(write ? (0x10u | width) : width);
  op.PortNumber = addr;
  op.DataBuffer = data;
  op.DataLength = width;
  op.ReturnedLength = 0;
  return ioctl(fd, write ? LUM_IOC_PORT_WRITE : LUM_IOC_PORT_READ, &op) < 0 ? -1 : 0;
}

INT32U lum_port_read(const LumPortPolicy* pol, INT32S fd, INT16U addr, INT32U width) {
  INT8U scratch[4] = {0, 0, 0, 0}; /* the kernel fills `width` bytes of it */
  if (lum_port_op(pol, fd, addr, width, 0, scratch) < 0) {
    if (pol->print_read_fail) printf("%s Error!\n", read_name(width));
    return fail_value(pol, width);
  }
  INT32U v = (INT32U)scratch[0] | (INT32U)scratch[1] << 8 | (INT32U)scratch[2] << 16 | (INT32U)scratch[3] << 24;
  return width == 1 ? (v & 0xFFu) : width == 2 ? (v & 0xFFFFu) : v;
}

VOID lum_port_write(const LumPortPolicy* pol, INT32S fd, INT16U addr, INT32U width, INT32U data) {
  INT8U bytes[4] = {(INT8U)data, (INT8U)(data >> 8), (INT8U)(data >> 16), (INT8U)(data >> 24)};
  if (lum_port_op(pol, fd, addr, width, 1, bytes) < 0 && pol->print_write_fail)
    printf("%s Error!\n", write_name(width));
}

}  // namespace lum

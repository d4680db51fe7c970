/* The port channel: one register read or write, one kernel request each. */
#include <stdio.h>
#include <sys/ioctl.h>
#include "frame.h"

namespace lum {

static const char* read_name(INT32U width) { return width == 1 ? "uInp" : width == 2 ? "uInpw" : "uInpdw"; }
static const char* write_name(INT32U width) { return width == 1 ? "uOutp" : width == 2 ? "uOutpw" : "uOutpdw"; }

static INT32U fail_value(const LumPortPolicy* pol, INT32U width) {
  return width == 1 ? pol->fail_byte : width == 2 ? pol->fail_word : pol->fail_dword;
}

/* The record is built in one piece (it has no padding on either target), and the value travels
 * in a 32-bit word: x86 is little-endian, so the kernel's `width` bytes are its low bytes. */
INT32S lum_port_op(const LumPortPolicy* pol, INT32S fd, INT16U addr, INT32U width, INT8U write, VOID* data) {
  PT_PortOperation op{pol->width_only ? 0 : (INT32S)(write ? (0x10u | width) : width), addr, data, width, 0};
  return ioctl(fd, write ? LUM_IOC_PORT_WRITE : LUM_IOC_PORT_READ, &op) < 0 ? -1 : 0;
}

INT32U lum_port_read(const LumPortPolicy* pol, INT32S fd, INT16U addr, INT32U width) {
  INT32U v = 0;
  if (lum_port_op(pol, fd, addr, width, 0, &v) < 0) [[unlikely]] {
    if (pol->print_read_fail) printf("%s Error!\n", read_name(width));
    return fail_value(pol, width);
  }
  return width == 1 ? (v & 0xFFu) : width == 2 ? (v & 0xFFFFu) : v;
}

VOID lum_port_write(const LumPortPolicy* pol, INT32S fd, INT16U addr, INT32U width, INT32U data) {
  if (lum_port_op(pol, fd, addr, width, 1, &data) < 0 && pol->print_write_fail) [[unlikely]]
    printf("%s Error!\n", write_name(width));
}

static_assert(sizeof(PT_PortOperation) == 4 * sizeof(INT32U) + sizeof(VOID*), "no padding in the port record");

}  // namespace lum

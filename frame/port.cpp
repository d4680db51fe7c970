/* The port channel's failure reports (the requests themselves are built inline in frame.h). */
#include <stdio.h>
#include "frame.h"

namespace lum {

static const char* read_name(INT32U width) { return width == 1 ? "uInp" : width == 2 ? "uInpw" : "uInpdw"; }
static const char* write_name(INT32U width) { return width == 1 ? "uOutp" : width == 2 ? "uOutpw" : "uOutpdw"; }

INT32U lum_port_read_failed(const LumPortPolicy* pol, INT32U width) {
  if (pol->print_read_fail) printf("%s Error!\n", read_name(width));
  return width == 1 ? pol->fail_byte : width == 2 ? pol->fail_word : pol->fail_dword;
}

VOID lum_port_write_failed(const LumPortPolicy* pol, INT32U width) {
  if (pol->print_write_fail) printf("%s Error!\n", write_name(width));
}

}  // namespace lum

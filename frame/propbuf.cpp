/* The property buffer protocol: handing a value out to the caller and taking one in. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include "frame.h"

namespace lum {

INT32S lum_prop_length_check(const LumPropPolicy* pol, const INT32U* length) {
  if (length == NULL) return ERR_INVALID_PARAM;
  if (pol->page_limit) {
    long page = sysconf(_SC_PAGESIZE);
    if (page > 0 && (unsigned long)*length > (unsigned long)page) {
      if (pol->page_limit_msg) printf("%s\n", pol->page_limit_msg);
      return ERR_INVALID_PARAM;
    }
  }
  return ERR_NONE;
}

INT32S lum_prop_out(const LumPropPolicy* pol, VOID* buffer, INT32U* length, INT32U size, const VOID* item) {
  if (INT32S rc = lum_prop_length_check(pol, length); rc != ERR_NONE) return rc;
  if (buffer == NULL) {
    if (!pol->null_get_is_size_query) return ERR_NULL_POINTER;
    *length = size; /* a size query */
    return ERR_NONE;
  }
  if (*length < size) {
    if (pol->store_size_on_short) *length = size;
    return ERR_INVALID_PARAM;
  }
  memcpy(buffer, item, size);
  *length = size;
  return ERR_NONE;
}

INT32S lum_prop_in(VOID* buffer, INT32U length, INT32U size, VOID* item) {
  if (length < size) return ERR_INVALID_PARAM;
  if (buffer == NULL) return ERR_NULL_POINTER;
  memcpy(item, buffer, size); /* exactly the property's size, whatever the caller offers */
  return ERR_NONE;
}

}  // namespace lum

/* Allocation of plug-in records and working buffers. */
#include <stdlib.h>
#include "frame.h"

/* Defined by the simulated kernel driver so tests can make allocations fail; absent in hosts. */
extern "C" int lum_alloc_fault_hook(void) __attribute__((weak));

namespace lum {

VOID* lum_calloc(size_t count, size_t size) {
  if (lum_alloc_fault_hook && lum_alloc_fault_hook()) return NULL;
  return calloc(count, size);
}

VOID lum_free(VOID* p) { free(p); }

}  // namespace lum

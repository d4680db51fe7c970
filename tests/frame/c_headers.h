/* What the C translation unit of the shared headers reports. */
#ifndef LUM_C_HEADERS_H
#define LUM_C_HEADERS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LumCRecordSize {
  const char* name;
  size_t size;
} LumCRecordSize;

extern const LumCRecordSize lum_c_record_sizes[];
extern const size_t lum_c_record_count;
unsigned lum_c_port_request_width(void);

#ifdef __cplusplus
}
#endif

#endif

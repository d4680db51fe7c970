/* Fixed-width types shared by every plug-in, the simulated kernel driver and the tests. */
#ifndef LUMCPU_H
#define LUMCPU_H

#include <stdint.h>

typedef uint8_t INT8U;
typedef int8_t INT8S;
typedef uint16_t INT16U;
typedef int16_t INT16S;
typedef uint32_t INT32U;
typedef int32_t INT32S;
typedef float FP32;
typedef double FP64;
typedef uintptr_t PTR_T; /* as wide as a pointer: carries device handles */
#ifndef VOID
#define VOID void
#endif

#ifdef __cplusplus
#define LUM_STATIC_ASSERT static_assert
#else
#define LUM_STATIC_ASSERT _Static_assert
#endif

#endif

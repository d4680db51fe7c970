/*
 * The driver frame: what every plug-in shares. One source tree, compiled into each plug-in;
 * the differences between plug-ins are the data of a LumProfile that each plug-in defines
 * (user/<Board>/frame_profile.c) and that the frame functions consult.
 */
#ifndef LUM_FRAME_H
#define LUM_FRAME_H

#include <stddef.h>
#include "lumdevice.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Marks an operation that the plug-in exports; everything else is hidden. */
#define DLL_EXPORT __attribute__((visibility("default")))
#define LUM_HIDDEN __attribute__((visibility("hidden")))

/* ---------------------------------------------------------------- device record head
 * Every DEVICE_DATA begins with these fields, in this order, so that the kernel fills
 * `devinfo` in place and frame code can reach the descriptor and the device type.
 * Use LUM_DEVICE_HEAD_FIELDS as the first line of the plug-in's DEVICE_DATA. */
#define LUM_DEVICE_HEAD_FIELDS \
  lum_devinfo devinfo;         \
  INT32U device_type;          \
  INT32U card_id;              \
  INT32U fd;

typedef struct LUM_DEVICE_HEAD {
  LUM_DEVICE_HEAD_FIELDS
} LUM_DEVICE_HEAD;

/* ---------------------------------------------------------------- dispatch
 * The entry keeps no state: one table lookup by FID, one operation called. */
typedef enum LumFidShape {
  LUM_SHAPE_NONE = 0, /* not served: 27 */
  LUM_SHAPE_OPEN,     /* (path = param2, handle location = param1) */
  LUM_SHAPE_CLOSE,    /* (handle location = param1) */
  LUM_SHAPE_RECORD,   /* (handle, PT_* record) */
  LUM_SHAPE_VALUE32,  /* (handle, 32-bit value) */
  LUM_SHAPE_VALUE16,  /* (handle, low 16 bits of the value) */
  LUM_SHAPE_NOARG,    /* (handle) */
  LUM_SHAPE_DIO       /* (handle, portstart, portcount, buffer) unpacked from a lum_struct */
} LumFidShape;

typedef void (*LumFn)(void);
typedef struct LumFidEntry {
  LumFidShape shape;
  LumFn fn;
} LumFidEntry;

#define LUM_FID_OPEN(f) {LUM_SHAPE_OPEN, (LumFn)(f)}
#define LUM_FID_CLOSE(f) {LUM_SHAPE_CLOSE, (LumFn)(f)}
#define LUM_FID_RECORD(f) {LUM_SHAPE_RECORD, (LumFn)(f)}
#define LUM_FID_VALUE32(f) {LUM_SHAPE_VALUE32, (LumFn)(f)}
#define LUM_FID_VALUE16(f) {LUM_SHAPE_VALUE16, (LumFn)(f)}
#define LUM_FID_NOARG(f) {LUM_SHAPE_NOARG, (LumFn)(f)}
#define LUM_FID_DIO(f) {LUM_SHAPE_DIO, (LumFn)(f)}

/* table has LUM_FID_COUNT entries; FIDs above LUM_FID_MAX answer 27 untouched */
INT32S lum_dispatch(const LumFidEntry* table, INT32U fid, PTR_T param1, PTR_T param2);

/* ---------------------------------------------------------------- allocation
 * All plug-in allocations go through here so tests can make the next k of them fail
 * (the simulated kernel driver defines the weak hook; production hosts do not). */
VOID* lum_calloc(size_t count, size_t size);
VOID lum_free(VOID* p);

/* ---------------------------------------------------------------- per-plug-in differences */
typedef struct LumOpenPolicy {
  INT8U alloc_first;          /* 0: open the node, then allocate; 1: allocate, then open */
  INT32S node_fail;           /* result when the node cannot be opened */
  const char* node_fail_name; /* name printed as "%s Error!\n" when the node cannot be opened, or NULL */
  INT32S alloc_fail;          /* result when the record cannot be allocated */
  INT8U query_info;           /* issue the device-information request */
  INT8U info_fail_is_ioctl;   /* return the request's own negative result instead of info_fail */
  INT32S info_fail;           /* result when the device-information request fails */
  const char* info_fail_name; /* name printed as "%s Error!\n" when it fails, or NULL */
} LumOpenPolicy;

typedef struct LumPortPolicy {
  INT32U fail_byte;  /* value a failed byte read returns */
  INT32U fail_word;  /* value a failed word read returns */
  INT32U fail_dword; /* value a failed double-word read returns */
  INT8U print_read_fail;  /* print "uInp Error!\n" etc. on a failed read */
  INT8U print_write_fail; /* print "uOutp Error!\n" etc. on a failed write */
} LumPortPolicy;

typedef struct LumRawPortPolicy {
  INT32S null_record;     /* no record */
  INT32S null_result;     /* null result pointer */
  INT32S null_writeword;  /* no PT_WritePortWord record */
  INT32S null_handle;     /* null handle, answered where the record is first read (0: 3) */
  INT8U no_bound;         /* the port is not checked against the I/O window */
  INT8U byte_as_word;     /* a byte read is stored as a 16-bit value (else one byte only) */
} LumRawPortPolicy;

typedef struct LumPropPolicy {
  INT8U null_get_is_size_query; /* a get without a buffer reports the size (else 59) */
  INT8U store_size_on_short;    /* a short buffer also stores the needed size */
  INT8U page_limit;             /* *Length above one page is refused with 10 */
  const char* page_limit_msg;   /* printed (with a line end) before that refusal, or NULL */
} LumPropPolicy;

typedef enum LumPacerSearch {
  LUM_PACER_STANDARD = 0,       /* exact-split stop, 65535 caps */
  LUM_PACER_NO_EXACT_NO_CAPS,   /* no exact-split stop, no caps */
  LUM_PACER_TRUNCATING          /* d = ratio / 65535 truncated, integer divisions */
} LumPacerSearch;

typedef enum LumPacerPark {
  LUM_PARK_ARG_255 = 0,   /* argument 255 */
  LUM_PARK_ARG_MINUS1,    /* argument -1 */
  LUM_PARK_LOWBYTE_0      /* low byte of the argument 0 */
} LumPacerPark;

typedef struct LumPacerProfile {
  LumPacerSearch search;
  INT32S ctrl_reg;      /* control register offset, or -1 when it is not touched */
  INT16U ctrl_keep;     /* bits of the control register kept when pacing stops */
  INT32S preclear_reg;  /* register written 0 before loading, or -1 */
  INT8U width;          /* 8 or 16: port width of the timer writes */
  INT16U timer_ctrl;    /* timer control register */
  INT16U reg_d1, reg_d2;/* counters loaded with divisor1, divisor2 */
  INT8U cw_d1, cw_d2;   /* control words written before each */
  INT8U control_words_first; /* write both control words before the counters */
  LumPacerPark park;    /* which setup argument loads the parking pair (2, 0) */
} LumPacerProfile;

typedef struct LumConsoleProfile {
  INT8U echo;           /* keep ECHO while raw */
  FP32 sleeptime;       /* key-wait period in seconds */
  INT8U hide_cursor;    /* hide the cursor while the utility runs */
  INT8U ignore_sigint;  /* Ctrl+C ignored while the utility runs */
  INT16U cell_width;    /* width of an activity cell */
} LumConsoleProfile;

/* A set of device or event types: any value, or the values of a list (compared in full or in
 * their low 16 bits). The zero record is the empty set. */
typedef struct LumTypeSet {
  INT8U any;
  INT8U low16;
  const INT32U* list;
  INT32U count;
} LumTypeSet;
#define LUM_TYPES(arr) {0, 0, (arr), (INT32U)(sizeof(arr) / sizeof((arr)[0]))}
#define LUM_TYPES_ANY {1, 0, NULL, 0}
#define LUM_TYPES_NONE {0, 0, NULL, 0}
INT8U lum_type_in(const LumTypeSet* set, INT32U type);

struct LumDioRow;
struct LumEventPolicy;

typedef struct LumProfile {
  const char* name;
  LumOpenPolicy open;
  LumPortPolicy port;
  LumRawPortPolicy raw;
  LumPropPolicy prop;
  LumPacerProfile pacer;
  LumConsoleProfile console;
  const struct LumDioRow* dio;     /* digital I/O rows (frame/dio.h), NULL when the plug-in has none */
  INT32U ndio;
  const struct LumEventPolicy* event; /* event row (frame/event.h), NULL when the plug-in has none */
} LumProfile;

/* The device record behind a handle (NULL for a null handle: the caller answers 3). */
static inline LUM_DEVICE_HEAD* lum_head(PTR_T handle) { return (LUM_DEVICE_HEAD*)handle; }

/* ---------------------------------------------------------------- port channel (one request each) */
INT32U lum_port_read(const LumPortPolicy* pol, INT32S fd, INT16U addr, INT32U width);
VOID lum_port_write(const LumPortPolicy* pol, INT32S fd, INT16U addr, INT32U width, INT32U data);

/* ---------------------------------------------------------------- open / close / raw ports */
INT32S lum_device_open(const LumProfile* prof, INT8S* filename, PTR_T* phandle, size_t record_size);
INT32S lum_device_close(PTR_T* phandle);
INT32S lum_read_port_byte(const LumProfile* prof, PTR_T handle, PT_ReadPortByte* rec);
INT32S lum_read_port_word(const LumProfile* prof, PTR_T handle, PT_ReadPortWord* rec);
INT32S lum_write_port_byte(const LumProfile* prof, PTR_T handle, PT_WritePortByte* rec);
INT32S lum_write_port_word(const LumProfile* prof, PTR_T handle, PT_WritePortWord* rec);

/* ---------------------------------------------------------------- property buffer protocol */
INT32S lum_prop_out(const LumPropPolicy* pol, VOID* buffer, INT32U* length, INT32U size, const VOID* item);
INT32S lum_prop_in(VOID* buffer, INT32U length, INT32U size, VOID* item);

/* ---------------------------------------------------------------- pacer */
VOID lum_pacer_rate(LumPacerSearch search, INT16U clock, INT32U rate, INT16U* divisor1, INT16U* divisor2);
/* loads the counters with the pair given; port writes follow the profile's port policy */
VOID lum_pacer_load(const LumProfile* prof, INT32S fd, INT16U divisor1, INT16U divisor2);
/* loads the parking pair when `arg` selects it (LumPacerPark), else the pair given */
VOID lum_pacer_setup(const LumProfile* prof, INT32S fd, INT32S arg, INT16U divisor1, INT16U divisor2);

#ifdef __cplusplus
}
#endif

#endif

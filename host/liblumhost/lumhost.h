/*
 * liblumhost: the host side of the plug-in interface.
 *
 * A host learns which board sits behind a device node (lum_probe_device), picks the plug-in that
 * serves its device type (lum_board_lookup), loads it (lum_plugin_load) and then reaches every
 * operation through the plug-in's entry with a function identifier. The library also provides
 * the texts of the result codes (DRV_GetErrorMessage), which plug-ins call back into, and tables
 * that name function identifiers and device properties for display.
 */
#ifndef LUMHOST_H
#define LUMHOST_H

#include <stddef.h>

#include "lumdevice.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- result-code texts */

/* Size of the buffer that DRV_GetErrorMessage fills (the calibration utilities pass this). */
#define LUM_ERROR_TEXT_SIZE 100

/* Writes a one-line text for `code` into `buffer` (at least LUM_ERROR_TEXT_SIZE bytes), always
 * NUL-terminated. Returns ERR_NONE for a code of the result-code table, ERR_INVALID_PARAM for any
 * other code (the text then says that the code is unknown), ERR_NULL_POINTER for a null buffer. */
INT32S DRV_GetErrorMessage(INT32S code, char* buffer);

/* The symbolic name of a result code ("ERR_INVALID_CHANNEL"), or NULL for an unknown code. */
const char* lum_error_name(INT32S code);

/* Every code of the result-code table, in ascending order. */
const INT32S* lum_error_codes(size_t* count);

/* ---------------------------------------------------------------- device types and plug-ins */

typedef struct lum_board_type {
  INT32U device_type;   /* deviceID reported by the kernel driver */
  const char* macro;    /* "BOARD_TAVIRO" */
  const char* name;     /* "Taviro" */
  const char* plugin;   /* file name without ".so": "drv_taviro" */
} lum_board_type;

/* The table row of a device type, or NULL when no plug-in serves it. */
const lum_board_type* lum_board_lookup(INT32U device_type);
/* The whole table (for listings). */
const lum_board_type* lum_board_table(size_t* count);
/* 1 when the plug-in of this device type learns it through PROP_BOARD_TYPE after the open
 * (the kernel gives it no identity), else 0. */
int lum_board_typed_by_property(INT32U device_type);

/* Opens `node`, reads its device information (request 0x6A04) into *info and closes it again.
 * Returns 0, or a negative errno value (-ENOENT, -EACCES, ... ; -EIO when the request fails). */
int lum_probe_device(const char* node, lum_devinfo* info);

/* ---------------------------------------------------------------- plug-ins */

typedef INT32S (*lum_entry_fn)(INT32U fid, PTR_T param1, PTR_T param2);
typedef struct lum_plugin lum_plugin;

/* Loads `dir`/`name`.so with RTLD_NOW | RTLD_LOCAL and resolves dll_proc_entry. `name` must be a
 * bare file name (letters, digits, '_' and '-'). On failure returns NULL and, when `error` is
 * given, writes a reason into it (always terminated). */
lum_plugin* lum_plugin_load(const char* dir, const char* name, char* error, size_t error_size);
lum_entry_fn lum_plugin_entry(const lum_plugin* plugin);
const char* lum_plugin_path(const lum_plugin* plugin);
/* Looks up another exported symbol of the plug-in (a DLL_* operation), or NULL. */
void* lum_plugin_symbol(const lum_plugin* plugin, const char* symbol);
void lum_plugin_unload(lum_plugin* plugin);

/* ---------------------------------------------------------------- names for display */

/* Operation name of a function identifier without the DLL_ prefix ("AIVoltageIn"), or NULL. */
const char* lum_fid_name(INT32U fid);

typedef enum lum_prop_kind {
  LUM_PROP_UINT,     /* one or two 32-bit integers */
  LUM_PROP_HEX,      /* a 32-bit value best shown in hex (addresses, masks) */
  LUM_PROP_FLOAT,    /* one single-precision value */
  LUM_PROP_AORANGE,  /* AORANGESET records */
  LUM_PROP_BYTES,    /* a byte block */
  LUM_PROP_TEXT      /* a byte block that normally holds text */
} lum_prop_kind;

typedef struct lum_property_info {
  INT16U id;
  const char* name;     /* "PROP_PACER_RATE" */
  INT32U size;          /* bytes exchanged (the usual size; some boards differ) */
  lum_prop_kind kind;
  int settable;         /* some plug-in accepts a set */
  const char* unit;     /* "S/s", "samples", "" */
  const char* content;  /* one line for help texts */
} lum_property_info;

const lum_property_info* lum_property_lookup(INT16U id);
/* Looks a property up by name: "PROP_PACER_RATE", "pacer_rate" (any case), or a number. */
const lum_property_info* lum_property_find(const char* name_or_id);
const lum_property_info* lum_property_table(size_t* count);
/* How a property's bytes read on the boards of `plugin` ("drv_gorvath"; NULL: the usual kind):
 * a few plug-ins hand a value out in another form than the others. */
lum_prop_kind lum_property_kind(INT16U id, const char* plugin);

#ifdef __cplusplus
}
#endif

#endif /* LUMHOST_H */

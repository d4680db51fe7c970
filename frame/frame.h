/*
 * The driver frame: what every plug-in shares. One source tree, compiled into each plug-in;
 * the differences between plug-ins are the data of a LumProfile that each plug-in defines
 * (user/<Board>/frame_profile.cpp) and that the frame functions consult.
 *
 * C++ inside, C at the surface: the exported operations keep C linkage, the records stay plain,
 * and nothing here needs the C++ runtime (no exceptions, RTTI, heap containers).
 */
#ifndef LUM_FRAME_H
#define LUM_FRAME_H

#include <stddef.h>
#include <sys/ioctl.h>

#include <array>
#include <utility>

#include "lumdevice.h"

namespace lum {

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
 * The entry keeps no state: one table lookup by FID, one operation called. Each entry is a
 * small function that unpacks the two parameters in the shape its operation takes; a plug-in
 * builds its table at compile time from the operations it serves:
 *
 *   constexpr LumFidTable kFids = lum_fid_table({
 *       {0, fid_open<DLL_DeviceOpen>()},          // (path = param2, handle location = param1)
 *       {1, fid_close<DLL_DeviceClose>()},        // (handle location = param1)
 *       {3, fid_record<DLL_AIConfig>()},          // (handle, PT_* record)
 *       {35, fid_value32<DLL_CounterReset>()},    // (handle, 32-bit value)
 *       {65, fid_noarg<DLL_FAITerminate>()},      // (handle)
 *       {134, fid_dio<DLL_DioReadDIPorts>()},     // (handle, portstart, portcount, buffer)
 *   });
 *
 * FIDs the table does not name answer 27 without touching the parameters. */
using LumEntryFn = INT32S (*)(PTR_T param1, PTR_T param2);
struct LumFidEntry {
  LumEntryFn call; /* null: not served */
};
using LumFidTable = std::array<LumFidEntry, LUM_FID_COUNT>;

struct LumFid {
  INT32U fid;
  LumFidEntry entry;
};

namespace fid_detail {
template <class F> struct record_of;
template <class R> struct record_of<INT32S (*)(PTR_T, R*)> { using type = R; };

template <auto F> INT32S open(PTR_T param1, PTR_T param2) {
  return F(reinterpret_cast<INT8S*>(param2), reinterpret_cast<PTR_T*>(param1));
}
template <auto F> INT32S close(PTR_T param1, PTR_T) { return F(reinterpret_cast<PTR_T*>(param1)); }
template <auto F> INT32S record(PTR_T param1, PTR_T param2) {
  return F(param1, reinterpret_cast<typename record_of<decltype(F)>::type*>(param2));
}
template <auto F> INT32S value32(PTR_T param1, PTR_T param2) { return F(param1, static_cast<INT32U>(param2)); }
template <auto F> INT32S value16(PTR_T param1, PTR_T param2) {
  return F(param1, static_cast<INT16U>(param2 & 0xFFFFu));
}
template <auto F> INT32S noarg(PTR_T param1, PTR_T) { return F(param1); }
template <auto F> INT32S dio(PTR_T param1, PTR_T param2) {
  /* the entry unpacks the lum_struct itself, so it checks it */
  const lum_struct* req = reinterpret_cast<const lum_struct*>(param2);
  if (req == nullptr) return ERR_INVALID_PARAM;
  return F(param1, req->portstart, req->portcount, req->buffer);
}

/* not constexpr: reached only for a table that names a FID twice or beyond the last one, which
 * makes the table's constant evaluation fail at compile time */
void bad_fid_table();
}  // namespace fid_detail

template <auto F> constexpr LumFidEntry fid_open() { return {&fid_detail::open<F>}; }
template <auto F> constexpr LumFidEntry fid_close() { return {&fid_detail::close<F>}; }
template <auto F> constexpr LumFidEntry fid_record() { return {&fid_detail::record<F>}; }
template <auto F> constexpr LumFidEntry fid_value32() { return {&fid_detail::value32<F>}; }
template <auto F> constexpr LumFidEntry fid_value16() { return {&fid_detail::value16<F>}; }
template <auto F> constexpr LumFidEntry fid_noarg() { return {&fid_detail::noarg<F>}; }
template <auto F> constexpr LumFidEntry fid_dio() { return {&fid_detail::dio<F>}; }

/* the table of `base` with the FIDs of `more` added (plug-ins that serve what another design
 * serves and a few operations more) */
template <size_t N>
constexpr LumFidTable lum_fid_table(LumFidTable base, const LumFid (&more)[N]) {
  for (const LumFid& f : more) {
    if (f.fid >= LUM_FID_COUNT || base[f.fid].call != nullptr) fid_detail::bad_fid_table();
    base[f.fid] = f.entry;
  }
  return base;
}

template <size_t N>
constexpr LumFidTable lum_fid_table(const LumFid (&served)[N]) {
  return lum_fid_table(LumFidTable{}, served);
}

/* FIDs above LUM_FID_MAX answer 27 untouched */
INT32S lum_dispatch(const LumFidTable& table, INT32U fid, PTR_T param1, PTR_T param2);

/* ---------------------------------------------------------------- allocation
 * All plug-in allocations go through here so tests can make the next k of them fail
 * (the simulated kernel driver defines the weak hook; production hosts do not). */
VOID* lum_calloc(size_t count, size_t size);
VOID lum_free(VOID* p);

/* ---------------------------------------------------------------- per-plug-in differences */
struct LumOpenPolicy {
  INT8U alloc_first{};          /* 0: open the node, then allocate; 1: allocate, then open */
  INT32S node_fail{};           /* result when the node cannot be opened */
  const char* node_fail_name{}; /* name printed as "%s Error!\n" when the node cannot be opened, or NULL */
  INT32S alloc_fail{};          /* result when the record cannot be allocated */
  INT8U query_info{};           /* issue the device-information request */
  INT8U info_fail_is_ioctl{};   /* return the request's own negative result instead of info_fail */
  INT32S info_fail{};           /* result when the device-information request fails */
  const char* info_fail_name{}; /* name printed as "%s Error!\n" when it fails, or NULL */
};

struct LumPortPolicy {
  INT32U fail_byte{};  /* value a failed byte read returns */
  INT32U fail_word{};  /* value a failed word read returns */
  INT32U fail_dword{}; /* value a failed double-word read returns */
  INT8U print_read_fail{};  /* print "uInp Error!\n" etc. on a failed read */
  INT8U print_write_fail{}; /* print "uOutp Error!\n" etc. on a failed write */
  INT8U width_only{};       /* PortType 0 on every request, the width in DataLength alone */
};

struct LumRawPortPolicy {
  INT32S null_record{};     /* no record */
  INT32S null_result{};     /* null result pointer */
  INT32S null_writeword{};  /* no PT_WritePortWord record */
  INT32S null_handle{};     /* null handle, answered where the record is first read (0: 3) */
  INT8U no_bound{};         /* the port is not checked against the I/O window */
  INT8U byte_as_word{};     /* a byte read is stored as a 16-bit value (else one byte only) */
};

struct LumPropPolicy {
  INT8U null_get_is_size_query{}; /* a get without a buffer reports the size (else 59) */
  INT8U store_size_on_short{};    /* a short buffer also stores the needed size */
  INT8U page_limit{};             /* *Length above one page is refused with 10 */
  const char* page_limit_msg{};   /* printed (with a line end) before that refusal, or NULL */
};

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

struct LumPacerProfile {
  LumPacerSearch search{};
  INT32S ctrl_reg{};      /* control register offset, or -1 when it is not touched */
  INT16U ctrl_keep{};     /* bits of the control register kept when pacing stops */
  INT32S preclear_reg{};  /* register written 0 before loading, or -1 */
  INT8U width{};          /* 8 or 16: port width of the timer writes */
  INT16U timer_ctrl{};    /* timer control register */
  INT16U reg_d1{}, reg_d2{};/* counters loaded with divisor1, divisor2 */
  INT8U cw_d1{}, cw_d2{}; /* control words written before each */
  INT8U control_words_first{}; /* write both control words before the counters */
  LumPacerPark park{};    /* which setup argument loads the parking pair (2, 0) */
};

struct LumConsoleProfile {
  INT8U echo{};           /* keep ECHO while raw */
  FP32 sleeptime{};       /* key-wait period in seconds */
  INT8U hide_cursor{};    /* hide the cursor while the utility runs */
  INT8U ignore_sigint{};  /* Ctrl+C ignored while the utility runs */
  INT16U cell_width{};    /* width of an activity cell */
  INT8U restore_on_sigint{}; /* Ctrl+C (where not ignored) restores the terminal, then ends the
                                process as the default action would */
};

/* A set of device or event types: any value, or the values of a list (compared in full or in
 * their low 16 bits). The zero record is the empty set. */
struct LumTypeSet {
  INT8U any{};
  INT8U low16{};
  const INT32U* list{};
  INT32U count{};
};
#define LUM_TYPES(arr) {0, 0, (arr), (INT32U)(sizeof(arr) / sizeof((arr)[0]))}
#define LUM_TYPES_ANY {1, 0, NULL, 0}
#define LUM_TYPES_NONE {0, 0, NULL, 0}
INT8U lum_type_in(const LumTypeSet* set, INT32U type);

struct LumDioRow;
struct LumEventPolicy;

struct LumProfile {
  const char* name{};
  LumOpenPolicy open{};
  LumPortPolicy port{};
  LumRawPortPolicy raw{};
  LumPropPolicy prop{};
  LumPacerProfile pacer{};
  LumConsoleProfile console{};
  const struct LumDioRow* dio{};     /* digital I/O rows (frame/dio.h), NULL when the plug-in has none */
  INT32U ndio{};
  const struct LumEventPolicy* event{}; /* event row (frame/event.h), NULL when the plug-in has none */
};

/* The device record behind a handle (NULL for a null handle: the caller answers 3). */
inline LUM_DEVICE_HEAD* lum_head(PTR_T handle) { return reinterpret_cast<LUM_DEVICE_HEAD*>(handle); }

/* ---------------------------------------------------------------- port channel (one request each) */
/* Inline: a polled reading is a handful of these, so the record is built in place, in one piece
 * (it has no padding on either target), and the value travels in a 32-bit word (x86 is
 * little-endian: the kernel's `width` bytes are its low bytes). The failure paths are out of line. */
INT32U lum_port_read_failed(const LumPortPolicy* pol, INT32U width);  /* reports it; the fail value */
VOID lum_port_write_failed(const LumPortPolicy* pol, INT32U width);

/* one request moving `width` bytes at `data` (read: into it); 0, or -1 when the kernel refuses */
inline INT32S lum_port_op(const LumPortPolicy* pol, INT32S fd, INT16U addr, INT32U width, INT8U write, VOID* data) {
  PT_PortOperation op{pol->width_only ? 0 : (INT32S)(write ? (0x10u | width) : width), addr, data, width, 0};
  return ioctl(fd, write ? LUM_IOC_PORT_WRITE : LUM_IOC_PORT_READ, &op) < 0 ? -1 : 0;
}

inline INT32U lum_port_read(const LumPortPolicy* pol, INT32S fd, INT16U addr, INT32U width) {
  INT32U v = 0;
  if (lum_port_op(pol, fd, addr, width, 0, &v) < 0) [[unlikely]]
    return lum_port_read_failed(pol, width);
  return width == 1 ? (v & 0xFFu) : width == 2 ? (v & 0xFFFFu) : v;
}

inline VOID lum_port_write(const LumPortPolicy* pol, INT32S fd, INT16U addr, INT32U width, INT32U data) {
  if (lum_port_op(pol, fd, addr, width, 1, &data) < 0) [[unlikely]]
    lum_port_write_failed(pol, width);
}
static_assert(sizeof(PT_PortOperation) == 4 * sizeof(INT32U) + sizeof(VOID*), "no padding in the port record");

/* ---------------------------------------------------------------- open / close / raw ports */
INT32S lum_device_open(const LumProfile* prof, INT8S* filename, PTR_T* phandle, size_t record_size);
INT32S lum_device_close(PTR_T* phandle);
INT32S lum_read_port_byte(const LumProfile* prof, PTR_T handle, PT_ReadPortByte* rec);
INT32S lum_read_port_word(const LumProfile* prof, PTR_T handle, PT_ReadPortWord* rec);
INT32S lum_write_port_byte(const LumProfile* prof, PTR_T handle, PT_WritePortByte* rec);
INT32S lum_write_port_word(const LumProfile* prof, PTR_T handle, PT_WritePortWord* rec);

/* ---------------------------------------------------------------- property buffer protocol */
/* the caller's length as the policy allows it: 10 for no length or (page_limit) above a page */
INT32S lum_prop_length_check(const LumPropPolicy* pol, const INT32U* length);
INT32S lum_prop_out(const LumPropPolicy* pol, VOID* buffer, INT32U* length, INT32U size, const VOID* item);
INT32S lum_prop_in(VOID* buffer, INT32U length, INT32U size, VOID* item);

/* ---------------------------------------------------------------- pacer */
VOID lum_pacer_rate(LumPacerSearch search, INT16U clock, INT32U rate, INT16U* divisor1, INT16U* divisor2);
/* loads the counters with the pair given; port writes follow the profile's port policy */
VOID lum_pacer_load(const LumProfile* prof, INT32S fd, INT16U divisor1, INT16U divisor2);
/* loads the parking pair when `arg` selects it (LumPacerPark), else the pair given */
VOID lum_pacer_setup(const LumProfile* prof, INT32S fd, INT32S arg, INT16U divisor1, INT16U divisor2);

}  // namespace lum

#endif

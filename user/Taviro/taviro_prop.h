/*
 * Property steps shared by the plug-ins built on the Taviro design; each plug-in's
 * dll_property.cpp keeps its own table of identifiers and rules and uses these for the work
 * that is the same on every board (taviro_prop.cpp).
 */
#ifndef TAVIRO_PROP_H
#define TAVIRO_PROP_H

#include "taviro_core.h"

namespace lum::taviro {

/* the properties taken from the kernel's device information (2, 4, 5, 6, 7): 1 and the value
 * for one of them, 0 for any other identifier */
INT8U TavDevinfoProperty(const DEVICE_DATA* dev, INT16U id, INT32U* value);

/* the start of every set: no record 10, no data 59; then the one-page working buffer of the
 * set (lum_free it), or NULL with 1 when it cannot be allocated */
VOID* TavPropBegin(const PT_DeviceSetParam* p, INT32S* rc);

/* A whole set: no handle 3, then TavPropBegin's checks and working buffer, which
 * `set(dev, record, work)` uses and which is released on every path. */
template <class Set>
INT32S TavPropSet(PTR_T phandle, const PT_DeviceSetParam* p, Set set) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  INT32S rc;
  VOID* work = TavPropBegin(p, &rc);
  if (work == NULL) return rc;
  rc = set(dev, p, work);
  lum_free(work);
  return rc;
}

/* a 4-byte value from the caller's buffer through the working buffer: 0 or 10 */
INT32S TavPropTake32(const PT_DeviceSetParam* p, VOID* work, INT32U* value);

/* the pacer rate: above `limit` 10; else stored, the divisor pair computed for the 10 MHz base
 * and loaded at once (this also stops pacing, so a rate is set while no acquisition runs) */
INT32S TavPropPacerRate(DEVICE_DATA* dev, INT32U rate, INT32U limit);

/* an output channel's range from a range record; the record is kept as the channel's range
 * once the range is taken. The caller has checked the channel. */
INT32S TavPropAORange(DEVICE_DATA* dev, const AORANGESET* rec);

/* a 4-byte value to the caller (the frame's buffer protocol) */
INT32S TavGive32(PT_DeviceGetParam* p, INT32U value);

/* the four output ranges of the 16-bit boards, all with the internal reference: 0-5, 0-10,
 * +-5 and +-10 V, each record counting the four */
extern LUM_HIDDEN const AORANGESET tav_ao_ranges_16bit[4];

/* the constants and tables from which a board answers the properties of its own */
struct TavPropBoard {
  INT32U fifo_size;           /* 11 */
  INT32U dio_channels;        /* 37, 53 */
  INT32U dio_ports;           /* 38, 54 */
  INT32U feature_flags;       /* 40 */
  INT32U max_ai_rate;         /* 46 */
  const AORANGESET* ao_ranges; /* 16: the constant range table */
  INT16U n_ao_ranges;
  INT16U ao_channels;         /* 17: the output channels a record may name */
  INT32U chan_config_mask;    /* 9: the bits of sd_mask reported */
};

/* the identifiers a board answers itself (9, 10, 11, 16, 17, 37, 38, 40, 46, 53, 54) rather
 * than the kernel's device information */
INT8U TavIsBoardProperty(INT16U id);
/* the value of one of those identifiers */
INT32S TavBoardProperty(const DEVICE_DATA* dev, const TavPropBoard& b, PT_DeviceGetParam* p);

}  // namespace lum::taviro

#endif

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

/* a 4-byte value from the caller's buffer through the working buffer: 0 or 10 */
INT32S TavPropTake32(const PT_DeviceSetParam* p, VOID* work, INT32U* value);

/* the pacer rate: above `limit` 10; else stored, the divisor pair computed for the 10 MHz base
 * and loaded at once (this also stops pacing, so a rate is set while no acquisition runs) */
INT32S TavPropPacerRate(DEVICE_DATA* dev, INT32U rate, INT32U limit);

/* an output channel's range from a range record; the record is kept as the channel's range
 * once the range is taken. The caller has checked the channel. */
INT32S TavPropAORange(DEVICE_DATA* dev, const AORANGESET* rec);

}  // namespace lum::taviro

#endif

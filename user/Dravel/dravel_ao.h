/* The output helpers that the property operations share with the output operations. */
#ifndef DRAVEL_AO_H
#define DRAVEL_AO_H

#include "UDravel.h"

namespace lum::dravel {

INT32S CheckInternalRef(FP32 max, FP32 min);
INT32S CheckExternalRef(FP32 max, FP32 min);
/* stores the range of output `chan` after the checks of its reference */
INT32S user_ao_range_set(DEVICE_DATA* dev, INT16U type, INT16U chan, INT16U ref, FP32 max, FP32 min);
/* volts to code on the channel's range: clamped, truncated, 0 while no range is configured */
INT16U user_gp_aoscale(const DEVICE_DATA* dev, INT16U chan, FP32 value);
/* the channel's control bits and its code */
VOID user_gp_ao(DEVICE_DATA* dev, INT16U chan, INT16U code);

}  // namespace lum::dravel

#endif

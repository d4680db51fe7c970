/*
 * Thermocouple arithmetic of the Ostrav module: the ITS-90 reference functions E(t) (mV from
 * degrees Celsius) and their inverses t(E), the range each type is read on, and the temperature
 * scales. Pure functions of their arguments, in single precision as the module's readings are.
 */
#ifndef LUM_OSTRAV_THERMOCOUPLE_H
#define LUM_OSTRAV_THERMOCOUPLE_H

#include "lumcpu.h"

namespace lum::ostrav {

/* thermocouple types (TCType) */
enum TcType : INT16U { TC_J = 0, TC_K, TC_S, TC_T, TC_B, TC_R, TC_E, TC_N, TC_TYPES };

/* Horner's rule from the highest coefficient down, in single precision */
FP32 PolyVal(const FP32* coefArr, INT16U arrSize, FP32 x);
/* reference voltage (mV) of a junction at `t` degrees Celsius; 0 for an unknown type */
FP32 TcErrorVolts(FP32 t, INT16U Type);
/* temperature (degrees Celsius) of a thermocouple voltage in mV; 0 for an unknown type */
FP32 TcTemp(FP32 fV1, INT16U Type);
/* the reference or inverse row of a type that serves `x` (the sub-range index), -1 for an unknown type */
INT32S TcForwardRow(FP32 t, INT16U Type);
INT32S TcInverseRow(FP32 mV, INT16U Type);
/* one row's polynomial alone (for the sub-range checks): forward without the K exponential term */
FP32 TcForwardRowValue(INT16U Type, INT32S row, FP32 t);
FP32 TcInverseRowValue(INT16U Type, INT32S row, FP32 mV);
/* 0 Celsius, 1 Fahrenheit, 2 Rankine, 3 kelvin, anything else Celsius */
FP32 TempScales(FP32 tmp, INT16U units);

}  // namespace lum::ostrav

#endif

/* Thermocouple polynomials: sub-range choice, Horner evaluation, the K exponential term, scales. */
#include "thermocouple.h"

#include <math.h>

#include "tc_tables.h"

namespace lum::ostrav {

// Converts between temperature and thermocouple voltage by picking the table row that covers the
// input and evaluating that row's polynomial. TcErrorVolts and TcTemp chain the two steps, and the
// type is checked against TC_TYPES before a table is indexed. No state is kept between calls.
FP32 PolyVal(const FP32* coefArr, INT16U arrSize, FP32 x) {
  FP32 v = 0.0f;
  // Coefficients {1, 2, 3} at x = 2 give 3, then 2 + 3 * 2 = 8, then 1 + 8 * 2 = 17.
  for (INT32S i = static_cast<INT32S>(arrSize) - 1; i >= 0; --i) v = coefArr[i] + v * x;
  return v;
}

static INT32S row_of(const TcTable& t, FP32 x) {
  // A value equal to bounds[i] belongs to row i + 1; NaN fails the comparisons and gets the last
  // row.
  for (INT32S i = 0; i + 1 < t.nrows; ++i)
    if (x < t.bounds[static_cast<size_t>(i)]) return i;
  return t.nrows - 1;
}

INT32S TcForwardRow(FP32 t, INT16U Type) { return Type < TC_TYPES ? row_of(kForward[Type], t) : -1; }
INT32S TcInverseRow(FP32 mV, INT16U Type) { return Type < TC_TYPES ? row_of(kInverse[Type], mV) : -1; }

FP32 TcForwardRowValue(INT16U Type, INT32S row, FP32 t) {
  if (Type >= TC_TYPES || row < 0 || row >= kForward[Type].nrows) return 0.0f;
  return PolyVal(kForward[Type].rows[static_cast<size_t>(row)], kForward[Type].width, t);
}

FP32 TcInverseRowValue(INT16U Type, INT32S row, FP32 mV) {
  if (Type >= TC_TYPES || row < 0 || row >= kInverse[Type].nrows) return 0.0f;
  return PolyVal(kInverse[Type].rows[static_cast<size_t>(row)], kInverse[Type].width, mV);
}

FP32 TcErrorVolts(FP32 t, INT16U Type) {
  if (Type >= TC_TYPES) return 0.0f;
  const INT32S row = TcForwardRow(t, Type);
  FP32 e = TcForwardRowValue(Type, row, t);
  if (Type == TC_K && row == 1) {
    const FP32 d = t - kKExponential[2];
    e += kKExponential[0] * expf(kKExponential[1] * d * d);
  }
  return e;
}

FP32 TcTemp(FP32 fV1, INT16U Type) {
  if (Type >= TC_TYPES) return 0.0f;
  return TcInverseRowValue(Type, TcInverseRow(fV1, Type), fV1);
}

FP32 TempScales(FP32 tmp, INT16U units) {
  switch (units) {
    case 1: return tmp * 9.0f / 5.0f + 32.0f;
    case 2: return tmp * 9.0f / 5.0f + 32.0f + 459.67f;
    case 3: return tmp + 273.15f;
    default: return tmp;
  }
}

}  // namespace lum::ostrav

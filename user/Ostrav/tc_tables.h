/* The thermocouple coefficient tables, by type (TcType order), for thermocouple.cpp. */
#ifndef LUM_OSTRAV_TC_TABLES_H
#define LUM_OSTRAV_TC_TABLES_H

#include <stddef.h>

#include <array>

#include "thermocouple.h"

namespace lum::ostrav {

/* one direction of one type: up to four rows of `width` coefficients; row i serves values below
 * bounds[i] (strict), the last row everything above */
struct TcTable {
  INT32S nrows;
  INT16U width;
  std::array<const FP32*, 4> rows;
  std::array<FP32, 3> bounds;
};

extern const TcTable kForward[TC_TYPES];
extern const TcTable kInverse[TC_TYPES];
extern const FP32* const kKExponential; /* a0, a1, a2 of the type K term above 0 C */

}  // namespace lum::ostrav

#endif

/* Output scaling (see ao_scale.h). */
#include "ao_scale.h"

#include <cmath>

namespace lum::fennix {

ScaleResult ScaleToCode(const Variant& v, OutputKind kind, FP32 value, FP32 min, FP32 max) {
  if (std::isnan(value)) return {ERR_INVALID_PARAM, 0};
  /* never configured, configured for the other kind, or reversed: no code to give */
  if (!(max > min) || !std::isfinite(min) || !std::isfinite(max)) return {ERR_VALUE_OUT_OF_RANGE, 0};
  const double x = value < min ? min : value > max ? max : value;
  const double span = static_cast<double>(max) - min;
  double code;
  if (kind == OutputKind::Voltage) {
    if (v.volt_pm10_for_low_min && (min == 0.0f || min == -5.0f))
      code = v.volt_full * (x + 10.0) / 20.0; /* the value placed on a -10 to +10 V scale */
    else
      code = (x - min) * v.volt_full / span;
    return {ERR_NONE, static_cast<INT16U>(static_cast<INT32U>(std::trunc(code)))};
  }
  code = (x - min) * v.cur_full / span;
  return {ERR_NONE, static_cast<INT16U>(static_cast<INT32U>(std::trunc(code)) + v.cur_offset)};
}

}  // namespace lum::fennix

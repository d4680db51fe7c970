/* Variant look-up, gain tables and the conversion of raw codes to volts. */
#include "taviro_core.h"

#include "taviro_ai.h"

namespace lum::taviro {

const TaviroVariant* FindVariant(INT32U device_type) {
  for (INT32U i = 0; i < kBoard.nvariants; i++) {
    if (kBoard.variants[i].type == device_type) return &kBoard.variants[i];
  }
  return NULL;
}

INT32S CheckGain(PTR_T phandle, INT16U gain) {
  const DEVICE_DATA* dev = (const DEVICE_DATA*)phandle;
  const TaviroVariant* v = FindVariant(dev->device_type);
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  for (INT16U i = 0; i < v->ngain; i++) {
    if (v->gain_codes[i] == gain) return ERR_NONE;
  }
  return ERR_INVALID_GAIN;
}

VOID GetScaleInfo(PTR_T phandle, INT16U gain, FP32* max_volt, FP32* gain_offset) {
  const DEVICE_DATA* dev = (const DEVICE_DATA*)phandle;
  const TaviroVariant* v = FindVariant(dev->device_type);
  if (v == NULL) return;
  /* the full-scale tables have 32 entries; a larger code has no range, like an unused entry */
  *max_volt = gain < TAV_MAX_CHANS ? v->max_volt[gain] : 0.0f;
  *gain_offset = gain < 16 ? kBoard.bipolar_offset : 0.0f;
}

INT32S AIScale(DEVICE_DATA* privdata, INT16U raw, FP32 max_volt, INT16U gain_offset, FP32* scaled) {
  if (FindVariant(privdata->device_type) == NULL) return ERR_BOARD_NOT_SUPPORTED;
  /* an offset at full scale leaves no span to scale over */
  if ((INT32U)gain_offset == kBoard.full_scale) return ERR_INVALID_SCALE;
  long double code = (long double)(raw & kBoard.sample_mask);
  long double off = (long double)gain_offset;
  long double v = (code - off) * (long double)max_volt / ((long double)kBoard.full_scale - off);
  *scaled = (FP32)v;
  return ERR_NONE;
}

/*
 * With the offsets of GetScaleInfo the span (full scale - offset) is a power of two, so
 * max_volt / span is exact and (code - offset) * step needs no rounding in double precision:
 * the one rounding to single precision then gives the very value of AIScale's formula.
 */
VOID TavScaleFor(DEVICE_DATA* dev, INT16U gain, TavScale* s) {
  s->max_volt = 0.0f;
  s->offset = 0.0f;
  GetScaleInfo((PTR_T)dev, gain, &s->max_volt, &s->offset);
  FP64 span = (FP64)kBoard.full_scale - (FP64)(INT16U)s->offset;
  INT32U ispan = (INT32U)(kBoard.full_scale - (INT16U)s->offset);
  s->exact = 0;
  s->step = 0.0;
  if (ispan != 0 && (ispan & (ispan - 1)) == 0) {
    s->step = (FP64)s->max_volt / span;
    s->exact = (s->step * span == (FP64)s->max_volt);
  }
}

}  // namespace lum::taviro

/* Range validation and storage of one output channel (also the back end of PROP_AO_CHAN_RANGE). */
#include "fennix_core.h"

namespace lum::fennix {

namespace {

// A board with a table takes only exact pairs from it. Without one, equal limits and NaN are
// refused too, since max > min is then false.
bool VoltageAccepted(const Variant& v, FP32 max, FP32 min) {
  if (v.volt_pairs.empty()) return max > min; /* any ordered pair */
  for (const VoltPair& p : v.volt_pairs)
    if (p.min == min && p.max == max) return true;
  return false;
}

// Limits are in milliamperes, and only 0-20 and 4-20 pass.
bool CurrentAccepted(FP32 max, FP32 min) { return max == 20.0f && (min == 0.0f || min == 4.0f); }

}  // namespace

INT32S CheckChannel(const DEVICE_DATA* dev, INT32U channel, const Variant** out) {
  const Variant* v = FindVariant(dev->device_type);
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  // max_chan is the highest valid index, not a count: with 3, channels 0 to 3 pass.
  if (channel > v->max_chan) return ERR_INVALID_CHANNEL;
  *out = v;
  return ERR_NONE;
}

// Picks the calibration set: 1 for 0-20 mA, 2 for 4-20 mA, 0 for everything else. These are not
// the codes of SelectRangeCode.
INT32U GetRangeIndex(const DEVICE_DATA* dev, INT16U channel) {
  if (dev->ao_min_vol[channel] == -10.0f && dev->ao_max_vol[channel] == 10.0f) return 0;
  if (dev->ao_max_cur[channel] == 20.0f && dev->ao_min_cur[channel] == 0.0f) return 1;
  if (dev->ao_max_cur[channel] == 20.0f && dev->ao_min_cur[channel] == 4.0f) return 2;
  return 0;
}

}  // namespace lum::fennix

using namespace lum;
using namespace lum::fennix;

extern "C" DLL_EXPORT INT32S AORangeSet(PTR_T handle, INT16U output_type, INT16U channel, INT16U ref_src, FP32 max,
                                        FP32 min) {
  DEVICE_DATA* dev = device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const Variant* v = nullptr;
  if (INT32S rc = CheckChannel(dev, channel, &v)) return rc;
  if (ref_src > 1) return ERR_INVALID_PARAM;

  // Must be read before the limits change, or the comparison at the end would never see a
  // difference.
  const INT32U index_before = GetRangeIndex(dev, channel);
  if (output_type == static_cast<INT16U>(OutputKind::Voltage)) {
    if (!VoltageAccepted(*v, max, min)) return ERR_VALUE_OUT_OF_RANGE;
    dev->ao_max_vol[channel] = max;
    dev->ao_min_vol[channel] = min;
    // Clearing the current limits keeps GetRangeIndex from finding an old current range behind a
    // new voltage range.
    dev->ao_max_cur[channel] = 0.0f;
    dev->ao_min_cur[channel] = 0.0f;
  } else if (output_type == static_cast<INT16U>(OutputKind::Current)) {
    if (!CurrentAccepted(max, min)) return ERR_VALUE_OUT_OF_RANGE;
    dev->ao_max_cur[channel] = max;
    dev->ao_min_cur[channel] = min;
    dev->ao_max_vol[channel] = v->cur_volt_max; /* Fennix: selects range code 0 */
    dev->ao_min_vol[channel] = 0.0f;
  } else {
    return ERR_INVALID_PARAM;
  }
  // Reached only with an accepted range, so a refusal changes none of the stored settings.
  dev->ao_src[channel] = ref_src;
  dev->output_type[channel] = static_cast<INT8U>(output_type);

  /* the converter holds the calibration of one range: follow a change of range */
  const INT32U index = GetRangeIndex(dev, channel);
  // Going from +-10 V to 4-20 mA moves the index from 0 to 2 and reloads; switching between two
  // voltage ranges stays at 0 and does not.
  if (v->load_cali_at_open && index != index_before) LoadCaliData(dev, channel, index);
  return ERR_NONE;
}

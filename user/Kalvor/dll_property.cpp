/* Device properties of drv_kalvor (FIDs 108 and 109). */
#include <string.h>

#include "kalvor.h"
#include "taviro_prop.h"

namespace lum::taviro {

#define KAL_AO_CHANNELS 2u

/* what the board answers itself: a 1K FIFO, 16 digital channels in two ports of each kind, the
 * feature flags 35, 1 MS/s, the four ranges of each output; property 9 reports 16 channel bits */
static const TavPropBoard kProps = {
    .fifo_size = 1024, .dio_channels = 16, .dio_ports = 2, .feature_flags = 35, .max_ai_rate = 1000000,
    .ao_ranges = tav_ao_ranges_16bit, .n_ao_ranges = 4, .ao_channels = KAL_AO_CHANNELS, .chan_config_mask = 0xFFFFu};

DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T phandle, PT_DeviceGetParam* lpDeviceGetParam) {
  const DEVICE_DATA* dev = (const DEVICE_DATA*)phandle;
  PT_DeviceGetParam* p = lpDeviceGetParam;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (p == NULL) return ERR_INVALID_PARAM;
  if (p->pData == NULL) return ERR_NULL_POINTER;
  /* no length, or more than a page (with the message), before anything is looked up */
  if (INT32S rc = lum_prop_length_check(&lum_profile.prop, p->Length); rc != ERR_NONE) return rc;
  INT32U info;
  if (TavDevinfoProperty(dev, p->nID, &info)) return TavGive32(p, info);
  if (!TavIsBoardProperty(p->nID)) return ERR_PROPERTY_NOT_SUPPORTED;
  return TavBoardProperty(dev, kProps, p);
}

/* 9: a 16-bit mask; the odd channel of each pair follows its even channel */
static INT32S SetChanConfig(DEVICE_DATA* dev, const PT_DeviceSetParam* p, VOID* work) {
  INT32S rc = GetUserBuf(p->pData, p->Length, 2, work);
  if (rc != ERR_NONE) return rc;
  INT16U mask;
  memcpy(&mask, work, sizeof mask);
  for (unsigned pair = 0; pair < 8; pair++) {
    const INT16U odd = (INT16U)(2u << (2u * pair));
    mask = (mask & (1u << (2u * pair))) ? (INT16U)(mask | odd) : (INT16U)(mask & ~odd);
  }
  dev->sd_mask = mask;
  return ERR_NONE;
}

/* 10: any rate; the pacer is loaded at once */
static INT32S SetPacerRate(DEVICE_DATA* dev, const PT_DeviceSetParam* p, VOID* work) {
  INT32U rate;
  INT32S rc = TavPropTake32(p, work, &rate);
  return rc != ERR_NONE ? rc : TavPropPacerRate(dev, rate, 0xFFFFFFFFu);
}

/* 17: the range of either output */
static INT32S SetChanRange(DEVICE_DATA* dev, const PT_DeviceSetParam* p, VOID* work) {
  INT32S rc = GetUserBuf(p->pData, p->Length, sizeof(AORANGESET), work);
  if (rc != ERR_NONE) return rc;
  AORANGESET rec;
  memcpy(&rec, work, sizeof rec);
  return rec.usChan >= KAL_AO_CHANNELS ? ERR_INVALID_CHANNEL : TavPropAORange(dev, &rec);
}

/* the identifiers a set serves; every other one (the read-only ones included): 62 */
struct PropSet {
  INT16U id;
  INT32S (*set)(DEVICE_DATA* dev, const PT_DeviceSetParam* p, VOID* work);
};
constexpr PropSet kSets[] = {
    {PROP_AI_CHAN_CONFIG, SetChanConfig}, {PROP_PACER_RATE, SetPacerRate}, {PROP_AO_CHAN_RANGE, SetChanRange}};

DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T phandle, PT_DeviceSetParam* lpDeviceSetParam) {
  return TavPropSet(phandle, lpDeviceSetParam, [](DEVICE_DATA* dev, const PT_DeviceSetParam* p, VOID* work) {
    for (const PropSet& s : kSets)
      if (s.id == p->nID) return s.set(dev, p, work);
    return (INT32S)ERR_PROPERTY_NOT_SUPPORTED;
  });
}

}  // namespace lum::taviro

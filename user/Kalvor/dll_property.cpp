/* Device properties of drv_kalvor (FIDs 108 and 109). */
#include <string.h>

#include "kalvor.h"
#include "taviro_prop.h"

namespace lum::taviro {

#define KAL_AO_CHANNELS 2u
#define KAL_AO_RANGES 4u
#define KAL_FIFO_SIZE 1024u
#define KAL_FEATURE_FLAGS 35u
#define KAL_MAX_AI_RATE 1000000u
#define KAL_DIO_CHANNELS 16u
#define KAL_DIO_PORTS 2u

/* ao_range_set: the output ranges, all with the internal reference */
static const AORANGESET ao_range_set[KAL_AO_RANGES] = {
    {KAL_AO_RANGES, 0, 0, 0, 5.0f, 0.0f},
    {KAL_AO_RANGES, 0, 0, 0, 10.0f, 0.0f},
    {KAL_AO_RANGES, 0, 0, 0, 5.0f, -5.0f},
    {KAL_AO_RANGES, 0, 0, 0, 10.0f, -10.0f},
};

static INT32S Give32(PT_DeviceGetParam* p, INT32U value) { return SetUserBuf(p->pData, p->Length, 4, &value); }

/* the stored range of the output the caller's record names, with the number of ranges */
static INT32S GetChanRange(DEVICE_DATA* dev, PT_DeviceGetParam* p) {
  AORANGESET rec;
  INT32S rc = GetUserBuf(p->pData, *p->Length, sizeof rec, &rec);
  if (rc != ERR_NONE) return rc;
  if (rec.usChan >= KAL_AO_CHANNELS) return ERR_INVALID_CHANNEL;
  dev->ao_range_set[rec.usChan].usGainCount = KAL_AO_RANGES;
  return SetUserBuf(p->pData, p->Length, sizeof rec, &dev->ao_range_set[rec.usChan]);
}

DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T phandle, PT_DeviceGetParam* lpDeviceGetParam) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  PT_DeviceGetParam* p = lpDeviceGetParam;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (p == NULL) return ERR_INVALID_PARAM;
  if (p->pData == NULL) return ERR_NULL_POINTER;
  /* no length, or more than a page (with the message), before anything is looked up */
  if (INT32S rc = lum_prop_length_check(&lum_profile.prop, p->Length); rc != ERR_NONE) return rc;
  INT32U info;
  if (TavDevinfoProperty(dev, p->nID, &info)) return Give32(p, info);
  switch (p->nID) {
    case PROP_AI_CHAN_CONFIG:
      return Give32(p, dev->sd_mask & 0xFFFFu);
    case PROP_PACER_RATE:
      return Give32(p, dev->sample_rate);
    case PROP_AI_FIFO_SIZE:
      return Give32(p, KAL_FIFO_SIZE);
    case PROP_AO_RANGE_LIST:
      return SetUserBuf(p->pData, p->Length, sizeof ao_range_set, ao_range_set);
    case PROP_AO_CHAN_RANGE:
      return GetChanRange(dev, p);
    case PROP_DI_CHAN_COUNT:
    case PROP_DO_CHAN_COUNT:
      return Give32(p, KAL_DIO_CHANNELS);
    case PROP_DI_PORT_COUNT:
    case PROP_DO_PORT_COUNT:
      return Give32(p, KAL_DIO_PORTS);
    case PROP_FEATURE_FLAGS:
      return Give32(p, KAL_FEATURE_FLAGS);
    case PROP_MAX_AI_RATE:
      return Give32(p, KAL_MAX_AI_RATE);
    default:
      return ERR_PROPERTY_NOT_SUPPORTED;
  }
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

DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T phandle, PT_DeviceSetParam* lpDeviceSetParam) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  INT32S rc;
  VOID* work = TavPropBegin(lpDeviceSetParam, &rc);
  if (work == NULL) return rc;
  switch (lpDeviceSetParam->nID) {
    case PROP_AI_CHAN_CONFIG:
      rc = SetChanConfig(dev, lpDeviceSetParam, work);
      break;
    case PROP_PACER_RATE:
      rc = SetPacerRate(dev, lpDeviceSetParam, work);
      break;
    case PROP_AO_CHAN_RANGE:
      rc = SetChanRange(dev, lpDeviceSetParam, work);
      break;
    default:
      rc = ERR_PROPERTY_NOT_SUPPORTED;
  }
  lum_free(work);
  return rc;
}

}  // namespace lum::taviro

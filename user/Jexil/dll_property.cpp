/* Device properties of drv_jexil (FIDs 108 and 109). */
#include "jexil_variant.h"

#include <string.h>

#include "taviro_prop.h"

namespace lum::taviro {

#define JEX_AO_RANGES 4u
#define JEX_FEATURE_FLAGS 35u
#define JEX_MAX_AI_RATE 100000u
#define JEX_DIO_CHANNELS 16u
#define JEX_DIO_PORTS 2u
#define JEX_ALL_SINGLE_ENDED 0x0000u
#define JEX_ALL_PAIRS 0xFFFFu

/* the output ranges, all with the internal reference */
static const AORANGESET ao_range_lst_b[JEX_AO_RANGES] = {
    {JEX_AO_RANGES, 0, 0, 0, 5.0f, 0.0f},
    {JEX_AO_RANGES, 0, 0, 0, 10.0f, 0.0f},
    {JEX_AO_RANGES, 0, 0, 0, 5.0f, -5.0f},
    {JEX_AO_RANGES, 0, 0, 0, 10.0f, -10.0f},
};

/* a 4-byte value to the caller; without a buffer: 59 (the frame's policy for this board) */
static INT32S Give32(PT_DeviceGetParam* p, INT32U value) { return SetUserBuf(p->pData, p->Length, 4, &value); }

/* the stored range of output channel 0, with the number of ranges the board offers */
static INT32S GetChanRange(const DEVICE_DATA* dev, PT_DeviceGetParam* p) {
  AORANGESET rec;
  INT32S rc = GetUserBuf(p->pData, *p->Length, sizeof rec, &rec);
  if (rc != ERR_NONE) return rc;
  if (rec.usChan != 0) return ERR_INVALID_CHANNEL;
  AORANGESET out = dev->ao_range_set[0];
  out.usGainCount = JEX_AO_RANGES;
  return SetUserBuf(p->pData, p->Length, sizeof out, &out);
}

/* the values that belong to the board rather than to the kernel's device information */
static INT32S GetBoardValue(const DEVICE_DATA* dev, const TaviroVariant* v, PT_DeviceGetParam* p) {
  switch (p->nID) {
    case PROP_AI_CHAN_CONFIG:
      return Give32(p, dev->sd_mask);
    case PROP_PACER_RATE:
      return Give32(p, dev->sample_rate);
    case PROP_AI_FIFO_SIZE:
      return Give32(p, v->fifo_size);
    case PROP_AO_RANGE_LIST:
      return SetUserBuf(p->pData, p->Length, sizeof ao_range_lst_b, ao_range_lst_b);
    case PROP_AO_CHAN_RANGE:
      return GetChanRange(dev, p);
    case PROP_DI_CHAN_COUNT:
    case PROP_DO_CHAN_COUNT:
      return Give32(p, JEX_DIO_CHANNELS);
    case PROP_DI_PORT_COUNT:
    case PROP_DO_PORT_COUNT:
      return Give32(p, JEX_DIO_PORTS);
    case PROP_FEATURE_FLAGS:
      return Give32(p, JEX_FEATURE_FLAGS);
    case PROP_MAX_AI_RATE:
      return Give32(p, JEX_MAX_AI_RATE);
    default:
      return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

/* the identifiers GetBoardValue serves; the others are the kernel's device information or not
 * served at all */
static INT8U IsBoardValue(INT16U id) {
  static const INT16U ids[] = {PROP_AI_CHAN_CONFIG, PROP_PACER_RATE,    PROP_AI_FIFO_SIZE,  PROP_AO_RANGE_LIST,
                               PROP_AO_CHAN_RANGE,  PROP_DI_CHAN_COUNT, PROP_DI_PORT_COUNT, PROP_FEATURE_FLAGS,
                               PROP_MAX_AI_RATE,    PROP_DO_CHAN_COUNT, PROP_DO_PORT_COUNT};
  for (size_t i = 0; i < sizeof ids / sizeof ids[0]; i++)
    if (ids[i] == id) return 1;
  return 0;
}

DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T phandle, PT_DeviceGetParam* lpDeviceGetParam) {
  const DEVICE_DATA* dev = (const DEVICE_DATA*)phandle;
  PT_DeviceGetParam* p = lpDeviceGetParam;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (p == NULL || p->Length == NULL) return ERR_INVALID_PARAM;
  INT32U info;
  if (TavDevinfoProperty(dev, p->nID, &info)) return Give32(p, info);
  if (!IsBoardValue(p->nID)) return ERR_PROPERTY_NOT_SUPPORTED;
  const TaviroVariant* v = FindVariant(dev->device_type);
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  return GetBoardValue(dev, v, p);
}

/* 9: all channels single-ended or all in pairs; nothing in between */
static INT32S SetChanConfig(DEVICE_DATA* dev, const TaviroVariant* v, const PT_DeviceSetParam* p, VOID* work) {
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  INT32U mask;
  INT32S rc = TavPropTake32(p, work, &mask);
  if (rc != ERR_NONE) return rc;
  if (mask != JEX_ALL_SINGLE_ENDED && mask != JEX_ALL_PAIRS) return ERR_INVALID_PARAM;
  dev->sd_mask = mask;
  return ERR_NONE;
}

/* 10: up to the board's pacer limit */
static INT32S SetPacerRate(DEVICE_DATA* dev, const TaviroVariant* v, const PT_DeviceSetParam* p, VOID* work) {
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  INT32U rate;
  INT32S rc = TavPropTake32(p, work, &rate);
  return rc != ERR_NONE ? rc : TavPropPacerRate(dev, rate, v->pacer_limit);
}

/* 17: output channel 0 only */
static INT32S SetChanRange(DEVICE_DATA* dev, const TaviroVariant* v, const PT_DeviceSetParam* p, VOID* work) {
  INT32S rc = GetUserBuf(p->pData, p->Length, sizeof(AORANGESET), work);
  if (rc != ERR_NONE) return rc;
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  AORANGESET rec;
  memcpy(&rec, work, sizeof rec);
  return rec.usChan != 0 ? ERR_INVALID_CHANNEL : TavPropAORange(dev, &rec);
}

DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T phandle, PT_DeviceSetParam* lpDeviceSetParam) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  INT32S rc;
  VOID* work = TavPropBegin(lpDeviceSetParam, &rc);
  if (work == NULL) return rc;
  const TaviroVariant* v = FindVariant(dev->device_type);
  const INT16U id = lpDeviceSetParam->nID;
  if (id == PROP_AI_CHAN_CONFIG)
    rc = SetChanConfig(dev, v, lpDeviceSetParam, work);
  else if (id == PROP_PACER_RATE)
    rc = SetPacerRate(dev, v, lpDeviceSetParam, work);
  else if (id == PROP_AO_CHAN_RANGE)
    rc = SetChanRange(dev, v, lpDeviceSetParam, work);
  else
    rc = ERR_PROPERTY_NOT_SUPPORTED; /* every other identifier, the read-only ones included */
  lum_free(work);
  return rc;
}

}  // namespace lum::taviro

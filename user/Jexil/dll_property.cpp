/* Device properties of drv_jexil (FIDs 108 and 109). */
#include "jexil_variant.h"

#include <string.h>

#include "taviro_prop.h"

namespace lum::taviro {

// Answers property reads and carries out property writes for the board. A read is tried first
// against the general device information and then against the constant board record built from
// these values. A write gets a work buffer, is dispatched by identifier to one of three setters,
// and releases the buffer at a single exit. The setters work on the DEVICE_DATA behind the handle.
#define JEX_FEATURE_FLAGS 35u
#define JEX_MAX_AI_RATE 100000u
#define JEX_DIO_CHANNELS 16u
#define JEX_DIO_PORTS 2u
#define JEX_ALL_SINGLE_ENDED 0x0000u
#define JEX_ALL_PAIRS 0xFFFFu

/* what the board answers itself */
static const TavPropBoard kProps = {.fifo_size = 1024, .dio_channels = JEX_DIO_CHANNELS, .dio_ports = JEX_DIO_PORTS,
                                    .feature_flags = JEX_FEATURE_FLAGS, .max_ai_rate = JEX_MAX_AI_RATE,
                                    .ao_ranges = tav_ao_ranges_16bit, .n_ao_ranges = 4, .ao_channels = 1,
                                    .chan_config_mask = 0xFFFFFFFFu};

DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T phandle, PT_DeviceGetParam* lpDeviceGetParam) {
  const DEVICE_DATA* dev = (const DEVICE_DATA*)phandle;
  PT_DeviceGetParam* p = lpDeviceGetParam;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (p == NULL || p->Length == NULL) return ERR_INVALID_PARAM;
  INT32U info;
  // Tried before the variant lookup, so these properties are answered even for a device type
  // without a variant row.
  if (TavDevinfoProperty(dev, p->nID, &info)) return TavGive32(p, info);
  // An unknown identifier is reported ahead of an unknown board when both apply.
  if (!TavIsBoardProperty(p->nID)) return ERR_PROPERTY_NOT_SUPPORTED;
  if (FindVariant(dev->device_type) == NULL) return ERR_BOARD_NOT_SUPPORTED;
  return TavBoardProperty(dev, kProps, p);
}

/* 9: all channels single-ended or all in pairs; nothing in between */
static INT32S SetChanConfig(DEVICE_DATA* dev, const TaviroVariant* v, const PT_DeviceSetParam* p, VOID* work) {
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  INT32U mask;
  INT32S rc = TavPropTake32(p, work, &mask);
  if (rc != ERR_NONE) return rc;
  // A mixed mask such as 0x0003 is refused here, before the store, so sd_mask keeps its previous
  // value.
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
  // The buffer is checked before the variant here, so a bad buffer on an unknown board returns the
  // buffer's error, not ERR_BOARD_NOT_SUPPORTED.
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
  // On NULL the reason is already in rc and there is nothing to free; after this point every path
  // must reach lum_free.
  VOID* work = TavPropBegin(lpDeviceSetParam, &rc);
  if (work == NULL) return rc;
  // May be NULL: each setter checks it, so an unsupported identifier still gets its own error on
  // an unknown board.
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

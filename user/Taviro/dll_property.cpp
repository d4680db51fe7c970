/* Device properties of drv_taviro (FIDs 108 and 109). */
#include "taviro_variants.h"

#include <string.h>

#include "taviro_prop.h"

namespace lum::taviro {

// Reads and writes device properties by number, with the board's variant row deciding whether a
// type has the property. A read is first offered to TavDevinfoProperty and reaches the switch only
// when that declines. A write gets a work buffer from TavPropBegin, passes it to one setter and
// frees it at the common exit. The channel mask set here is kept in the device record, where a
// later read finds it.
#define TAV_AO_RANGES 2u
#define TAV_FEATURE_FLAGS 35u
#define TAV_MAX_AI_RATE 1000000u
#define TAV_DIO_CHANNELS 16u
#define TAV_DIO_PORTS 2u

static INT32S Out32(PT_DeviceGetParam* p, INT32U value) { return SetUserBuf(p->pData, p->Length, 4, &value); }

/* an answer that only some of the known types have: 24 for a type this plug-in does not know,
 * `missing` for a known type without it, 0 when the type has it */
static INT32S Served(const TaviroVariant* v, INT8U has, INT32S missing) {
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  return has ? ERR_NONE : missing;
}

// The record is both question and answer: the caller names the channel in usChan and gets that
// channel's stored range back. A size query is answered before the type or channel is looked at.
static INT32S GetAORange(DEVICE_DATA* dev, const TaviroVariant* v, PT_DeviceGetParam* p) {
  if (p->pData == NULL) return SetUserBuf(NULL, p->Length, sizeof(AORANGESET), NULL); /* size query */
  AORANGESET rec;
  INT32S rc = GetUserBuf(p->pData, *p->Length, sizeof rec, &rec);
  if (rc != ERR_NONE) return rc;
  rc = Served(v, v != NULL && v->ao_channels > 0, ERR_PROPERTY_NOT_SUPPORTED);
  if (rc != ERR_NONE) return rc;
  // ao_range_set holds two entries, which sets this bound.
  if (rec.usChan > 1) return ERR_INVALID_CHANNEL;
  // Filling in usGainCount on a copy leaves the stored range as it was.
  AORANGESET out = dev->ao_range_set[rec.usChan];
  out.usGainCount = TAV_AO_RANGES;
  return SetUserBuf(p->pData, p->Length, sizeof out, &out);
}

DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T phandle, PT_DeviceGetParam* lpDeviceGetParam) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  PT_DeviceGetParam* p = lpDeviceGetParam;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (p == NULL || p->Length == NULL) return ERR_INVALID_PARAM;
  const TaviroVariant* v = FindVariant(dev->device_type);
  INT32U info;
  // This comes before the Served checks, so a property answered here does not need a known
  // variant.
  if (TavDevinfoProperty(dev, p->nID, &info)) return Out32(p, info);
  INT32S rc;
  switch (p->nID) {
    case PROP_AI_CHAN_CONFIG:
      // The null test is repeated here because the arguments are evaluated before Served can
      // refuse a missing row.
      rc = Served(v, v != NULL && !v->belvane, ERR_PROPERTY_NOT_SUPPORTED);
      return rc != ERR_NONE ? rc : Out32(p, dev->sd_mask);
    case PROP_PACER_RATE:
      return Out32(p, dev->sample_rate);
    case PROP_AI_FIFO_SIZE:
      // With `has` fixed at 1 only an unknown type is refused, which must happen before
      // v->fifo_size is read.
      rc = Served(v, 1, ERR_NONE);
      return rc != ERR_NONE ? rc : Out32(p, v->fifo_size);
    case PROP_AO_RANGE_LIST: {
      rc = Served(v, v != NULL && v->ao_channels > 0, ERR_PROPERTY_NOT_SUPPORTED);
      if (rc != ERR_NONE) return rc;
      const AORANGESET ranges[2] = {{TAV_AO_RANGES, 0, 0, 0, 5.0f, 0.0f}, {TAV_AO_RANGES, 0, 0, 0, 10.0f, 0.0f}};
      return SetUserBuf(p->pData, p->Length, sizeof ranges, ranges);
    }
    case PROP_AO_CHAN_RANGE:
      return GetAORange(dev, v, p);
    case PROP_DI_CHAN_COUNT:
    case PROP_DO_CHAN_COUNT:
      rc = Served(v, v != NULL && v->has_dio_counter, ERR_PROPERTY_NOT_SUPPORTED);
      return rc != ERR_NONE ? rc : Out32(p, TAV_DIO_CHANNELS);
    case PROP_DI_PORT_COUNT:
    case PROP_DO_PORT_COUNT:
      rc = Served(v, v != NULL && v->has_dio_counter, ERR_PROPERTY_NOT_SUPPORTED);
      return rc != ERR_NONE ? rc : Out32(p, TAV_DIO_PORTS);
    case PROP_FEATURE_FLAGS:
      // Corvix types get the function code here, not the property code that the other cases use.
      rc = Served(v, v != NULL && !v->corvix, ERR_FUNCTION_NOT_SUPPORTED);
      return rc != ERR_NONE ? rc : Out32(p, TAV_FEATURE_FLAGS);
    case PROP_MAX_AI_RATE:
      rc = Served(v, v != NULL && !v->corvix, ERR_PROPERTY_NOT_SUPPORTED);
      return rc != ERR_NONE ? rc : Out32(p, TAV_MAX_AI_RATE);
    default:
      return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

/* every channel of a pair that has one member set gets the other too */
static INT32U CompletePairs(INT32U mask, INT16U phys) {
  INT32U out = mask;
  for (INT32U n = 0; n < phys && n < 32u; n++) {
    // n ^ 1 flips the lowest bit, so channels pair as 0 and 1, 2 and 3: mask 0x5 becomes 0xF.
    if (mask & (1u << n)) out |= 1u << (n ^ 1u);
  }
  return out;
}

static INT32S SetChanConfig(DEVICE_DATA* dev, const TaviroVariant* v, const PT_DeviceSetParam* p, VOID* work) {
  INT32S rc = Served(v, v != NULL && !v->belvane, ERR_PROPERTY_NOT_SUPPORTED);
  if (rc != ERR_NONE) return rc;
  INT32U mask;
  rc = TavPropTake32(p, work, &mask);
  if (rc != ERR_NONE) return rc;
  // Bits beyond the physical channels are dropped: with 16 channels 0x10001 becomes 0x1, and
  // CompletePairs then makes it 0x3. A 32-channel type skips this, as shifting a 32-bit value by
  // 32 is undefined.
  if (v->phys_chans < 32u) mask &= (1u << v->phys_chans) - 1u;
  dev->sd_mask = CompletePairs(mask, v->phys_chans);
  return ERR_NONE;
}

static INT32S SetPacerRate(DEVICE_DATA* dev, const TaviroVariant* v, const PT_DeviceSetParam* p, VOID* work) {
  INT32U rate;
  INT32S rc = TavPropTake32(p, work, &rate);
  if (rc != ERR_NONE) return rc;
  /* the limit is the variant's: a type this plug-in does not know has none */
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  // High-gain types have their limit worked out for the device by GetMaxRate; the others use the
  // fixed one in their row.
  const INT32U limit = v->high_gain ? GetMaxRate((PTR_T)dev) : v->pacer_limit;
  return TavPropPacerRate(dev, rate, limit);
}

// Failures are reported in the order buffer, type, channel, and the range is handed on only after
// all three pass.
static INT32S SetAORange(DEVICE_DATA* dev, const TaviroVariant* v, const PT_DeviceSetParam* p, VOID* work) {
  INT32S rc = GetUserBuf(p->pData, p->Length, sizeof(AORANGESET), work);
  if (rc != ERR_NONE) return rc;
  AORANGESET rec;
  memcpy(&rec, work, sizeof rec);
  rc = Served(v, v != NULL && v->ao_channels > 0, ERR_PROPERTY_NOT_SUPPORTED);
  if (rc != ERR_NONE) return rc;
  if (rec.usChan > 1) return ERR_INVALID_CHANNEL;
  return TavPropAORange(dev, &rec);
}

DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T phandle, PT_DeviceSetParam* lpDeviceSetParam) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  const PT_DeviceSetParam* p = lpDeviceSetParam;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  INT32S rc;
  // p is not tested before this call, and p->nID is read only once a buffer has come back. On
  // NULL, rc already holds the answer.
  VOID* work = TavPropBegin(p, &rc);
  if (work == NULL) return rc;
  const TaviroVariant* v = FindVariant(dev->device_type);
  switch (p->nID) {
    case PROP_AI_CHAN_CONFIG:
      rc = SetChanConfig(dev, v, p, work);
      break;
    case PROP_PACER_RATE:
      rc = SetPacerRate(dev, v, p, work);
      break;
    case PROP_AO_CHAN_RANGE:
      rc = SetAORange(dev, v, p, work);
      break;
    default:
      rc = ERR_PROPERTY_NOT_SUPPORTED;
      break;
  }
  // Each case sets rc and breaks instead of returning, so the buffer is released on failure too.
  lum_free(work);
  return rc;
}

}  // namespace lum::taviro

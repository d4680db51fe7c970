/* Open and close through the frame, and the device properties (FIDs 0, 1, 108, 109). */
#include <unistd.h>

#include <cstring>

#include "UDravel.h"
#include "dravel_ao.h"
#include "scope.h"

namespace lum::dravel {

namespace {

/* the ranges of property 16 */
constexpr AORANGESET ao_range_set[4] = {
    {4, 0, 0, 0, 5.0f, 0.0f},
    {4, 0, 0, 0, 10.0f, 0.0f},
    {4, 0, 0, 0, 5.0f, -5.0f},
    {4, 0, 0, 0, 10.0f, -10.0f},
};
// Four records of 16 bytes each; a change in the padding or fields of AORANGESET stops the build
// here instead of altering what callers receive.
static_assert(sizeof ao_range_set == 64, "property 16 hands out 64 bytes");

constexpr INT32U kDioChannels = 16, kDioPorts = 2, kFeatureFlags = 35, kMaxAiRate = 1000000;
constexpr INT16U kLastPropertyId = 54;

// The value is a by-value parameter, so its address stays valid for the whole SetUserBuf call.
INT32S Out32(const PT_DeviceGetParam& p, INT32U value) { return SetUserBuf(p.pData, p.Length, 4, &value); }

/* the pacer rate its divisors give (0 before any were computed) */
INT32U PacerRate(const DEVICE_DATA* dev) {
  // The largest product, 65535 * 65535 = 4294836225, is still below 2^32. The division below
  // truncates, so the reported rate can be a fraction of a hertz low.
  const INT32U product = (INT32U)dev->divisor1 * (INT32U)dev->divisor2; /* fits: both are 16 bits */
  return product ? (INT32U)kPacerClockMHz * 1000000u / product : 0;
}

/* a set even bit sets its odd partner and a set odd bit its even one, for channels 0 to 7 */
INT32U CompletePairs(INT32U mask) {
  // Each step tests one pair: mask 0x05 becomes 0x07 at channel 0 and 0x0F at channel 2. Bits 8 to
  // 15 pass through unchanged, and higher ones are dropped at the end.
  for (INT16U ch = 0; ch < 8; ch += 2)
    if (mask & (3u << ch)) mask |= 3u << ch;
  return mask & 0xFFFFu;
}

}  // namespace

}  // namespace lum::dravel

using namespace lum;
using namespace lum::dravel;

extern "C" {

DLL_EXPORT INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle) {
  return lum_device_open(&lum_profile, filename, phandle, sizeof(DEVICE_DATA));
}

DLL_EXPORT INT32S DLL_DeviceClose(PTR_T* phandle) { return lum_device_close(phandle); }

DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T phandle, PT_DeviceGetParam* lpDeviceGetParam) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpDeviceGetParam == nullptr || lpDeviceGetParam->Length == nullptr) return ERR_INVALID_PARAM;
  const PT_DeviceGetParam& p = *lpDeviceGetParam;
  if (p.pData == nullptr) return ERR_NULL_POINTER;
  if (p.nID > kLastPropertyId) return ERR_PROPERTY_NOT_SUPPORTED;
  const Variant* v = FindVariant(dev->device_type);
  // A device type without a variant entry can still read the analog output properties, whereas
  // user_ao_range_set refuses to set a range for it.
  const bool ao_props = v == nullptr || v->ao_properties;
  switch (p.nID) {
    case PROP_BOARD_ID: return Out32(p, dev->devinfo.switchID);
    case PROP_IO_BASE: return Out32(p, dev->devinfo.iobase);
    case PROP_IRQ: return Out32(p, dev->devinfo.irq);
    case PROP_PCI_BUS: return Out32(p, dev->devinfo.pci_bus);
    case PROP_PCI_SLOT: return Out32(p, dev->devinfo.pci_slot);
    case PROP_AI_CHAN_CONFIG: return Out32(p, dev->sd_mask);
    // This is the rate the stored divisors really produce, which can differ from the requested one
    // kept in sample_rate.
    case PROP_PACER_RATE: return Out32(p, PacerRate(dev));
    case PROP_AO_RANGE_LIST:
      if (!ao_props) return ERR_PROPERTY_NOT_SUPPORTED;
      return SetUserBuf(p.pData, p.Length, sizeof ao_range_set, ao_range_set);
    case PROP_AO_CHAN_RANGE: {
      if (!ao_props) return ERR_PROPERTY_NOT_SUPPORTED;
      /* the caller's record names the channel: it must be there before it is read */
      if (*p.Length < sizeof(AORANGESET)) return ERR_INVALID_PARAM;
      AORANGESET r;
      // Copied bytewise because the caller's buffer need not be aligned for the record.
      std::memcpy(&r, p.pData, sizeof r);
      if (r.usChan >= kAoChannels) return ERR_INVALID_CHANNEL;
      // The channel is the only input taken from the caller's record; the other fields are
      // replaced with the stored state.
      const INT16U c = r.usChan;
      r = AORANGESET{4, dev->ao_src[c], dev->output_type[c], c, dev->ao_max_vol[c], dev->ao_min_vol[c]};
      return SetUserBuf(p.pData, p.Length, sizeof r, &r);
    }
    case PROP_DI_CHAN_COUNT:
    case PROP_DO_CHAN_COUNT: return Out32(p, kDioChannels);
    case PROP_DI_PORT_COUNT:
    case PROP_DO_PORT_COUNT: return Out32(p, kDioPorts);
    case PROP_FEATURE_FLAGS: return Out32(p, kFeatureFlags);
    case PROP_MAX_AI_RATE: return Out32(p, kMaxAiRate);
    default: return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T phandle, PT_DeviceSetParam* lpDeviceSetParam) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpDeviceSetParam == nullptr) return ERR_INVALID_PARAM;
  const PT_DeviceSetParam& p = *lpDeviceSetParam;
  if (p.pData == nullptr) return ERR_NULL_POINTER;
  /* the work page; only the property's own size is ever copied into it */
  const long page = sysconf(_SC_PAGESIZE);
  // sysconf returns -1 on failure, in which case 4096 bytes are used. The copies below need 4 or
  // 16 bytes.
  WorkArray<INT8U> page_buf(page > 0 ? (size_t)page : 4096u);
  if (!page_buf) return ERR_MEMORY_ALLOC;
  VOID* work = page_buf.get();

  switch (p.nID) {
    case PROP_AI_CHAN_CONFIG: {
      // A non-zero result from GetUserBuf ends the call before the device state is touched; the
      // other cases follow the same pattern.
      if (INT32S rc = GetUserBuf(p.pData, p.Length, 4, work)) return rc;
      INT32U mask;
      std::memcpy(&mask, work, 4);
      // The completed mask is what a later read returns: writing 0x01 reads back as 0x03.
      dev->sd_mask = CompletePairs(mask);
      return ERR_NONE;
    }
    case PROP_PACER_RATE: {
      if (INT32S rc = GetUserBuf(p.pData, p.Length, 4, work)) return rc;
      INT32U rate;
      std::memcpy(&rate, work, 4);
      // Refused before anything is stored, so sample_rate and the two divisors keep describing the
      // same setting.
      if (rate > kMaxRate) return ERR_INVALID_PARAM;
      dev->sample_rate = rate;
      // The divisors must be stored first, since PacerSetup receives only the device record and a
      // 0, not the rate.
      GetPacerRate(kPacerClockMHz, rate, &dev->divisor1, &dev->divisor2);
      PacerSetup(dev, 0);
      return ERR_NONE;
    }
    case PROP_AO_CHAN_RANGE: {
      if (INT32S rc = GetUserBuf(p.pData, p.Length, sizeof(AORANGESET), work)) return rc;
      AORANGESET r;
      std::memcpy(&r, work, sizeof r);
      // The channel, source, type and voltage checks are all made in this call, and its error code
      // goes straight to the caller. DLL_AOConfig ends in the same function, so both routes obey
      // the same range rules.
      return user_ao_range_set(dev, r.usAOType, r.usChan, r.usAOSource, r.fAOMax, r.fAOMin);
    }
    default: return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

}  // extern "C"

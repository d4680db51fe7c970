/*
 * Device properties. The exported operations take the property's fields as separate arguments;
 * FIDs 108 and 109 unpack them from the caller's PT record. A get copies the value when the
 * buffer holds it (a short buffer gets 10, and no size); a set ignores the length given and
 * takes the property's own size.
 */
#include <math.h>
#include <string.h>

#include "UEskran.h"

namespace lum::eskran {
namespace {

constexpr INT16U PROP_LIMIT = 95; /* identifiers at or above it are none of this board's */
constexpr INT32U CHAN_CONFIG_DIFFERENTIAL = 0xFFFF;

/* pacer rate the divisors give; 0 while either is 0 */
INT32U PacerRate(const DEVICE_DATA* dev) {
  if (dev->divisor1 == 0 || dev->divisor2 == 0) return 0;
  return dev->timer_clock / (static_cast<INT32U>(dev->divisor1) * dev->divisor2);
}

INT32S Give32(VOID* buffer, INT32U* length, INT32U value) { return SetUserBuf(buffer, length, 4, &value); }
INT32S GiveF32(VOID* buffer, INT32U* length, FP32 value) { return SetUserBuf(buffer, length, 4, &value); }

INT32S SetPacerRate(DEVICE_DATA* dev, INT32U rate) {
  /* the divisor search needs a rate the pacer can make */
  if (rate == 0 || rate > MAX_AI_RATE) return ERR_INVALID_PARAM;
  INT16U d1 = 0, d2 = 0;
  GetPacerRate(static_cast<INT16U>(dev->timer_clock / 1000000u), rate, &d1, &d2);
  dev->divisor1 = d1;
  dev->divisor2 = d2;
  if (dev->ai_start_status) PacerSetup(dev, 1);
  return ERR_NONE;
}

}  // namespace

INT32S SetPropertyEntry(PTR_T handle, PT_DeviceSetParam* rec) {
  if (rec == nullptr) return ERR_INVALID_PARAM;
  return DLL_DeviceSetProperty(handle, rec->nID, rec->pData, rec->Length);
}

INT32S GetPropertyEntry(PTR_T handle, PT_DeviceGetParam* rec) {
  if (rec == nullptr) return ERR_INVALID_PARAM;
  return DLL_DeviceGetProperty(handle, rec->nID, rec->pData, rec->Length);
}

extern "C" DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T handle, INT16U nID, VOID* pBuffer, INT32U* pLength) {
  if (pBuffer == nullptr || pLength == nullptr) return ERR_NULL_POINTER;
  const DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (nID >= PROP_LIMIT) return ERR_PROPERTY_NOT_SUPPORTED;
  switch (nID) {
    case PROP_BOARD_ID: return Give32(pBuffer, pLength, dev->board_id);
    case PROP_IO_BASE: return Give32(pBuffer, pLength, dev->io_base);
    case PROP_IRQ: return Give32(pBuffer, pLength, dev->irq);
    case PROP_PCI_BUS: return Give32(pBuffer, pLength, dev->pci_bus);
    case PROP_PCI_SLOT: return Give32(pBuffer, pLength, dev->pci_slot);
    case PROP_AI_CHAN_CONFIG: return Give32(pBuffer, pLength, dev->ai_chan_config);
    case PROP_PACER_RATE: return Give32(pBuffer, pLength, PacerRate(dev));
    case PROP_DI_CHAN_COUNT: return Give32(pBuffer, pLength, dev->di_max_port_num * 8u);
    case PROP_DI_PORT_COUNT: return Give32(pBuffer, pLength, dev->di_max_port_num);
    case PROP_MAX_AI_RATE: return GiveF32(pBuffer, pLength, static_cast<FP32>(MAX_AI_RATE));
    case PROP_DO_CHAN_COUNT: return Give32(pBuffer, pLength, dev->do_max_port_num * 8u);
    case PROP_DO_PORT_COUNT: return Give32(pBuffer, pLength, dev->do_max_port_num);
    case PROP_TIMER_CLOCK: return GiveF32(pBuffer, pLength, static_cast<FP32>(dev->timer_clock));
    default: return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

extern "C" DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T handle, INT16U nID, VOID* pBuffer, INT32U dwLength) {
  (VOID) dwLength; /* hosts pass 0 with a valid value: the property's own size is taken */
  if (pBuffer == nullptr) return ERR_NULL_POINTER;
  DEVICE_DATA* dev = Device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  switch (nID) {
    case PROP_TIMER_CLOCK: {
      FP32 clock = 0.0f;
      memcpy(&clock, pBuffer, sizeof clock);
      /* its integer part, compared as a float: a NaN or a huge value is never converted */
      clock = truncf(clock);
      if (clock == 1.0e6f) {
        dev->timer_clock = 1000000;
      } else if (clock == 1.0e7f) {
        dev->timer_clock = 10000000;
      } else {
        return ERR_INVALID_PARAM;
      }
      return ERR_NONE;
    }
    case PROP_AI_CHAN_CONFIG: {
      INT32U config = 0;
      memcpy(&config, pBuffer, sizeof config);
      if (config == CHAN_CONFIG_DIFFERENTIAL) {
        dev->ai_chan_config = CHAN_CONFIG_DIFFERENTIAL;
        dev->max_ai_chan_num = 8;
      } else if (config == 0) {
        dev->ai_chan_config = 0;
        dev->max_ai_chan_num = 16;
      } else {
        return ERR_INVALID_PARAM;
      }
      return ERR_NONE;
    }
    case PROP_PACER_RATE: {
      INT32U rate = 0;
      memcpy(&rate, pBuffer, sizeof rate);
      return SetPacerRate(dev, rate);
    }
    default: return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

}  // namespace lum::eskran

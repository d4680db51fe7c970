/* Open and close through the frame, and the device properties (FIDs 0, 1, 108, 109). */
#include <cstring>

#include "ULorvek.h"

namespace lum::lorvek {

namespace {

// Each scalar property goes out as 4 bytes, whatever the width of the field it comes from; the
// address passed is that of this call's own copy.
INT32S Out32(const PT_DeviceGetParam& p, INT32U value) { return SetUserBuf(p.pData, p.Length, 4, &value); }

/* the pacer rate its divisors give (0 before any were computed) */
INT32U PacerRate(const DEVICE_DATA* dev) {
  const INT32U product = (INT32U)dev->divisor1 * (INT32U)dev->divisor2; /* fits: both are 16 bits */
  // The division truncates: divisors 10 and 100 give kPacerBaseHz / 1000 without its fraction. The
  // test keeps a zero divisor from dividing by zero.
  return product ? kPacerBaseHz / product : 0;
}

}  // namespace

}  // namespace lum::lorvek

using namespace lum;
using namespace lum::lorvek;

extern "C" {

DLL_EXPORT INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle) {
  return lum_device_open(&lum_profile, filename, phandle, sizeof(DEVICE_DATA));
}

DLL_EXPORT INT32S DLL_DeviceClose(PTR_T* phandle) { return lum_device_close(phandle); }

DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T phandle, PT_DeviceGetParam* lpDeviceGetParam) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpDeviceGetParam == nullptr) return ERR_INVALID_PARAM;
  const PT_DeviceGetParam& p = *lpDeviceGetParam;
  // The pointers are checked before the ID, so an unknown property with a null pData answers
  // ERR_NULL_POINTER.
  if (p.pData == nullptr) return ERR_NULL_POINTER;
  if (p.Length == nullptr) return ERR_INVALID_PARAM;
  switch (p.nID) {
    case PROP_BOARD_ID: return Out32(p, dev->devinfo.switchID);
    case PROP_IO_BASE: return Out32(p, dev->devinfo.iobase);
    case PROP_IRQ: return Out32(p, dev->devinfo.irq);
    case PROP_PCI_BUS: return Out32(p, dev->devinfo.pci_bus);
    case PROP_PCI_SLOT: return Out32(p, dev->devinfo.pci_slot);
    // The mask goes out whole, in its own size rather than as one 32-bit value.
    case PROP_AI_CHAN_CONFIG: return SetUserBuf(p.pData, p.Length, sizeof dev->sd_mask, dev->sd_mask);
    // The rate is worked out from the divisors, not read from sample_rate, so it can differ from
    // the rate that was asked for.
    case PROP_PACER_RATE: return Out32(p, PacerRate(dev));
    case PROP_AI_FIFO_SIZE: return Out32(p, kFifoSize);
    default: return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T phandle, PT_DeviceSetParam* lpDeviceSetParam) {
  DEVICE_DATA* dev = Dev(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (lpDeviceSetParam == nullptr) return ERR_INVALID_PARAM;
  const PT_DeviceSetParam& p = *lpDeviceSetParam;
  if (p.pData == nullptr) return ERR_NULL_POINTER;
  switch (p.nID) {
    case PROP_AI_CHAN_CONFIG: {
      // The mask is read and completed in a local, so a failed copy leaves the stored one as it
      // was.
      INT32U mask[2];
      if (INT32S rc = GetUserBuf(p.pData, p.Length, sizeof mask, mask)) return rc;
      /* a pair is two channels: whichever of them the caller named, both are marked */
      CompletePairs(mask);
      // No register is written here. The next range set counts its logical channels and plans its
      // scan from this mask.
      std::memcpy(dev->sd_mask, mask, sizeof mask);
      return ERR_NONE;
    }
    case PROP_PACER_RATE: {
      INT32U rate;
      if (INT32S rc = GetUserBuf(p.pData, p.Length, sizeof rate, &rate)) return rc;
      dev->sample_rate = rate;
      // A refused rate leaves sample_rate at 0 but the divisors untouched, so the property still
      // reads back the earlier pacer rate.
      if (rate > kMaxRate || rate < kMinRate) {
        dev->sample_rate = 0;
        return ERR_INVALID_PARAM;
      }
      // The divisors must be in the record first, because PacerSetup loads the pacer from there.
      GetPacerRate(kPacerClockMHz, rate, &dev->divisor1, &dev->divisor2);
      PacerSetup(dev, 0);
      return ERR_NONE;
    }
    default: return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

}  // extern "C"

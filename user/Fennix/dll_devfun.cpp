/* Device open (with the board's own initialisation) and close. */
#include "fennix_core.h"

namespace lum::fennix {

namespace {

/* after the frame's open: the identity fields, then what each board needs */
void DeviceInit(DEVICE_DATA* dev) {
  const lum_devinfo& info = dev->devinfo;
  dev->device_type = info.deviceID;
  dev->iobase = info.iobase;
  dev->iolength = info.iolength;
  dev->switch_id = info.switchID;
  dev->pci_slot = info.pci_slot;
  dev->pci_bus = info.pci_bus;
  dev->irq = info.irq;
  dev->device_id = info.deviceID;

  const Variant* v = FindVariant(dev->device_type);
  if (v == nullptr) return;
  if (v->clear_range_at_open) uOutp(fd_of(dev), fennix_reg::kRange, 0); /* every channel 0-5 V */
  if (v->load_cali_at_open)
    for (INT16U ch = 0; ch <= v->max_chan; ++ch) LoadCaliData(dev, ch, GetRangeIndex(dev, ch));
  /* offset 0x04 is the synchronous-output enable only where the board says so; elsewhere it
   * holds channel data, which opening the board must not move */
  if (v->sync_off_at_open) uOutpdw(fd_of(dev), ivaro_reg::kStatus, 0);
}

}  // namespace

}  // namespace lum::fennix

using namespace lum;
using namespace lum::fennix;

extern "C" {

DLL_EXPORT INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle) {
  PTR_T handle = 0;
  const INT32S rc = lum_device_open(&lum_profile, filename, &handle, sizeof(DEVICE_DATA));
  if (rc != ERR_NONE) return rc;
  DeviceInit(device(handle));
  *phandle = handle;
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_DeviceClose(PTR_T* phandle) { return lum_device_close(phandle); }

}  // extern "C"

/* Property steps shared by the Taviro-design plug-ins (taviro_prop.h). */
#include "taviro_core.h"

#include <string.h>
#include <unistd.h>

#include "taviro_prop.h"

namespace lum::taviro {

#define TAV_PACER_CLOCK_MHZ 10u

INT8U TavDevinfoProperty(const DEVICE_DATA* dev, INT16U id, INT32U* value) {
  switch (id) {
    case PROP_BOARD_ID:
      *value = dev->devinfo.switchID;
      return 1;
    case PROP_IO_BASE:
      *value = dev->devinfo.iobase;
      return 1;
    case PROP_IRQ:
      *value = dev->devinfo.irq;
      return 1;
    case PROP_PCI_BUS:
      *value = dev->devinfo.pci_bus;
      return 1;
    case PROP_PCI_SLOT:
      *value = dev->devinfo.pci_slot;
      return 1;
    default:
      return 0;
  }
}

VOID* TavPropBegin(const PT_DeviceSetParam* p, INT32S* rc) {
  *rc = ERR_INVALID_PARAM;
  if (p == NULL) return NULL;
  *rc = ERR_NULL_POINTER;
  if (p->pData == NULL) return NULL;
  long page = sysconf(_SC_PAGESIZE);
  VOID* work = lum_calloc(1, page > 0 ? (size_t)page : 4096u);
  *rc = work != NULL ? ERR_NONE : ERR_MEMORY_ALLOC;
  return work;
}

INT32S TavPropTake32(const PT_DeviceSetParam* p, VOID* work, INT32U* value) {
  INT32S rc = GetUserBuf(p->pData, p->Length, 4, work);
  if (rc != ERR_NONE) return rc;
  memcpy(value, work, sizeof *value);
  return ERR_NONE;
}

INT32S TavPropPacerRate(DEVICE_DATA* dev, INT32U rate, INT32U limit) {
  if (rate > limit) return ERR_INVALID_PARAM;
  dev->sample_rate = rate;
  GetPacerRate(TAV_PACER_CLOCK_MHZ, rate, &dev->divisor1, &dev->divisor2);
  PacerSetup(dev, 0);
  return ERR_NONE;
}

INT32S TavPropAORange(DEVICE_DATA* dev, const AORANGESET* rec) {
  INT32S rc = AORangeSet((PTR_T)dev, rec->usAOType, rec->usChan, rec->usAOSource, rec->fAOMax, rec->fAOMin);
  if (rc != ERR_NONE) return rc;
  dev->ao_range_set[rec->usChan] = *rec;
  return ERR_NONE;
}

}  // namespace lum::taviro

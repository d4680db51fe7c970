/* Property steps shared by the Taviro-design plug-ins (taviro_prop.h). */
#include "taviro_core.h"

#include <string.h>
#include <unistd.h>

#include "taviro_prop.h"

namespace lum::taviro {

// Carries out property sets and gets on the device record. A set obtains its work buffer from
// TavPropBegin, brings a 32-bit value in with TavPropTake32, and then applies a pacer rate or an
// output range. A get is answered from the device information, from the board's constant
// TavPropBoard, or from what earlier sets stored. The two halves meet in the device record:
// sample_rate and ao_range_set are written by the set steps and read back by TavBoardProperty.
#define TAV_PACER_CLOCK_MHZ 10u

// For an identifier outside the switch, value is left untouched, so the caller must test the
// result before using it.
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

// The error is stored ahead of each test, so an early NULL return already carries its reason in
// rc.
VOID* TavPropBegin(const PT_DeviceSetParam* p, INT32S* rc) {
  *rc = ERR_INVALID_PARAM;
  if (p == NULL) return NULL;
  *rc = ERR_NULL_POINTER;
  if (p->pData == NULL) return NULL;
  // sysconf returns -1 on failure; the buffer is then 4096 bytes.
  long page = sysconf(_SC_PAGESIZE);
  VOID* work = lum_calloc(1, page > 0 ? (size_t)page : 4096u);
  *rc = work != NULL ? ERR_NONE : ERR_MEMORY_ALLOC;
  return work;
}

// value is written only after the copy succeeds; work must hold at least 4 bytes.
INT32S TavPropTake32(const PT_DeviceSetParam* p, VOID* work, INT32U* value) {
  INT32S rc = GetUserBuf(p->pData, p->Length, 4, work);
  if (rc != ERR_NONE) return rc;
  memcpy(value, work, sizeof *value);
  return ERR_NONE;
}

// The limit itself is accepted. A refused rate returns before anything is stored, so the old rate
// and divisors stay in force.
INT32S TavPropPacerRate(DEVICE_DATA* dev, INT32U rate, INT32U limit) {
  if (rate > limit) return ERR_INVALID_PARAM;
  dev->sample_rate = rate;
  GetPacerRate(TAV_PACER_CLOCK_MHZ, rate, &dev->divisor1, &dev->divisor2);
  PacerSetup(dev, 0);
  return ERR_NONE;
}

// The record is stored last, so after a refused range PROP_AO_CHAN_RANGE still reports the
// previous one.
INT32S TavPropAORange(DEVICE_DATA* dev, const AORANGESET* rec) {
  INT32S rc = AORangeSet((PTR_T)dev, rec->usAOType, rec->usChan, rec->usAOSource, rec->fAOMax, rec->fAOMin);
  if (rc != ERR_NONE) return rc;
  dev->ao_range_set[rec->usChan] = *rec;
  return ERR_NONE;
}

// The leading 4 must agree with the number of rows, since PROP_AO_RANGE_LIST hands the rows out as
// they are.
const AORANGESET tav_ao_ranges_16bit[4] = {
    {4, 0, 0, 0, 5.0f, 0.0f},
    {4, 0, 0, 0, 10.0f, 0.0f},
    {4, 0, 0, 0, 5.0f, -5.0f},
    {4, 0, 0, 0, 10.0f, -10.0f},
};

INT32S TavGive32(PT_DeviceGetParam* p, INT32U value) { return SetUserBuf(p->pData, p->Length, 4, &value); }

// Keep this list in step with the switch in TavBoardProperty: an identifier present only here ends
// there as ERR_PROPERTY_NOT_SUPPORTED.
INT8U TavIsBoardProperty(INT16U id) {
  static const INT16U ids[] = {PROP_AI_CHAN_CONFIG, PROP_PACER_RATE,    PROP_AI_FIFO_SIZE,  PROP_AO_RANGE_LIST,
                               PROP_AO_CHAN_RANGE,  PROP_DI_CHAN_COUNT, PROP_DI_PORT_COUNT, PROP_FEATURE_FLAGS,
                               PROP_MAX_AI_RATE,    PROP_DO_CHAN_COUNT, PROP_DO_PORT_COUNT};
  for (size_t i = 0; i < sizeof ids / sizeof ids[0]; i++)
    if (ids[i] == id) return 1;
  return 0;
}

/* the stored range of the output the caller's record names, with the number of ranges */
static INT32S GetChanRange(const DEVICE_DATA* dev, const TavPropBoard& b, PT_DeviceGetParam* p) {
  AORANGESET rec;
  // The caller's buffer serves both ways: it names the channel on entry and receives the stored
  // range on return.
  INT32S rc = GetUserBuf(p->pData, *p->Length, sizeof rec, &rec);
  if (rc != ERR_NONE) return rc;
  // With 2 output channels 0 and 1 pass; with none every channel is refused.
  if (rec.usChan >= b.ao_channels) return ERR_INVALID_CHANNEL;
  AORANGESET out = dev->ao_range_set[rec.usChan];
  // The count is set on the copy, because the stored record came from a caller and may hold
  // another number there.
  out.usGainCount = b.n_ao_ranges;
  return SetUserBuf(p->pData, p->Length, sizeof out, &out);
}

INT32S TavBoardProperty(const DEVICE_DATA* dev, const TavPropBoard& b, PT_DeviceGetParam* p) {
  switch (p->nID) {
    case PROP_AI_CHAN_CONFIG:
      return TavGive32(p, dev->sd_mask & b.chan_config_mask);
    case PROP_PACER_RATE:
      return TavGive32(p, dev->sample_rate);
    case PROP_AI_FIFO_SIZE:
      return TavGive32(p, b.fifo_size);
    case PROP_AO_RANGE_LIST:
      return SetUserBuf(p->pData, p->Length, (INT32U)(b.n_ao_ranges * sizeof(AORANGESET)), b.ao_ranges);
    case PROP_AO_CHAN_RANGE:
      return GetChanRange(dev, b, p);
    case PROP_DI_CHAN_COUNT:
    case PROP_DO_CHAN_COUNT:
      return TavGive32(p, b.dio_channels);
    case PROP_DI_PORT_COUNT:
    case PROP_DO_PORT_COUNT:
      return TavGive32(p, b.dio_ports);
    case PROP_FEATURE_FLAGS:
      return TavGive32(p, b.feature_flags);
    case PROP_MAX_AI_RATE:
      return TavGive32(p, b.max_ai_rate);
    default:
      return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

}  // namespace lum::taviro

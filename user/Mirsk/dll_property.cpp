/* Device properties: the values of each form, the output ranges, the firmware version; the
 * pacer rate, the channel pairs and an output range set. */
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Mirsk.h"
#include "scope.h"
#include "usbdaq_math.h"

namespace lum::usbdaq {

constexpr INT32U kFifoSize = 1024;

/* the output range list (property 16), in the order of the range table */
constexpr AORANGESET kAoRangeSet[4] = {
    {4, 0, 0, 0, 5.0f, 0.0f}, {4, 0, 0, 0, 10.0f, 0.0f}, {4, 0, 0, 0, 5.0f, -5.0f}, {4, 0, 0, 0, 10.0f, -10.0f}};

INT32S PacerSetup(DEVICE_DATA* dev, INT32U rate) {
  USB_FAI_SETPACER rec{};
  rec.usTimerClock = Swab16(&dev->usb, dev->base_clk & 0xFFFFu);
  rec.usDivisor = Swab16(&dev->usb, dev->divisor);
  rec.ulSampleRate = Swab32(&dev->usb, rate);
  return UsbCmdStatus(&dev->usb, usbreq::kFaiSetPacer, &rec, sizeof rec);
}

static INT32S give(PT_DeviceGetParam* p, const void* value, INT32U size) {
  return SetUserBuf(p->pData, p->Length, size, value);
}
static INT32S give32(PT_DeviceGetParam* p, INT32U v) { return give(p, &v, sizeof v); }

static INT32S GetOutputRange(DEVICE_DATA* dev, PT_DeviceGetParam* p) {
  if (usb_traits.prop17_msg) printf(usb_traits.prop17_msg, static_cast<int>(sizeof(AORANGESET)));
  if (*p->Length < sizeof(AORANGESET)) { /* the channel is read from the caller's record */
    *p->Length = sizeof(AORANGESET);
    return ERR_INVALID_PARAM;
  }
  const INT16U chan = static_cast<const AORANGESET*>(p->pData)->usChan;
  if (chan > 1) return ERR_INVALID_PARAM;
  AORANGESET r{4, dev->ao_src[chan], dev->output_type[chan], chan, dev->ao_max_vol[chan], dev->ao_min_vol[chan]};
  return give(p, &r, sizeof r);
}

extern "C" DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T phandle, PT_DeviceGetParam* lpDeviceGetParam) {
  PT_DeviceGetParam* p = lpDeviceGetParam;
  if (p == nullptr || p->Length == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (p->pData == nullptr) return ERR_NULL_POINTER;
  const FormInfo* form = dev->form;
  switch (p->nID) {
    case PROP_BOARD_ID:
      if (usb_traits.prop2_requery && ioctl(static_cast<int>(dev->fd), LUM_IOC_DEVINFO, &dev->devinfo) < 0)
        return ERR_DRIVER_IO;
      return give32(p, dev->devinfo.switchID);
    case PROP_AI_CHAN_CONFIG:
      return give32(p, dev->sd_mask);
    case PROP_PACER_RATE:
      return give32(p, form->pacer_actual_rate ? dev->actual_rate : dev->sample_rate);
    case PROP_AI_FIFO_SIZE:
      return give32(p, kFifoSize);
    case PROP_AO_RANGE_LIST:
      return give(p, kAoRangeSet, sizeof kAoRangeSet);
    case PROP_AO_CHAN_RANGE:
      return GetOutputRange(dev, p);
    case PROP_DI_CHAN_COUNT:
    case PROP_DO_CHAN_COUNT:
      return give32(p, 8);
    case PROP_DI_PORT_COUNT:
    case PROP_DO_PORT_COUNT:
      return give32(p, 1);
    case PROP_FEATURE_FLAGS:
      return give(p, form->feature_flags, form->nfeature_flags * 4);
    case PROP_INFO_42:
      return give32(p, 2);
    case PROP_MAX_AI_RATE:
      if (!form->max_rate_served) return ERR_PROPERTY_NOT_SUPPORTED;
      return give32(p, dev->base_clk);
    case PROP_INFO_125:
      return give32(p, form->info125);
    case PROP_INFO_126:
      return give(p, form->info126, form->ninfo126 * 4);
    case PROP_INFO_127:
      return give32(p, 0);
    case PROP_FIRMWARE_VERSION: {
      INT8U text[kUsbVersionLength] = {}; /* the whole answer, whatever the caller's buffer holds */
      INT32S rc = UsbReadPlain(&dev->usb, usbreq::kVersion, text, sizeof text, usb_traits.version_locked);
      if (rc != ERR_NONE) return rc;
      return give(p, text, sizeof text);
    }
    default:
      return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

/* the caller's value, through the working page, into `item` (10 when the caller gives less) */
static INT32S TakeValue(const PT_DeviceSetParam* p, INT8U* page, INT32U size, VOID* item) {
  INT32S rc = GetUserBuf(p->pData, p->Length, size, page);
  if (rc == ERR_NONE) memcpy(item, page, size);
  return rc;
}

extern "C" DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T phandle, PT_DeviceSetParam* lpDeviceSetParam) {
  PT_DeviceSetParam* p = lpDeviceSetParam;
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device_of(phandle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (p->pData == nullptr) return ERR_NULL_POINTER;
  if (usb_traits.set_len0_refused && p->Length == 0) return ERR_INVALID_PARAM;
  /* the value is taken into a working page first; without one the set is refused with 1 */
  long page = sysconf(_SC_PAGESIZE);
  WorkArray<INT8U> work(page > 0 ? static_cast<size_t>(page) : 4096u);
  if (!work) return ERR_MEMORY_ALLOC;
  switch (p->nID) {
    case PROP_PACER_RATE: {
      INT32U rate = 0;
      INT32S rc = TakeValue(p, work.get(), sizeof rate, &rate);
      if (rc != ERR_NONE) return rc;
      dev->sample_rate = rate;
      GetActualRate(kModuleClockMHz, rate, &dev->divisor, &dev->actual_rate);
      /* a refused pacer request is reported: the rate read back would not be the module's */
      return PacerSetup(dev, dev->form->pacer_actual_rate ? dev->actual_rate : dev->sample_rate);
    }
    case PROP_AO_CHAN_RANGE: {
      AORANGESET r{};
      INT32S rc = TakeValue(p, work.get(), sizeof r, &r);
      if (rc != ERR_NONE) return rc;
      if (r.usChan > 1) return ERR_INVALID_CHANNEL;
      return AORangeSet(dev, r.usAOType, r.usChan, r.usAOSource, r.fAOMax, r.fAOMin);
    }
    case PROP_AI_CHAN_CONFIG: {
      if (!dev->form->pairs) return ERR_PROPERTY_NOT_SUPPORTED;
      INT32U mask = 0;
      INT32S rc = TakeValue(p, work.get(), sizeof mask, &mask);
      if (rc != ERR_NONE) return rc;
      /* reaches the module with the next request that carries the channel configuration */
      dev->sd_mask = CompletePairs(static_cast<INT16U>(mask & 0xFFFFu));
      return ERR_NONE;
    }
    default:
      return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

}  // namespace lum::usbdaq

/* Thermocouple readings: the cold-junction temperature, the type's range, burn-out, the
 * compensation and the inverse function; and the measurement of the cold-junction correction. */
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Ostrav.h"
#include "scope.h"

namespace lum::ostrav {

constexpr INT16U kCjcProperty = 8;     /* the kernel's cold-junction record: 7 words */
constexpr INT32U kCjcWords = 7, kCjcSensors = 5;
constexpr INT32U kCjcRetries = 100;    /* queries while the kernel has no samples yet ... */
constexpr useconds_t kCjcPauseUs = 10000; /* ... 10 ms apart: a second at most */
constexpr INT32U kCjcPolls = 200;      /* 2/35 polls for one sensor reading */
constexpr FP32 kMaxCorrection = 10.0f; /* the stored correction's scale, degrees */

/* Clears a thermocouple mark (and the measuring flag) on every way out of a reading. */
class MarkHold {
 public:
  MarkHold(DEVICE_DATA* dev, INT16U chan, INT16U mark) : dev_(dev), chan_(chan) { dev_->usThermoCouple[chan_] = mark; }
  ~MarkHold() {
    dev_->usThermoCouple[chan_] = 0;
    if (measuring_) dev_->usCJCErrorCali = 0;
  }
  MarkHold(const MarkHold&) = delete;
  MarkHold& operator=(const MarkHold&) = delete;
  void measuring() {
    measuring_ = true;
    dev_->usCJCErrorCali = 1;
  }

 private:
  DEVICE_DATA* dev_;
  INT16U chan_;
  bool measuring_ = false;
};

INT32S ReadCjCTemperature(DEVICE_DATA* dev, FP32* fCjcTemperature) {
  if (dev->device_type != BOARD_OSTRAV) return ERR_BOARD_NOT_SUPPORTED;
  INT16U words[kCjcWords];
  INT32U count = 0;
  for (INT32U attempt = 0; count == 0; ++attempt) {
    if (attempt == kCjcRetries) return ERR_USB_TRANSFER; /* the kernel never had a sample */
    if (attempt != 0) usleep(kCjcPauseUs);
    memset(words, 0, sizeof words);
    INT32U length = sizeof words;
    PT_DeviceGetParam req{kCjcProperty, &length, words};
    if (ioctl(static_cast<int>(dev->fd), LUM_IOC_GET_PARAM, &req) != 0) return ERR_USB_TRANSFER;
    if (length < sizeof words) return ERR_USB_TRANSFER; /* a short answer leaves words unset */
    count = words[6];
  }
  if (count > kCjcSensors) count = kCjcSensors; /* the record holds five sensor codes */
  FP32 correction = 0.0f;
  ScaleReading(words[5], kMaxCorrection, 0xFFFF, 0x8000, &correction);
  FP32 max = 0.0f, off = 0.0f;
  for (const INTERNALGAINLIST& g : glGainList)
    if (g.lParam >= 0 && (g.lParam & 0x100)) {
      GetScaleInfo(g.usGainCde, &max, &off);
      break;
    }
  FP32 sum = 0.0f;
  for (INT32U i = 0; i < count; ++i) {
    FP32 v = 0.0f;
    ScaleReading(words[i], max, 0xFFFF, static_cast<INT16U>(off), &v);
    sum += v;
  }
  *fCjcTemperature = sum / static_cast<FP32>(count) * 1000.0f - 273.15f - correction;
  return ERR_NONE;
}

/* the burn-out state of one input: 0 closed, 1 open, or 501 when the module cannot say */
static INT32S BurnTest(DEVICE_DATA* dev, INT16U DasChan) {
  INT32U state = 0;
  if (GetChannelStatus(dev, CHL_STATUS_BURNOUT, DasChan, 1, &state) != 0) return ERR_USB_TRANSFER;
  return state != 0 ? 1 : 0;
}

static const INTERNALGAINLIST* range_of(INT16U gain) {
  const INT32S i = GetGainIndex(gain);
  return i < 0 ? nullptr : &glGainList[i];
}

extern "C" DLL_EXPORT INT32S DLL_TCMuxRead(PTR_T handle, PT_TCMuxRead* lpTCMuxRead) {
  if (handle == 0) return ERR_INVALID_HANDLE;
  if (lpTCMuxRead == nullptr) return ERR_INVALID_PARAM;
  if (lpTCMuxRead->temp == nullptr) return ERR_NULL_POINTER;
  DEVICE_DATA* dev = device_of(handle);
  if (dev->device_type != BOARD_OSTRAV) return ERR_BOARD_NOT_SUPPORTED;
  const INT16U chan = lpTCMuxRead->DasChan, type = lpTCMuxRead->TCType;
  if (chan >= kInputs) return ERR_INVALID_CHANNEL;
  INT16U gain = 0;
  if (type > TC_E || FindBestGain(type, &gain) != 0) return ERR_INVALID_PARAM; /* before any request */

  FP32 cjc = 0.0f;
  if (ReadCjCTemperature(dev, &cjc) != ERR_NONE) return ERR_USB_TRANSFER;
  const FP32 vcj = TcErrorVolts(cjc, type);
  MarkHold mark(dev, chan, static_cast<INT16U>(kUserRanges + type));
  INT32S rc = ConfigInputs(dev, chan, 1, &gain);
  if (rc != ERR_NONE) return rc;

  INT32S result = ERR_NONE;
  FP32 volts = 0.0f;
  bool have_volts = false;
  const INT32U setting = dev->dwBurnOutEnable[chan];
  if (setting != 0) {
    const INT32S burnt = BurnTest(dev, chan);
    if (burnt == ERR_USB_TRANSFER) return burnt;
    if (burnt == 1) {
      result = ERR_BURN_OUT;
      const INTERNALGAINLIST* r = range_of(gain);
      switch (setting) {
        case 1: *lpTCMuxRead->temp = 888888.0f; return result;
        case 2: *lpTCMuxRead->temp = -888888.0f; return result;
        case 3: volts = r->fMaxGainVal; have_volts = true; break;
        case 4: volts = r->fMinGainVal; have_volts = true; break;
        default: return result; /* an unknown setting: the temperature is left as it was */
      }
    }
  }
  if (!have_volts) {
    rc = VoltsOfInputs(dev, chan, 1, &gain, &volts);
    if (rc != ERR_NONE) return rc;
  }
  const FP32 t = TcTemp(volts * 1000.0f + vcj, type);
  *lpTCMuxRead->temp = TempScales(t, lpTCMuxRead->TempScale);
  return result;
}

/* ---------------------------------------------------------------- the cold-junction correction */

static FP32 standard_temperature(INT16U type) {
  constexpr FP32 kSpan[TC_E + 1][2] = {{0, 760}, {0, 1370}, {500, 1750}, {-100, 400}, {500, 1800}, {500, 1750}, {0, 1000}};
  return (kSpan[type][0] + kSpan[type][1]) / 2.0f;
}

/* the module's own cold-junction reading, degrees Celsius: 0, or 3 */
static INT32S measured_cjc(DEVICE_DATA* dev, FP32* t) {
  FP32 sum = 0.0f;
  for (INT32U n = 0; n < 10; ++n) {
    CJC_TEMP_READ_STRUCT rec{};
    INT32U poll = 0;
    for (; poll < kCjcPolls; ++poll) {
      if (USBCtrlIn(&dev->usb, ostreq::kCjcRead.group, ostreq::kCjcRead.command, 0, reinterpret_cast<INT8U*>(&rec),
                    sizeof rec) != ERR_NONE)
        return 3;
      if (rec.ulStatus != 0) break;
    }
    if (poll == kCjcPolls) return 3; /* the sensor never reported */
    FP32 v = 0.0f;
    ScaleReading(static_cast<INT16U>(LE2BE_DWord(rec.ulCjcTemp) & 0xFFFFu), 0.5f, 0xFFFF, 0, &v);
    sum += v;
  }
  *t = sum / 10.0f * 1000.0f - 273.15f;
  return 0;
}

INT32S MeasureCJCError(DEVICE_DATA* dev, INT16U ThermoType, INT16U DasChan, FP32* fCjcErrorTemp) {
  if (ThermoType > TC_E || DasChan >= kInputs) return -1; /* before the module is touched */
  if (ResetAIConversion(dev) != 0) return 1;
  ScopeExit stop{[&] { ResetAIConversion(dev); }};
  if (StartAIConversion(dev) != 0) return 2;
  const FP32 t_std = standard_temperature(ThermoType);
  FP32 t_m = 0.0f;
  if (measured_cjc(dev, &t_m) != 0) return 3;
  const FP32 vcj = TcErrorVolts(t_m, ThermoType);
  INT16U gain = 0;
  if (FindBestGain(ThermoType, &gain) != 0) return 4;
  MarkHold mark(dev, DasChan, static_cast<INT16U>(kUserRanges + ThermoType));
  mark.measuring();
  if (ConfigInputs(dev, DasChan, 1, &gain) != ERR_NONE) return 5;
  FP32 sum = 0.0f;
  for (INT32U n = 0; n < 5; ++n) {
    FP32 v = 0.0f;
    if (VoltsOfInputs(dev, DasChan, 1, &gain, &v) != ERR_NONE) return 8;
    sum += v;
  }
  const FP32 e_total = sum / 5.0f * 1000.0f + vcj;
  const FP32 e_std = TcErrorVolts(t_std, ThermoType);
  const FP32 t_true = TcTemp(vcj - (e_total - e_std), ThermoType);
  const FP32 correction = t_m - t_true;
  *fCjcErrorTemp = correction;
  /* the module stores the correction on a +-10 degree scale: anything beyond would wrap */
  if (!(correction >= -kMaxCorrection && correction <= kMaxCorrection)) return 6;
  const INT32U code = LE2BE_DWord(UnScaleData(correction, kMaxCorrection, -kMaxCorrection));
  if (USBCtrlOut(&dev->usb, ostreq::kCjcStore.group, ostreq::kCjcStore.command, 0,
                 reinterpret_cast<INT8U*>(const_cast<INT32U*>(&code)), sizeof code) != ERR_NONE)
    return 6;
  if (ResetCJCError(dev) != 0) return 8;
  stop.release();
  if (ResetAIConversion(dev) != 0) return 7;
  return 0;
}

}  // namespace lum::ostrav

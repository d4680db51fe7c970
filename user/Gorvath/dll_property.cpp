/*
 * Device properties: identity and resources from the device information, the output clock,
 * the output range table and per-channel ranges, the port directions and the board's figures.
 */
#include <cmath>
#include "gorvath_ops.h"

namespace lum::gorvath {

namespace {

// Answers property reads and writes by switching on the record's nID, once Board has accepted the
// handle and its device type. Reads copy constants, device information or stored state into the
// caller's buffer through Out; writes fetch the value with GetUserBuf, check it, touch the
// hardware and then keep it in DEVICE_DATA for later reads. The output clock and the port
// directions share register kRegClock, so each change to it is a read followed by a write that
// keeps the other's bits.
constexpr INT16U kRangeCount = 6;
constexpr AORANGESET kRanges[kRangeCount] = {
    {kRangeCount, 0, kKindVoltage, 0, 5.0f, 0.0f},   {kRangeCount, 0, kKindVoltage, 0, 10.0f, 0.0f},
    {kRangeCount, 0, kKindVoltage, 0, 5.0f, -5.0f},  {kRangeCount, 0, kKindVoltage, 0, 10.0f, -10.0f},
    {kRangeCount, 0, kKindCurrent, 0, 20.0f, 0.0f},  {kRangeCount, 0, kKindCurrent, 0, 20.0f, 4.0f},
};
// PROP_AO_RANGE_LIST copies the table out byte for byte, so its layout of 6 rows of 16 bytes is
// what callers receive.
static_assert(sizeof kRanges == 96, "the range table is 96 bytes");

constexpr INT32U kDiChans = 16, kDiPorts = 2, kFeatures = 33;
constexpr FP32 kMaxRate = 10000000.0f;

INT32S Out(PT_DeviceGetParam* p, const VOID* item, INT32U size) { return SetUserBuf(p->pData, p->Length, size, item); }
INT32S Out32(PT_DeviceGetParam* p, INT32U value) { return Out(p, &value, sizeof value); }

// The register, not the stored rate, decides the answer: SetClock leaves sample_rate untouched
// when it picks a fixed clock, so that field counts only while the select bits are 0.
INT32S GetClock(const DEVICE_DATA* dev, PT_DeviceGetParam* p) {
  INT16U clk = 0;
  if (!ReadWord(dev, kRegClock, &clk)) return ERR_DRIVER_IO;
  const GorvathVariant* v = FindVariant(dev->device_type);
  FP32 rate = 0.0f;
  switch (clk & kClkOutMask) {
    case kClkOut5M: rate = FP32(v->fixed_clocks[0]); break;
    case kClkOut10M: rate = FP32(v->fixed_clocks[1]); break;
    case 0: rate = FP32(dev->sample_rate); break;
    default: return ERR_INVALID_PARAM;
  }
  return Out(p, &rate, sizeof rate);
}

INT32S GetChanRange(const DEVICE_DATA* dev, PT_DeviceGetParam* p) {
  if (p->Length == nullptr) return ERR_INVALID_PARAM;
  if (p->pData == nullptr) return ERR_NULL_POINTER;
  // The buffer is input as well as output: the channel is read from it, so it must hold a whole
  // record before usChan is touched.
  if (*p->Length < sizeof(AORANGESET)) return ERR_INVALID_PARAM;
  const INT16U chan = static_cast<const AORANGESET*>(p->pData)->usChan;
  if (chan > 3) return ERR_INVALID_CHANNEL;
  AORANGESET r = dev->ao_range_set[chan];
  // The stored record is the caller's own from SetChanRange, whose count is not checked there, so
  // the real count replaces it.
  r.usGainCount = kRangeCount;
  return Out(p, &r, sizeof r);
}

/* 0x2A word: bits 6-5 select the output clock; the other bits are kept */
INT32S SelectClock(const DEVICE_DATA* dev, INT16U bits) {
  INT16U clk = 0;
  if (!ReadWord(dev, kRegClock, &clk)) return ERR_DRIVER_IO;
  // 0x1F keeps bits 4 to 0, among them the port directions in bits 3 and 4, and clears the old
  // clock selection before the new one is merged in.
  uOutpw(Fd(dev), kRegClock, INT16U((clk & 0x1F) | bits));
  return ERR_NONE;
}

INT32S SetClock(DEVICE_DATA* dev, const PT_DeviceSetParam* p) {
  FP32 f = 0.0f;
  INT32S rc = GetUserBuf(p->pData, p->Length, sizeof f, &f);
  if (rc != ERR_NONE) return rc;
  // The test is negated because comparisons with NaN are false; the upper bound keeps the
  // conversion to INT32U defined.
  if (!(f >= 0.0f && f < 4294967296.0f)) return ERR_VALUE_OUT_OF_RANGE; /* negative, NaN, no 32-bit rate */
  const GorvathVariant* v = FindVariant(dev->device_type);
  // The fraction is dropped, so 5000000.5 still selects the 5 MHz clock.
  const INT32U rate = INT32U(f);
  if (rate == v->fixed_clocks[0]) return SelectClock(dev, kClkOut5M); /* the pacer is left alone */
  if (rate == v->fixed_clocks[1]) return SelectClock(dev, kClkOut10M);
  // The limit comes after the fixed clocks because those do not run from the pacer.
  if (rate > v->pacer_limit) return ERR_VALUE_OUT_OF_RANGE;
  INT16U clk = 0;
  // Read before anything is stored, so a refused read leaves the rate, the divisors and the pacer
  // as they were.
  if (!ReadWord(dev, kRegClock, &clk)) return ERR_DRIVER_IO;
  dev->sample_rate = rate;
  GetPacerRate(v->pacer_mhz, rate, &dev->divisor1, &dev->divisor2);
  /* the divisors just computed, whatever the rate: no rate stands for the parking pair here */
  lum_pacer_load(&lum_profile, Fd(dev), dev->divisor1, dev->divisor2);
  // Clearing the select bits switches the output to the pacer, which is why the divisors are
  // loaded first.
  uOutpw(Fd(dev), kRegClock, INT16U(clk & 0x1F));
  return ERR_NONE;
}

INT32S SetChanRange(DEVICE_DATA* dev, PTR_T phandle, const PT_DeviceSetParam* p) {
  AORANGESET r;
  INT32S rc = GetUserBuf(p->pData, p->Length, sizeof r, &r);
  if (rc != ERR_NONE) return rc;
  if (r.usChan > 3) return ERR_INVALID_CHANNEL;
  // The range is stored only once AORangeSet has accepted it, so a later read does not report a
  // refused one. The channel check above also guards the array index.
  rc = AORangeSet(phandle, r.usAOType, r.usChan, r.usAOSource, r.fAOMax, r.fAOMin);
  if (rc != ERR_NONE) return rc;
  dev->ao_range_set[r.usChan] = r;
  return ERR_NONE;
}

/* a direction byte per port: 0x00 sets, 0xFF clears bit 3+port of 0x2A; port 0 is applied
 * before port 1 is looked at */
INT32S SetPortDir(DEVICE_DATA* dev, const PT_DeviceSetParam* p) {
  INT8U dir[2] = {0, 0};
  INT32S rc = GetUserBuf(p->pData, p->Length, sizeof dir, dir);
  if (rc != ERR_NONE) return rc;
  for (unsigned port = 0; port < 2; ++port) {
    if (dir[port] != 0x00 && dir[port] != 0xFF) return ERR_INVALID_PARAM;
    INT8U b = 0;
    // Read again for each port so that the second write keeps the first one's bit: directions
    // 0x00, 0xFF on a byte of 0x10 write 0x18, then 0x08.
    if (!ReadByte(dev, kRegClock, &b)) return ERR_DRIVER_IO;
    const INT8U bit = INT8U(kClkPortDir0 << port);
    uOutp(Fd(dev), kRegClock, dir[port] == 0x00 ? INT8U(b | bit) : INT8U(b & ~bit));
    dev->port_dir[port] = dir[port];
  }
  return ERR_NONE;
}

// Both entry points run this first; the clock helpers rely on it when they use FindVariant's
// result without a null test.
INT32S Board(const DEVICE_DATA* dev) {
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  return FindVariant(dev->device_type) ? ERR_NONE : ERR_BOARD_NOT_SUPPORTED;
}

}  // namespace

extern "C" DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T phandle, PT_DeviceGetParam* lpDeviceGetParam) {
  if (lpDeviceGetParam == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Dev(phandle);
  INT32S rc = Board(dev);
  if (rc != ERR_NONE) return rc;
  PT_DeviceGetParam* p = lpDeviceGetParam;
  const lum_devinfo& info = dev->devinfo;
  switch (p->nID) {
    case PROP_BOARD_ID: return Out32(p, info.switchID);
    case PROP_IO_BASE: return Out32(p, info.iobase);
    case PROP_IRQ: return Out32(p, info.irq);
    case PROP_PCI_BUS: return Out32(p, info.pci_bus);
    case PROP_PCI_SLOT: return Out32(p, info.pci_slot);
    case PROP_AO_CLOCK_RATE: return GetClock(dev, p);
    case PROP_AO_RANGE_LIST: return Out(p, kRanges, sizeof kRanges);
    case PROP_AO_CHAN_RANGE: return GetChanRange(dev, p);
    case PROP_DIO_PORT_DIR: return Out(p, dev->port_dir, sizeof dev->port_dir);
    case PROP_DI_CHAN_COUNT:
    // Inputs and outputs have the same number of channels and ports, so each pair of properties
    // shares one answer.
    case PROP_DO_CHAN_COUNT: return Out32(p, kDiChans);
    case PROP_DI_PORT_COUNT:
    case PROP_DO_PORT_COUNT: return Out32(p, kDiPorts);
    case PROP_FEATURE_FLAGS: return Out32(p, kFeatures);
    case PROP_MAX_AI_RATE: return Out(p, &kMaxRate, sizeof kMaxRate);
    default: return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

extern "C" DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T phandle, PT_DeviceSetParam* lpDeviceSetParam) {
  if (lpDeviceSetParam == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = Dev(phandle);
  INT32S rc = Board(dev);
  if (rc != ERR_NONE) return rc;
  switch (lpDeviceSetParam->nID) {
    case PROP_AO_CLOCK_RATE: return SetClock(dev, lpDeviceSetParam);
    // The handle goes along with the device because AORangeSet takes the handle.
    case PROP_AO_CHAN_RANGE: return SetChanRange(dev, phandle, lpDeviceSetParam);
    case PROP_DIO_PORT_DIR: return SetPortDir(dev, lpDeviceSetParam);
    default: return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

}  // namespace lum::gorvath

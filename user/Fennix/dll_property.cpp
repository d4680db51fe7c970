/* Device properties (FIDs 108, 109) and the Hestrel port directions. */
#include <cstring>

#include "fennix_core.h"

namespace lum::fennix {

namespace {

// Answers property queries and settings for an open board and keeps the direction state of the
// Hestrel digital ports. Both entry points check the record and the handle, look up the variant
// row and switch on nID. Successful queries reply through SetUserBuf. Directions go through
// dio_set_port_dir, which updates the device record that GetPortDir reads, while channel ranges
// are passed to AORangeSet.
constexpr INT32U kDioChannels = 16, kDioPorts = 2;

/* the numbers of a board's digital ports: 4-byte values, refused where the board has none */
INT32S GetDioCount(const Variant* v, PT_DeviceGetParam* p, INT32U value) {
  if (v == nullptr || !v->has_dio) return ERR_PROPERTY_NOT_SUPPORTED;
  // This return leaves the caller's length as it was, whereas GetChanRange stores the size it
  // needs.
  if (*p->Length < sizeof value) return ERR_INVALID_PARAM;
  return SetUserBuf(p->pData, p->Length, sizeof value, &value);
}

// The buffer serves both ways: usChan is read from it, then the filled record overwrites it, so it
// must hold a whole AORANGESET on entry.
INT32S GetChanRange(DEVICE_DATA* dev, const Variant* v, PT_DeviceGetParam* p) {
  AORANGESET r;
  if (*p->Length < sizeof r) {
    *p->Length = sizeof r;
    return ERR_INVALID_PARAM;
  }
  std::memcpy(&r, p->pData, sizeof r); /* the caller names the channel */
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  // max_chan is the highest valid number, not a count: with 7, channels 0 to 7 pass. The check
  // must come before the per-channel arrays are indexed.
  if (r.usChan > v->max_chan) return ERR_INVALID_CHANNEL;
  const INT16U ch = r.usChan;
  r.usGainCount = static_cast<INT16U>(v->ranges.size());
  r.usAOSource = dev->ao_src[ch];
  r.usAOType = dev->output_type[ch];
  // Voltage and current limits are stored apart, so the channel's present kind picks the pair to
  // report; a kind other than 1 reads as voltage.
  const bool current = dev->output_type[ch] == static_cast<INT8U>(OutputKind::Current);
  r.fAOMax = current ? dev->ao_max_cur[ch] : dev->ao_max_vol[ch];
  r.fAOMin = current ? dev->ao_min_cur[ch] : dev->ao_min_vol[ch];
  return SetUserBuf(p->pData, p->Length, sizeof r, &r);
}

// Gives one byte per port, 0xFF for a stored 1 and 0x00 for 0, so port_dir {1, 0} comes back as FF
// 00. Nothing is copied out unless both entries are 0 or 1.
INT32S GetPortDir(const DEVICE_DATA* dev, const Variant* v, PT_DeviceGetParam* p) {
  if (v == nullptr || !v->has_port_dir) return ERR_PROPERTY_NOT_SUPPORTED;
  if (*p->Length < 2) return ERR_INVALID_PARAM;
  INT8U bytes[2];
  for (int port = 0; port < 2; ++port) {
    if (dev->port_dir[port] > 1) return ERR_INVALID_PARAM;
    bytes[port] = dev->port_dir[port] ? 0xFF : 0x00;
  }
  return SetUserBuf(p->pData, p->Length, sizeof bytes, bytes);
}

// Takes the same byte form that GetPortDir returns: FF 00 sets port 0 to 1 and port 1 to 0.
INT32S SetPortDir(PTR_T handle, const Variant* v, const PT_DeviceSetParam* p) {
  if (v == nullptr || !v->has_port_dir) return ERR_PROPERTY_NOT_SUPPORTED;
  if (p->Length < 2) return ERR_INVALID_PARAM;
  const INT8U* bytes = static_cast<const INT8U*>(p->pData);
  for (INT16U port = 0; port < 2; ++port) {
    /* a port already handled keeps its new setting */
    if (bytes[port] == 0xFF)
      dio_set_port_dir(handle, port, 1);
    else if (bytes[port] == 0x00)
      dio_set_port_dir(handle, port, 0);
    else
      return ERR_PROPERTY_NOT_SUPPORTED;
  }
  return ERR_NONE;
}

INT32S SetChanRange(PTR_T handle, const Variant* v, const PT_DeviceSetParam* p) {
  if (p->Length < sizeof(AORANGESET)) return ERR_INVALID_PARAM;
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  AORANGESET r;
  std::memcpy(&r, p->pData, sizeof r);
  if (r.usChan > v->max_chan) return ERR_INVALID_CHANNEL;
  // AORangeSet takes the kind before the channel. usGainCount is not passed on, so its value has
  // no effect here.
  return AORangeSet(handle, r.usAOType, r.usChan, r.usAOSource, r.fAOMax, r.fAOMin);
}

}  // namespace

}  // namespace lum::fennix

using namespace lum;
using namespace lum::fennix;

extern "C" {

DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T handle, PT_DeviceGetParam* lpDeviceGetParam) {
  PT_DeviceGetParam* p = lpDeviceGetParam;
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  if (p->pData == nullptr) return ERR_NULL_POINTER;
  if (p->Length == nullptr) return ERR_INVALID_PARAM;
  // The row is null for an unknown type; the plain 4-byte values such as the board ID need no row
  // and are still returned.
  const Variant* v = FindVariant(dev->device_type);
  auto u32 = [p](INT32U value) { return SetUserBuf(p->pData, p->Length, sizeof value, &value); };
  switch (p->nID) {
    case PROP_BOARD_ID: return u32(dev->switch_id);
    case PROP_IO_BASE: return u32(dev->iobase);
    case PROP_IRQ: return u32(dev->irq);
    case PROP_PCI_BUS: return u32(dev->pci_bus);
    case PROP_PCI_SLOT: return u32(dev->pci_slot);
    case PROP_AO_RANGE_LIST:
      if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
      return SetUserBuf(p->pData, p->Length, static_cast<INT32U>(v->ranges.size_bytes()), v->ranges.data());
    case PROP_AO_CHAN_RANGE: return GetChanRange(dev, v, p);
    case PROP_DIO_PORT_DIR: return GetPortDir(dev, v, p);
    case PROP_DI_CHAN_COUNT: return GetDioCount(v, p, kDioChannels);
    case PROP_DI_PORT_COUNT: return GetDioCount(v, p, kDioPorts);
    case PROP_DO_CHAN_COUNT: return GetDioCount(v, p, kDioChannels);
    case PROP_DO_PORT_COUNT: return GetDioCount(v, p, kDioPorts);
    default: return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T handle, PT_DeviceSetParam* lpDeviceSetParam) {
  const PT_DeviceSetParam* p = lpDeviceSetParam;
  if (p == nullptr) return ERR_INVALID_PARAM;
  DEVICE_DATA* dev = device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const Variant* v = FindVariant(dev->device_type);
  switch (p->nID) {
    case PROP_AO_CHAN_RANGE:
    case PROP_DIO_PORT_DIR:
      // Tested inside these cases, so an unsupported nID gets ERR_PROPERTY_NOT_SUPPORTED even when
      // pData is null.
      if (p->pData == nullptr) return ERR_NULL_POINTER;
      return p->nID == PROP_AO_CHAN_RANGE ? SetChanRange(handle, v, p) : SetPortDir(handle, v, p);
    default: return ERR_PROPERTY_NOT_SUPPORTED;
  }
}

DLL_EXPORT INT32S dio_set_port_dir(PTR_T handle, INT16U port, INT16U dir) {
  DEVICE_DATA* dev = device(handle);
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  const Variant* v = FindVariant(dev->device_type);
  if (v == nullptr) return ERR_BOARD_NOT_SUPPORTED;
  if (!v->has_port_dir) return ERR_FUNCTION_NOT_SUPPORTED;
  if (port > 1) return ERR_INVALID_CHANNEL;
  dev->port_dir[port] = dir;
  /* the register's bit is set for direction 0 */
  if (dir)
    dev->dio_ctrl = static_cast<INT16U>(dev->dio_ctrl & ~(1u << port));
  else
    dev->dio_ctrl = static_cast<INT16U>(dev->dio_ctrl | (1u << port));
  // The whole image is written, so the other port's bit survives: from 3, setting port 1 to
  // direction 1 clears bit 1 and writes 1.
  uOutpw(fd_of(dev), hestrel_reg::kDioDir, dev->dio_ctrl);
  return ERR_NONE;
}

}  // extern "C"

// Kernel requests on simulated descriptors: decoding, validation, dispatch and logging.
//
// A request travels: interposed ioctl -> sim_ioctl (device lock, log entry, injected faults)
// -> the handler of its code -> the board model (registers, digital outputs) or the
// acquisition engine (start, stop, status, flags, events).
#include <errno.h>

#include <cstring>

#include "sim_internal.h"

namespace lumsim {
namespace detail {
namespace {

// Size of the record a request's argument points to (0: plain value or none).
size_t record_size(unsigned long code) {
  // sim_ioctl copies this many bytes from the caller's memory, so a size too large would read past
  // the argument. The two stop requests, the overrun clear and unknown codes yield 0, and their
  // argument is not dereferenced.
  switch (code) {
    case LUM_IOC_DMA_START:
    case LUM_IOC_FAO_START:
      return sizeof(lum_dma_user);
    case LUM_IOC_INT_START:
    case LUM_IOC_INT_SCAN_START:
      return sizeof(lum_int_user);
    case LUM_IOC_FAI_TRANSFER:
      return sizeof(PT_FAITransfer);
    case LUM_IOC_INT_BUSY:
    case LUM_IOC_INT_SCAN_BUSY:
      return 1;
    case LUM_IOC_FAO_CHECK:
      return sizeof(PT_FAOCheck);
    case LUM_IOC_DIO:
      return sizeof(lum_struct);
    case LUM_IOC_ENABLE_EVENT:
      return sizeof(PT_EnableEvent);
    case LUM_IOC_CHECK_EVENT:
      return sizeof(PT_CheckEvent);
    case LUM_IOC_PORT_READ:
    case LUM_IOC_PORT_WRITE:
      return sizeof(PT_PortOperation);
    case LUM_IOC_USB_DEVTABLE:
      return sizeof(StruDevInfo) * LUM_USB_DEVTABLE_ENTRIES;
    case LUM_IOC_CLEAR_FLAG:
      return 2;  // the flag's low 16 bits (callers pass a 32-bit or a 16-bit variable)
    case LUM_IOC_FAI_CHECK:
      return sizeof(PT_FAICheck);
    case LUM_IOC_GET_PARAM:
      return sizeof(PT_DeviceGetParam);
    case LUM_IOC_SET_PARAM:
      return sizeof(PT_DeviceSetParam);
    case LUM_IOC_LAST_ERROR:
      return sizeof(INT32S);
    case LUM_IOC_DEVINFO:
      return sizeof(lum_devinfo);
    case LUM_IOC_USB_TRANSFER:
      return sizeof(USB_TRANSFER_INFO);
    default:
      return 0;
  }
}

// Keep this list in step with dispatch: sim_ioctl marks a code that is absent here as unexpected,
// even if a handler served it.
bool known_code(unsigned long code) {
  switch (code) {
    case LUM_IOC_DMA_START: case LUM_IOC_INT_START: case LUM_IOC_INT_SCAN_START: case LUM_IOC_FAI_STOP:
    case LUM_IOC_FAI_TRANSFER: case LUM_IOC_INT_BUSY: case LUM_IOC_INT_SCAN_BUSY: case LUM_IOC_FAO_START:
    case LUM_IOC_FAO_CHECK: case LUM_IOC_FAO_STOP: case LUM_IOC_DIO: case LUM_IOC_ENABLE_EVENT:
    case LUM_IOC_CHECK_EVENT: case LUM_IOC_PORT_READ: case LUM_IOC_PORT_WRITE: case LUM_IOC_USB_DEVTABLE:
    case LUM_IOC_CLEAR_FLAG: case LUM_IOC_FAI_CHECK: case LUM_IOC_CLEAR_OVERRUN: case LUM_IOC_GET_PARAM:
    case LUM_IOC_SET_PARAM: case LUM_IOC_LAST_ERROR: case LUM_IOC_DEVINFO: case LUM_IOC_USB_TRANSFER:
      return true;
    default:
      return false;
  }
}

// 0x6901 takes a pointer to the flag; a value below 0x10000 cannot be a user pointer and is
// taken as the flag itself (one plug-in passes the value).
bool clear_flag_by_value(uintptr_t arg) { return arg != 0 && arg < 0x10000u; }

// Copies the record itself but does not follow pointers inside it, so the contents of data buffers
// are not part of the log.
std::vector<uint8_t> copy_record(unsigned long code, uintptr_t arg) {
  size_t n = record_size(code);
  if (n == 0 || arg == 0) return {};
  // A flag passed by value is not an address, and copying from it would crash.
  if (code == LUM_IOC_CLEAR_FLAG && clear_flag_by_value(arg)) return {};
  std::vector<uint8_t> v(n);
  std::memcpy(v.data(), reinterpret_cast<const void*>(arg), n);
  return v;
}

// Copying bytes makes no demand on the alignment of the caller's pointer. T must be trivially
// copyable.
template <class T>
T load(uintptr_t arg) {
  T t;
  std::memcpy(&t, reinterpret_cast<const void*>(arg), sizeof t);
  return t;
}
template <class T>
void store(uintptr_t arg, const T& t) {
  std::memcpy(reinterpret_cast<void*>(arg), &t, sizeof t);
}

// Handler context: the result is 0 or an errno; `unexpected` marks a request no correct
// plug-in issues (unknown code, malformed record, access outside the register window).
struct Ctx {
  // The references are valid for one sim_ioctl call, which holds the device lock throughout.
  Device& dev;
  Descriptor& d;
  unsigned long code;
  uintptr_t arg;
  bool unexpected = false;
};

// Every check comes before the board is touched, so a rejected request neither changes a register
// nor adds to the register log.
int port_request(Ctx& c) {
  if (!c.arg) {
    c.unexpected = true;
    return EFAULT;
  }
  PT_PortOperation op = load<PT_PortOperation>(c.arg);
  bool write = c.code == LUM_IOC_PORT_WRITE;
  unsigned width = op.DataLength;
  bool width_ok = width == 1 || width == 2 || width == 4;
  // PortType 0 accepts each valid width. Otherwise it must agree with the width and the direction:
  // for two bytes, 2 on a read and 18 on a write.
  bool type_ok = op.PortType == 0 ? width_ok : (write ? op.PortType == INT32S(16 + width) : op.PortType == INT32S(width));
  if (!width_ok || !type_ok || op.ReturnedLength != 0) {
    c.unexpected = true;
    return EINVAL;
  }
  // The sum is formed in 64 bits so that a port near the top of the 32-bit range cannot wrap to a
  // small number. With iolength 64 and width 4 the last port accepted is 60.
  if (uint64_t(op.PortNumber) + width > c.dev.iolength) {
    c.unexpected = true;
    return EINVAL;
  }
  if (!op.DataBuffer) {
    c.unexpected = true;
    return EFAULT;
  }
  if (write) {
    // Starting from zero keeps the upper bytes clear when fewer than four are copied in.
    uint32_t v = 0;
    std::memcpy(&v, op.DataBuffer, width);
    c.dev.board->write(op.PortNumber, width, v);
    log_reg(c.dev.cfg.path, op.PortNumber, width, true, v);
  } else {
    uint32_t v = c.dev.board->read(op.PortNumber, width);
    // Trims whatever the model returns beyond the width, so the log shows what the caller gets:
    // 0x1234 at width 1 becomes 0x34. Width 4 is left out because shifting a 32-bit value by 32 is
    // undefined.
    if (width < 4) v &= (1u << (8 * width)) - 1u;
    std::memcpy(op.DataBuffer, &v, width);  // exactly DataLength bytes
    log_reg(c.dev.cfg.path, op.PortNumber, width, false, v);
  }
  return 0;
}

int devinfo_request(Ctx& c) {
  if (!c.arg) return EFAULT;
  const DeviceConfig& k = c.dev.cfg;
  lum_devinfo info;
  // Clears the padding as well, since store copies the whole structure to the caller.
  std::memset(&info, 0, sizeof info);
  info.iobase = k.iobase;
  // The length and the device type come from the device, not from its configuration, where -1 may
  // stand for the model's own value.
  info.iolength = c.dev.iolength;
  info.ioDMAbase = k.dma_base;
  info.ioDMAlength = k.dma_length;
  info.deviceID = c.dev.device_type;
  info.BoardID = k.board_id;
  info.switchID = k.switch_id;
  info.pci_slot = k.pci_slot;
  info.pci_bus = k.pci_bus;
  info.irq = k.irq;
  info.irq_ext = k.irq_ext;
  info.usb_speed = k.usb_speed;
  store(c.arg, info);
  return 0;
}

int dio_request(Ctx& c) {
  if (!c.arg) {
    c.unexpected = true;
    return EFAULT;
  }
  lum_struct s = load<lum_struct>(c.arg);
  uint32_t freq_bits = 0;
  // The frequency is tested by its bits, so only an all-zero pattern counts as unset.
  std::memcpy(&freq_bits, &s.frequency, sizeof freq_bits);
  bool unused_zero = true;
  for (INT32U u : s.unused) unused_zero = unused_zero && u == 0;
  // Fields this request does not use must be zero, which exposes a plug-in that passes a record it
  // did not clear.
  if (s.n || s.chanspec || s.data || s.gatemode || !unused_zero || s.amplify || freq_bits ||
      (s.type != DIO_WRITE_DO_PORTS && s.type != DIO_READ_DO_PORTS)) {
    c.unexpected = true;
    return EINVAL;
  }
  unsigned ports = c.dev.board->do_ports();
  // Testing portstart first keeps the subtraction from wrapping, and no sum is formed that could
  // overflow. With 2 ports, start 1 and count 1 pass, while start 1 and count 2 fail. A board
  // without ports fails for every start.
  if (s.portcount == 0 || s.portstart >= ports || s.portcount > ports - s.portstart) {
    c.unexpected = true;
    return EINVAL;
  }
  if (!s.buffer) {
    c.unexpected = true;
    return EFAULT;
  }
  // The buffer is indexed from 0 whatever the first port is: with portstart 1, buffer[0] belongs
  // to port 1.
  for (INT32U i = 0; i < s.portcount; ++i) {
    if (s.type == DIO_WRITE_DO_PORTS)
      c.dev.board->do_set(s.portstart + i, s.buffer[i]);
    else
      s.buffer[i] = c.dev.board->do_get(s.portstart + i);
  }
  return 0;
}

int enable_event_request(Ctx& c) {
  if (!c.arg) return EFAULT;
  PT_EnableEvent e = load<PT_EnableEvent>(c.arg);
  if (e.Enabled) {
    // Enabling a type that is already enabled replaces its Count.
    c.d.enabled[e.EventType] = e.Count;
  } else {
    c.d.enabled.erase(e.EventType);
    c.d.remove(e.EventType);
  }
  return 0;
}

int check_event_request(Ctx& c) {
  if (!c.arg) return EFAULT;
  INT32U type = EVT_NONE;
  // An empty queue is not an error: the call succeeds with EVT_NONE and skips the read, as there
  // is no event to consume.
  if (!c.d.pending.empty()) {
    type = c.d.pending.front();
    c.d.pending.pop_front();
    // Each event taken from the queue is matched by one 8-byte read of the descriptor, so that
    // what poll and select see keeps step with the queue.
    uint64_t v = 0;
    (void)real::read(c.d.fd, &v, sizeof v);
  }
  // Only the EventType field is written; the rest of the caller's record stays as it was.
  std::memcpy(reinterpret_cast<void*>(c.arg + offsetof(PT_CheckEvent, EventType)), &type, sizeof type);
  return 0;
}

int clear_flag_request(Ctx& c) {
  if (!c.arg) return EFAULT;
  uint16_t flag = 0;
  if (clear_flag_by_value(c.arg))
    flag = uint16_t(c.arg);
  else
    std::memcpy(&flag, reinterpret_cast<const void*>(c.arg), sizeof flag);
  // Input flags, and their waveform output counterparts (0x2005 underrun, 0x2007 low half
  // consumed, 0x2006 high half consumed).
  Session& s = c.dev.acq;
  // Input and output share the same three session flags. An unknown flag returns EINVAL before
  // anything changes.
  switch (flag) {
    case EVT_AI_OVERRUN: case 0x2005: s.overrun = false; break;
    case EVT_AI_LOW_HALF_READY: case 0x2007: s.low_ready = false; break;
    case EVT_AI_HIGH_HALF_READY: case 0x2006: s.high_ready = false; break;
    default: return EINVAL;
  }
  // The session flag belongs to the device, but the removal concerns the calling descriptor only.
  c.d.remove(flag);
  return 0;
}

int busy_request(Ctx& c) {
  if (!c.arg) return EFAULT;
  // A running waveform output reports 0 here.
  uint8_t busy = (c.dev.acq.running && !c.dev.acq.output) ? 1 : 0;  // an acquisition runs
  std::memcpy(reinterpret_cast<void*>(c.arg), &busy, 1);  // one byte, nothing around it
  return 0;
}

int usb_table_request(Ctx& c) {
  if (!c.dev.control) {
    c.unexpected = true;
    return EINVAL;
  }
  if (!c.arg) return EFAULT;
  StruDevInfo table[LUM_USB_DEVTABLE_ENTRIES];
  std::memset(table, 0, sizeof table);
  // Rows given by a test fill the table as a whole: i then starts at the limit and the loop below
  // stops at once. Otherwise i starts at 0 and the configured devices supply the rows.
  size_t i = usb_table_rows(table, LUM_USB_DEVTABLE_ENTRIES) ? LUM_USB_DEVTABLE_ENTRIES : 0;
  for (auto& dev : all_devices()) {
    if (i == LUM_USB_DEVTABLE_ENTRIES) break;
    if (!dev->usb) continue;
    StruDevInfo& e = table[i++];
    // The copies stop one byte short of each field, and the table was zeroed, so every name built
    // here ends in a NUL even when it is cut.
    std::strncpy(e.driver_name, "lumdaq", sizeof e.driver_name - 1);
    std::strncpy(e.device_name, dev->cfg.model.c_str(), sizeof e.device_name - 1);
    std::strncpy(e.device_node_name, dev->cfg.path.c_str(), sizeof e.device_node_name - 1);
    e.board_id = dev->cfg.usb_board_number;
    e.io_base = dev->cfg.iobase;
    e.irq = dev->cfg.irq;
    e.irq_ext = dev->cfg.irq_ext;
    e.slot = uint16_t(dev->cfg.pci_slot);
    e.bus = uint16_t(dev->cfg.pci_bus);
  }
  // The full table is written however few devices there are; unused rows arrive as zeros.
  std::memcpy(reinterpret_cast<void*>(c.arg), table, sizeof table);
  return 0;
}

// Works in two steps: a null pData asks for the size, and a second call fetches the value. For a
// 4-byte property the query stores 4; a buffer of 8 then succeeds and Length becomes 4, while a
// buffer of 2 fails with EINVAL and Length is unchanged.
int get_param_request(Ctx& c) {
  if (!c.arg) return EFAULT;
  PT_DeviceGetParam p = load<PT_DeviceGetParam>(c.arg);
  auto it = c.dev.props.find(p.nID);
  if (it == c.dev.props.end()) return EINVAL;
  if (!p.Length) return EFAULT;
  INT32U size = INT32U(it->second.size());
  if (!p.pData) {  // size query
    *p.Length = size;
    return 0;
  }
  if (*p.Length < size) return EINVAL;
  std::memcpy(p.pData, it->second.data(), size);
  *p.Length = size;
  return 0;
}

// Replaces the value together with its length, so 2 bytes set over a 4-byte property leave it 2
// bytes long. It cannot create a property, since the identifier must already be present.
int set_param_request(Ctx& c) {
  if (!c.arg) return EFAULT;
  PT_DeviceSetParam p = load<PT_DeviceSetParam>(c.arg);
  auto it = c.dev.props.find(p.nID);
  if (it == c.dev.props.end()) return EINVAL;
  if (!p.pData && p.Length) return EFAULT;
  // Bounds the length before any byte is read from the caller's buffer.
  if (p.Length > 4096) return EINVAL;
  const uint8_t* b = static_cast<const uint8_t*>(p.pData);
  it->second.assign(b, b + p.Length);
  return 0;
}

int usb_transfer_request(Ctx& c) {
  if (!c.arg) return EFAULT;
  if (!c.dev.board) return ENOTTY;
  USB_TRANSFER_INFO t = load<USB_TRANSFER_INFO>(c.arg);
  const SETUP_PACKET& s = t.SetupPacket;
  // A transfer without a data stage has wLength 0 and may pass a null buffer.
  if (s.wLength && !t.pBuffer) return EFAULT;
  return c.dev.board->usb_control(s.bmRequestType, s.bRequest, s.wValue, s.wIndex, s.wLength, t.pBuffer);
}

// Returns 0 or an errno, which sim_ioctl turns into the -1 and errno of the system call.
int dispatch(Ctx& c) {
  Device& dev = c.dev;
  // Tested first, so that none of the handlers below runs on the control node.
  if (dev.control) {  // the control node serves only the USB device table
    if (c.code == LUM_IOC_USB_DEVTABLE) return usb_table_request(c);
    c.unexpected = true;
    return ENOTTY;
  }
  switch (c.code) {
    case LUM_IOC_DEVINFO: return devinfo_request(c);
    case LUM_IOC_PORT_READ:
    case LUM_IOC_PORT_WRITE: return port_request(c);
    case LUM_IOC_INT_BUSY:
    case LUM_IOC_INT_SCAN_BUSY: return busy_request(c);
    case LUM_IOC_DMA_START:
    case LUM_IOC_INT_START:
    case LUM_IOC_INT_SCAN_START:
    case LUM_IOC_FAO_START:
      if (!c.arg) return EFAULT;
      return acq_start(dev, c.d, c.code, reinterpret_cast<const void*>(c.arg));
    case LUM_IOC_FAI_STOP:  // each stop ends its own direction only
      // Stopping when the other direction is running succeeds and leaves that session alone.
      if (!dev.acq.output) acq_stop(dev);
      return 0;
    case LUM_IOC_FAO_STOP:
      if (dev.acq.output) acq_stop(dev);
      return 0;
    case LUM_IOC_FAI_TRANSFER:
      if (!c.arg) return EFAULT;
      return acq_transfer(dev, load<PT_FAITransfer>(c.arg));
    case LUM_IOC_FAO_CHECK: {
      if (!c.arg) return EFAULT;
      PT_FAICheck chk;
      // The engine has one status form, that of the input side. Its fields are carried over to the
      // output record, with retrieved becoming CurrentCount.
      acq_fill_check(dev, &chk);
      PT_FAOCheck out;
      std::memset(&out, 0, sizeof out);
      out.ActiveBuf = chk.ActiveBuf;
      out.stopped = chk.stopped;
      out.CurrentCount = chk.retrieved;
      out.overrun = chk.overrun;
      out.HalfReady = chk.HalfReady;
      store(c.arg, out);
      return 0;
    }
    case LUM_IOC_FAI_CHECK: {
      if (!c.arg) return EFAULT;
      PT_FAICheck chk;
      acq_fill_check(dev, &chk);
      store(c.arg, chk);
      return 0;
    }
    case LUM_IOC_CLEAR_FLAG: return clear_flag_request(c);
    case LUM_IOC_CLEAR_OVERRUN:
      // Has the same effect as clearing EVT_AI_OVERRUN through the clear flag request.
      dev.acq.overrun = false;
      c.d.remove(EVT_AI_OVERRUN);
      return 0;
    case LUM_IOC_DIO: return dio_request(c);
    case LUM_IOC_ENABLE_EVENT: return enable_event_request(c);
    case LUM_IOC_CHECK_EVENT: return check_event_request(c);
    case LUM_IOC_LAST_ERROR: {
      if (!c.arg) return EFAULT;
      // Successful requests do not reset this value, so it can be asked for repeatedly and still
      // names the last failure.
      INT32S e = c.d.last_errno;
      store(c.arg, e);
      return 0;
    }
    // Reached only on ordinary nodes, where the handler refuses the request and marks it
    // unexpected.
    case LUM_IOC_USB_DEVTABLE: return usb_table_request(c);
    case LUM_IOC_GET_PARAM: return get_param_request(c);
    case LUM_IOC_SET_PARAM: return set_param_request(c);
    case LUM_IOC_USB_TRANSFER: return usb_transfer_request(c);
    default:
      c.unexpected = true;
      return ENOTTY;
  }
}

}  // namespace

long sim_ioctl(Descriptor& d, unsigned long code, uintptr_t arg) {
  Device& dev = *d.dev;
  // Held until return, so requests on one node run one at a time. The mutex is recursive, so code
  // called from a handler may lock the same device again.
  std::lock_guard<std::recursive_mutex> lk(dev.mu);
  Request r;
  // Taken before the dispatch, so a request has a lower number than the register accesses it
  // causes.
  r.seq = next_seq();
  // With the request log off only unexpected requests are kept: the record as it arrived is
  // copied to the stack and becomes a logged Request only for those (no allocation otherwise).
  const bool logged = request_log_on();
  const size_t rsize = record_size(code);
  uint8_t arrived[256];
  // Records larger than the stack buffer take the allocating path even when logging is off.
  const bool on_stack = !logged && rsize <= sizeof arrived;
  size_t arrived_n = 0;
  if (on_stack) {
    // The same exclusions as in copy_record: no record, a null argument, or a flag passed by
    // value.
    if (rsize != 0 && arg != 0 && !(code == LUM_IOC_CLEAR_FLAG && clear_flag_by_value(arg))) {
      std::memcpy(arrived, reinterpret_cast<const void*>(arg), rsize);
      arrived_n = rsize;
    }
  } else {
    r.record = copy_record(code, arg);
  }
  const uint8_t* rec = on_stack ? arrived : r.record.data();
  const size_t rec_n = on_stack ? arrived_n : r.record.size();

  int64_t port = -1;
  // The size test fails for a null argument; port then stays -1 and the record is not read.
  if ((code == LUM_IOC_PORT_READ || code == LUM_IOC_PORT_WRITE) && rec_n == sizeof(PT_PortOperation)) {
    PT_PortOperation op;
    std::memcpy(&op, rec, sizeof op);
    port = op.PortNumber;
  }

  Ctx c{dev, d, code, arg};
  long ret = 0;
  int err = 0;
  // An injected fault replaces the handler, so the board and the caller's record stay untouched.
  // Its return value is passed on as given and need not be -1.
  if (!match_fault(code, d.path, port, &ret, &err)) {
    err = dispatch(c);
    ret = err ? -1 : 0;
  }
  // Checked here as well because a fault may have answered an unknown code before dispatch could
  // mark it.
  if (!known_code(code)) c.unexpected = true;
  if (ret != 0) d.last_errno = err;
  if (!on_stack || c.unexpected) {
    r.fd = d.fd;
    r.path = d.path;
    r.code = code;
    r.arg = arg;
    if (on_stack) r.record.assign(arrived, arrived + arrived_n);
    // Reads the caller's memory a second time, now that the handler has written its answer there.
    r.after = copy_record(code, arg);
    r.result = ret;
    r.err = ret != 0 ? err : 0;
    log_request(std::move(r), c.unexpected);
  }
  // Set last, since the copying and logging above could overwrite errno. A result of 0 leaves the
  // caller's errno alone.
  if (ret != 0) errno = err;
  return ret;
}

}  // namespace detail

// Returns string literals, so the result needs no freeing, and an unknown code gets a fixed text
// instead of null.
const char* request_name(unsigned long code) {
  switch (code) {
    case LUM_IOC_DMA_START: return "0x6105 DMA acquisition start";
    case LUM_IOC_INT_START: return "0x6106 interrupt acquisition start";
    case LUM_IOC_INT_SCAN_START: return "0x6107 interrupt scan acquisition start";
    case LUM_IOC_FAI_STOP: return "0x6108 acquisition stop";
    case LUM_IOC_FAI_TRANSFER: return "0x610B acquisition transfer";
    case LUM_IOC_INT_BUSY: return "0x6110 acquisition busy";
    case LUM_IOC_INT_SCAN_BUSY: return "0x6111 scan acquisition busy";
    case LUM_IOC_FAO_START: return "0x620B waveform output start";
    case LUM_IOC_FAO_CHECK: return "0x620D waveform output status";
    case LUM_IOC_FAO_STOP: return "0x6210 waveform output stop";
    case LUM_IOC_DIO: return "0x6301 digital output";
    case LUM_IOC_ENABLE_EVENT: return "0x6601 enable event";
    case LUM_IOC_CHECK_EVENT: return "0x6602 check event";
    case LUM_IOC_PORT_READ: return "0x6701 port read";
    case LUM_IOC_PORT_WRITE: return "0x6702 port write";
    case LUM_IOC_USB_DEVTABLE: return "0x6808 USB device table";
    case LUM_IOC_CLEAR_FLAG: return "0x6901 clear flag";
    case LUM_IOC_FAI_CHECK: return "0x6902 acquisition status";
    case LUM_IOC_CLEAR_OVERRUN: return "0x6903 clear overrun";
    case LUM_IOC_GET_PARAM: return "0x6A01 get property";
    case LUM_IOC_SET_PARAM: return "0x6A02 set property";
    case LUM_IOC_LAST_ERROR: return "0x6A03 last error";
    case LUM_IOC_DEVINFO: return "0x6A04 device information";
    case LUM_IOC_USB_TRANSFER: return "0x6B01 USB control transfer";
    default: return "unknown request";
  }
}

}  // namespace lumsim

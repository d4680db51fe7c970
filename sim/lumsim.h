// Control API of the simulated kernel driver (liblumsim).
//
// liblumsim interposes open/close/ioctl (and, opt-in, the clock and sleep calls). Paths and
// descriptors that are not simulated nodes go to the real libc. Tests link liblumsim directly
// (ahead of libc) and drive it through this API; tools load it with LD_PRELOAD and configure it
// with the environment variable LUMDAQ_SIM.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lumsim {

class BoardModel;

// ------------------------------------------------------------------ configuration
// One simulated device node. Unset identity fields take the model's defaults.
struct DeviceConfig {
  std::string path;   // "/dev/lumdaq0"
  std::string model;  // a model name of models() ("taviro", "plain", ...)
  int64_t device_type = -1;  // deviceID reported by 0x6A04; -1: the model's
  uint32_t iobase = 0xE800;
  int64_t iolength = -1;     // -1: the model's register window
  uint32_t dma_base = 0, dma_length = 0;
  uint32_t board_id = 0;     // BoardID
  uint32_t switch_id = 0;    // switchID (board-ID switch)
  uint32_t pci_slot = 5, pci_bus = 1;
  uint32_t irq = 11, irq_ext = 0;
  uint16_t usb_speed = 0;
  uint32_t usb_board_number = 0;  // board_id in the control node's table (USB models)
  bool usb = false;  // listed in the control node's table (also implied by a USB device type
                     // or a nonzero usb_board_number)
};

// Parses a LUMDAQ_SIM string and adds its devices, e.g.
//   "/dev/lumdaq0=taviro;/dev/lumdaq1=taviro_hg,switch=3,iolength=64"
// Keys: type, iobase, iolength, irq, bus, slot, switch, board, usb_speed, usbid (also
// irq_ext, dma, dmalen).
// Numbers are decimal or 0x-hex. On a bad entry nothing is added, false is returned and
// *error names the entry.
bool configure(const std::string& setup, std::string* error);
// Adds one device; returns false (and sets *error) for an unknown model or a duplicate path.
bool add_device(const DeviceConfig& cfg, std::string* error = nullptr);
// Removes every device, descriptor, log entry, fault and clock setting.
void reset();
// The board model behind a node (nullptr if the path is not configured). Tests downcast it to
// the concrete model (sim/boards/*.h) to set inputs and read outputs.
BoardModel* board(const std::string& path);
std::vector<std::string> device_paths();

// ------------------------------------------------------------------ logs
struct Request {
  uint64_t seq = 0;
  int fd = -1;
  std::string path;            // node the descriptor belongs to
  unsigned long code = 0;      // request code
  std::vector<uint8_t> record; // copy of the argument record taken when the call arrived
  std::vector<uint8_t> after;  // the record as the call left it (what the plug-in reads back)
  uintptr_t arg = 0;           // the raw argument (pointer or value)
  long result = 0;
  int err = 0;                 // errno set on failure
  // typed view of the record copy (T must match the request's record)
  template <class T>
  T as() const {
    T t{};
    std::memcpy(&t, record.data(), record.size() < sizeof t ? record.size() : sizeof t);
    return t;
  }
  template <class T>
  T as_after() const {
    T t{};
    std::memcpy(&t, after.data(), after.size() < sizeof t ? after.size() : sizeof t);
    return t;
  }
};
std::vector<Request> requests();
std::vector<Request> requests(unsigned long code);  // only that code
// Requests with codes the driver does not know: each one is a plug-in fault.
std::vector<Request> unexpected_requests();

struct RegAccess {
  uint64_t seq = 0;      // shares the sequence with the request log
  std::string path;
  uint32_t offset = 0;   // register offset from the I/O base
  uint8_t width = 1;     // 1, 2 or 4 bytes
  bool write = false;
  uint32_t value = 0;    // value written, or value returned by the read
};
std::vector<RegAccess> reg_log(const std::string& path = "");
void clear_logs();  // request, register, lock logs (not the faults)
// Off: requests and register accesses are no longer logged (unexpected requests still are), for
// runs of millions of accesses such as an automatic calibration. On by default; reset() keeps it.
void set_logging(bool on);
// On: only register writes are logged (no requests, no register reads), for long runs whose
// writes a test still reads. Off by default.
void set_log_writes_only(bool on);

// ------------------------------------------------------------------ fault injection
struct Fault {
  unsigned long code = 0;  // request code to fail
  int nth = 0;             // 0: every use; n: only the n-th use from now (1-based)
  long ret = -1;           // value ioctl returns
  int err = EIO;           // errno set
  int64_t port = -1;       // for 0x6701/0x6702: only this PortNumber (-1: any)
  std::string path;        // only on this node ("" any)
};
void inject(const Fault& f);
void clear_faults();
void fail_open(const std::string& path, int err);  // every open of the node fails with err
void fail_allocations(int count, int skip = 0);    // plug-in allocations: skip `skip`, then fail `count`
// The next poll/select wait on a descriptor of this node fails with err (EBADF, EINTR, ENOMEM, EINVAL, EIO).
void fail_next_wait(const std::string& path, int err);

// ------------------------------------------------------------------ descriptors and memory locks
int open_descriptors(const std::string& path = "");  // simulated descriptors currently open
struct LockEvent {
  bool lock = true;     // mlock (true) or munlock (false)
  uintptr_t addr = 0;
  size_t len = 0;
};
std::vector<LockEvent> lock_log();
long long locked_bytes();  // bytes mlocked and not yet munlocked (through the interposed calls)
// False when mlock/munlock cannot reach the simulator: the address sanitizer's runtime answers
// them itself, ahead of this library. Tests of lock accounting skip then.
bool lock_accounting();

// ------------------------------------------------------------------ virtual clock
// Off by default. When on, gettimeofday/clock_gettime return the virtual time and
// usleep/nanosleep/sleep advance it and return at once. Board models see every advance.
void use_virtual_clock(bool on);
void advance_clock(uint64_t usec);
uint64_t now_usec();  // current time (virtual or real) in microseconds

// ------------------------------------------------------------------ acquisition and events
// Timing of the acquisition engine: stepped (default; tests call advance) or real time
// (a thread produces samples at the board's pacer rate; for tools and demos).
void set_realtime(bool on);
bool realtime();
// Produce n samples of the running acquisition on the node; returns how many were produced.
uint32_t advance(const std::string& path, uint32_t samples);
// Queue an event on every descriptor of the node that enabled it (as the interrupt handler would).
void raise_event(const std::string& path, uint32_t type);
// Keep the control register's conversion-source bits set after a non-cyclic end (to reach busy checks).
void keep_source_bits_after_end(const std::string& path, bool on);

struct AcqState {
  bool running = false;
  bool stopped = false;
  bool cyclic = false;
  uint32_t bufsize = 0;   // samples
  uint32_t pos = 0;       // next sample index
  uint64_t total = 0;     // samples produced since the start
  bool low_ready = false, high_ready = false, overrun = false;
  uint32_t block = 0;     // samples per interrupt block
  unsigned long start_code = 0;
  bool output = false;    // waveform output (0x620B): samples leave the buffer
};
AcqState acquisition(const std::string& path);
// Events queued on the node's open descriptors (all of them, oldest first per descriptor).
std::vector<uint32_t> pending_events(const std::string& path);

// Properties the kernel serves itself (requests 0x6A01/0x6A02). Every node serves PROP_BOARD_ID
// (the switch setting, 4 bytes); a get or set of an identifier not present fails with EINVAL.
void set_kernel_property(const std::string& path, uint16_t id, const std::vector<uint8_t>& value);
std::vector<uint8_t> kernel_property(const std::string& path, uint16_t id);  // empty: not served

// ------------------------------------------------------------------ USB modules
// The control node's device table (request 0x6808). By default it lists every USB node in
// configuration order; set_usb_table replaces that list with these rows (up to 16), written
// as given: a name of 100 characters has no terminating NUL. An empty list restores the default.
struct UsbTableRow {
  std::string node_name;
  uint32_t board_id = 0;
};
void set_usb_table(const std::vector<UsbTableRow>& rows);
// The switch setting 0x6A04 reports from now on (a board whose switch is turned while open).
void set_switch_id(const std::string& path, uint32_t switch_id);

// ------------------------------------------------------------------ names
const char* request_name(unsigned long code);  // "0x6701 port read", ... for messages

}  // namespace lumsim

// Allocation hook seen by the plug-ins' lum_calloc (weak reference on their side).
extern "C" int lum_alloc_fault_hook(void);

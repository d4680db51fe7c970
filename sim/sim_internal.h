// Internals of the simulated kernel driver, shared by its translation units (not for tests).
//
// Locking rules:
//   * Device::mu (recursive) guards everything of one device: its board model, its session and
//     the state of every descriptor open on it. Board models are only called with it held.
//   * The registry lock (devices by path) and the descriptor-table lock (descriptors by fd) are
//     never held while a device lock is taken; a device lock may be held while taking them.
//   * The log, fault and clock locks are leaves.
#pragma once

#include <poll.h>
#include <pthread.h>
#include <sys/select.h>
#include <sys/types.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board_model.h"
#include "digital_ports.h"
#include "lumdevice.h"
#include "lumsim.h"

namespace lumsim {
namespace detail {

// ------------------------------------------------------------------ the real libc
namespace real {
int open(const char* path, int flags, mode_t mode);
int close(int fd);
int ioctl(int fd, unsigned long code, void* arg);
ssize_t read(int fd, void* buf, size_t n);
ssize_t write(int fd, const void* buf, size_t n);
int clock_gettime(clockid_t clk, struct timespec* ts);
int nanosleep(const struct timespec* req, struct timespec* rem);
int mlock(const void* addr, size_t len);
int munlock(const void* addr, size_t len);
}  // namespace real

uint64_t real_monotonic_ns();

// ------------------------------------------------------------------ descriptors and devices
struct Device;

// One open of a simulated node. The fd is a real eventfd (semaphore mode): its counter is the
// number of queued events, so the descriptor is readable exactly while an event is pending.
struct Descriptor {
  int fd = -1;
  std::string path;
  std::shared_ptr<Device> dev;
  // guarded by dev->mu
  std::map<uint32_t, uint16_t> enabled;  // event type -> Count given with the enable
  std::deque<uint32_t> pending;          // queued events, oldest first
  int last_errno = 0;
  bool open = true;

  void post(uint32_t type);        // queue one event and make the fd readable once more
  size_t remove(uint32_t type);    // drop every queued event of the type
  void drop_all();
};

// The acquisition session of a device (one at a time).
struct Session {
  bool running = false;
  bool started_once = false;
  unsigned long code = 0;        // start request
  std::vector<uint8_t> record;   // copy of the start record
  uint16_t* buf = nullptr;       // the caller's buffer
  uint32_t n = 0;                // buffer length in samples
  bool cyclic = false;
  uint32_t block = 1;            // samples per interrupt block
  uint32_t pos = 0;              // next sample index in the buffer
  uint64_t total = 0;            // samples delivered since the start
  bool low_ready = false, high_ready = false, overrun = false;
  std::vector<uint16_t> fifo;    // converted, not yet delivered (less than one block)
  bool output = false;           // waveform output: samples leave the buffer
  bool deferred = false;         // samples wait in `shadow` until 0x610B
  std::vector<uint16_t> shadow;  // the kernel's copy of the buffer (deferred boards)
  const Descriptor* owner = nullptr;
  // real-time production
  double rate_hz = 0.0;
  uint64_t t0_ns = 0;            // sim time at the start
  uint64_t converted = 0;        // samples converted in real-time mode
};

struct Device {
  std::recursive_mutex mu;
  DeviceConfig cfg;
  const ModelInfo* model = nullptr;  // null for the control node
  std::unique_ptr<BoardModel> board;
  uint32_t device_type = 0;
  uint32_t iolength = 0;
  bool control = false;
  bool usb = false;
  std::vector<Descriptor*> descs;
  Session acq;
  bool keep_source_bits = false;
  std::map<uint16_t, std::vector<uint8_t>> props;  // kernel-served properties (0x6A01/0x6A02)

  // real-time worker
  pthread_t worker{};
  bool worker_started = false;
  uint64_t board_time_us = 0;  // real time the board model has been told of
  DigitalLoopback* loopback = nullptr;  // the board, when its outputs are wired to its inputs
  // shared state (shared_state.h): how far this device has replayed the journal
  uint64_t state_generation = 0, state_offset = 0;
  std::atomic<bool> quit{false};

  ~Device();
  void start_worker();
};

// A board wired for loop-back sees on its digital inputs what its outputs drive. Called with
// dev.mu held, before each request.
void loop_back_outputs(Device& dev);

// Real-time mode on the real clock: tells the board of the time passed since it last heard, so
// that a register read sees the inputs (counter pulses, say) up to this moment rather than up to
// the worker's last tick. Called with dev.mu held.
void bring_board_time(Device& dev);

std::shared_ptr<Device> find_device(const std::string& path);
std::vector<std::shared_ptr<Device>> all_devices();
std::shared_ptr<Descriptor> find_descriptor(int fd);
bool any_descriptors();

// open/close of a simulated node. sim_open returns -2 when the path is not simulated.
int sim_open(const char* path, int flags);
int sim_close(int fd);  // -2 when fd is not simulated
long sim_ioctl(Descriptor& d, unsigned long code, uintptr_t arg);
// A pending injected wait failure for this descriptor's node: consumed and returned (0: none).
int take_wait_fault(const Descriptor& d);

// ------------------------------------------------------------------ USB device table (usb_table.cpp)
// Fills the table with the rows a test set and returns true; false: list the configured nodes.
bool usb_table_rows(StruDevInfo* table, size_t entries);
void usb_table_reset();

// ------------------------------------------------------------------ logs and faults
uint64_t next_seq();
bool logging_on();  // false: requests need no copies for the log
void log_request(Request&& r, bool unexpected);
bool request_log_on();  // every request is logged (else only unexpected ones)
void log_reg(const std::string& path, uint32_t offset, unsigned width, bool write, uint32_t value);
void log_lock(bool lock, const void* addr, size_t len);
// Checks the injected faults for one request; on a hit fills ret/err and returns true.
bool match_fault(unsigned long code, const std::string& path, int64_t port, long* ret, int* err);

// ------------------------------------------------------------------ clock
bool virtual_clock_on();
uint64_t virtual_now_ns(clockid_t clk);  // only when virtual_clock_on()
void virtual_sleep_ns(uint64_t ns);      // advance the virtual clock
uint64_t sim_now_ns();                   // virtual time, or real monotonic time
bool realtime_on();
// Stepped sleeps (stepped_sleep.cpp): true when the sleep waited for the clock instead of
// advancing it.
bool stepped_sleep_ns(uint64_t ns);

// ------------------------------------------------------------------ acquisition engine (engine.cpp)
int acq_start(Device& dev, Descriptor& d, unsigned long code, const void* record);  // 0 or an errno
void acq_stop(Device& dev);                        // 0x6108 / 0x6210, close, reset
int acq_transfer(Device& dev, const PT_FAITransfer& t);  // 0x610B; 0 or an errno
uint32_t acq_advance(Device& dev, uint32_t samples);
void acq_fill_check(Device& dev, PT_FAICheck* out);
void acq_catch_up(Device& dev, uint64_t now_ns);   // real-time production up to now
void acq_purge_events(Device& dev);
void post_event(Device& dev, uint32_t type);       // to every descriptor that enabled the type
AcqState acq_state(Device& dev);

// Cancellation is disabled while a thread is inside the simulator, so that a thread cancelled
// in the middle of a request cannot leave a device lock held.
struct NoCancel {
  int old = 0;
  NoCancel() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old); }
  ~NoCancel() { pthread_setcancelstate(old, nullptr); }
  NoCancel(const NoCancel&) = delete;
  NoCancel& operator=(const NoCancel&) = delete;
};

}  // namespace detail
}  // namespace lumsim

// Simulated kernel driver: devices, descriptors, logs, faults, clock and configuration.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "shared_state.h"
#include "signal_option.h"
#include "sim_internal.h"

namespace lumsim {
namespace detail {
namespace {

// Everything lives in objects allocated once and never freed: descriptors may still be closed
// (and clocks read) by other libraries' exit handlers after this library's destructors ran.
struct Registry {
  std::mutex mu;
  // A device stays in this list until reset() swaps the list out; the lock guards the list, not
  // the devices, which have their own mutex.
  std::vector<std::shared_ptr<Device>> devices;  // configured nodes, in configuration order
  std::shared_ptr<Device> control;               // /dev/lumdaq254, created on first open
  bool control_always = false;                   // configured from the environment
};
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}
// Counts the entries of Registry::devices, so that sim_open can turn away foreign paths without
// taking the registry lock.
std::atomic<int> g_ndevices{0};
std::atomic<bool> g_control_always{false};

struct FdTable {
  std::mutex mu;
  std::map<int, std::shared_ptr<Descriptor>> fds;
};
FdTable& fdtable() {
  static FdTable* t = new FdTable;
  return *t;
}
// Follows the size of the descriptor table and changes under its lock; any_descriptors() reads it
// without the lock.
std::atomic<int> g_nfds{0};

struct Logs {
  std::mutex mu;
  std::vector<Request> requests;
  std::vector<bool> unexpected;  // parallel to requests
  std::vector<RegAccess> regs;
  std::vector<LockEvent> locks;
  // Net bytes now locked: log_lock adds on a lock and subtracts on an unlock. clear_logs() leaves
  // it alone, because forgetting the events does not unlock the memory.
  long long locked = 0;
};
Logs& logs() {
  static Logs* l = new Logs;
  return *l;
}
// Entries kept per log; tools run with 0 (no logs), tests with no bound.
std::atomic<size_t> g_log_limit{kUnlimitedLog};

// A bounded log drops its oldest quarter at once, so that appending stays cheap.
template <class T>
void bound(std::vector<T>& log, size_t limit) {
  // With a limit of 100, the 101st entry drops max(1, 25) = 25 entries and leaves 76, so the next
  // 24 appends erase nothing. A limit below 4 drops just the excess, and a limit of 0 empties the
  // log.
  if (log.size() <= limit) return;
  const size_t drop = std::max<size_t>(log.size() - limit, limit / 4);
  log.erase(log.begin(), log.begin() + std::ptrdiff_t(std::min(drop, log.size())));
}
std::atomic<uint64_t> g_seq{0};
std::atomic<bool> g_writes_only{false};  // on: requests and register reads are not logged
std::atomic<bool> g_logging{true};  // off: only unexpected requests are kept (long calibration runs)

struct FaultEntry {
  Fault f;
  // Counts matching requests since the fault was injected; once an n-th-use fault reaches its
  // number it is spent and matches no more.
  int seen = 0;
  bool spent = false;
};
struct Faults {
  std::mutex mu;
  std::vector<FaultEntry> list;
  // Errno by node path. An open_fail entry stays until it is removed, while a wait_fail entry is
  // erased by the wait that takes it.
  std::map<std::string, int> open_fail;
  std::map<std::string, int> wait_fail;
  // The hook first lets alloc_skip allocations through, then fails alloc_fail of them.
  int alloc_skip = 0, alloc_fail = 0;
};
Faults& faults() {
  static Faults* f = new Faults;
  return *f;
}
// True while alloc_fail is above 0, so that an allocation with no fault armed costs one atomic
// load and no lock.
std::atomic<bool> g_alloc_armed{false};

// Virtual clock: real time when it was switched on, plus the virtual offset.
std::atomic<bool> g_virtual{false};
// Added to both bases below, so the realtime and monotonic clocks move forward by the same amount.
std::atomic<uint64_t> g_voffset_ns{0};
std::atomic<uint64_t> g_base_rt_ns{0}, g_base_mono_ns{0};
std::atomic<bool> g_realtime{false};
std::mutex g_clock_mu;  // guards switching the clock and moving its offset

uint64_t real_clock_ns(clockid_t clk) {
  struct timespec ts {};
  real::clock_gettime(clk, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// Such a type makes the device a USB one in make_device even when its entry gives no usbid.
bool is_usb_type(uint32_t t) {
  return t == BOARD_MIRSK_A || t == BOARD_MIRSK || t == BOARD_NEVREL || t == BOARD_OSTRAV;
}

// Thread body of one device, ticking about every millisecond. The raw pointer stays good because
// ~Device joins the thread before the members go. With real time off the thread keeps ticking
// without touching the device, so set_realtime(true) can wake it again.
void* worker_main(void* p) {
  Device* dev = static_cast<Device*>(p);
  while (!dev->quit.load()) {
    struct timespec tick {0, 1000000};
    real::nanosleep(&tick, nullptr);
    // Tested again after the sleep, so that a device being destroyed does not start another round
    // of work.
    if (dev->quit.load()) break;
    if (!g_realtime.load()) continue;
    // Declared before the lock guard, so it is destroyed after the mutex has been released.
    NoCancel nc;
    std::lock_guard<std::recursive_mutex> lk(dev->mu);
    // The board is brought to the present first, so acq_catch_up finds it there and not one tick
    // behind.
    bring_board_time(*dev);
    acq_catch_up(*dev, sim_now_ns());
  }
  return nullptr;
}

}  // namespace

// ------------------------------------------------------------------ descriptors
void Descriptor::post(uint32_t type) {
  // The queue and the eventfd counter move together: one queued event is one count, which is what
  // makes the descriptor readable.
  pending.push_back(type);
  uint64_t one = 1;
  (void)real::write(fd, &one, sizeof one);
}

// Takes out all queued events of one type, keeps the others in order and returns how many went.
// With {3, 5, 3} queued, remove(3) leaves {5}, returns 2 and reads the eventfd twice, so its count
// of 1 again matches the queue.
size_t Descriptor::remove(uint32_t type) {
  size_t n = 0;
  for (auto it = pending.begin(); it != pending.end();) {
    if (*it == type) {
      it = pending.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    uint64_t v = 0;
    (void)real::read(fd, &v, sizeof v);
  }
  return n;
}

// One read per queued event brings the counter back to zero; the queue is cleared afterwards
// because its size drives the loop.
void Descriptor::drop_all() {
  for (size_t i = 0; i < pending.size(); ++i) {
    uint64_t v = 0;
    (void)real::read(fd, &v, sizeof v);
  }
  pending.clear();
}

// Waits for the worker to leave its loop. The thread dropping the last reference must not hold the
// device mutex: the worker may be waiting for it, and the join would never return.
Device::~Device() {
  if (worker_started) {
    quit.store(true);
    pthread_join(worker, nullptr);
  }
}

// Tells the board how much real time has passed since the last step. It does nothing under the
// virtual clock, where virtual_sleep_ns announces the time instead. Steps are differences of
// truncated absolute times: readings at 1999 ns and 3001 ns become 1 and 3, a step of 2.
void bring_board_time(Device& dev) {
  if (!dev.worker_started || !g_realtime.load() || g_virtual.load()) return;
  const uint64_t now_us = real_monotonic_ns() / 1000u;
  // Whole microseconds since the last step: no fraction is lost between steps.
  if (dev.board && now_us > dev.board_time_us) dev.board->time_advanced(now_us, now_us - dev.board_time_us);
  dev.board_time_us = now_us;
}

// Copies each output latch to the input port of the same number. The loopback pointer is null
// unless the configuration asked for it, and it points into the device's own board.
void loop_back_outputs(Device& dev) {
  if (!dev.loopback) return;
  for (unsigned p = 0; p < dev.loopback->di_ports(); ++p) dev.loopback->set_di(p, dev.loopback->do_latch(p));
}

// Both callers hold the device mutex, which keeps two threads from starting a worker each. If
// pthread_create fails, worker_started stays false and a later call tries again.
void Device::start_worker() {
  if (worker_started) return;
  // Sets the starting point for bring_board_time, so that the first step covers the time since now
  // and not since the clock's zero.
  board_time_us = real_monotonic_ns() / 1000u;
  // A new thread inherits its creator's signal mask, so all signals are blocked around
  // pthread_create and the caller's own mask is put back afterwards.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);  // signals belong to the caller's threads
  worker_started = pthread_create(&worker, nullptr, worker_main, this) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// Finds configured boards, not the control node. The shared pointer keeps the device alive for the
// caller even if reset() empties the registry meanwhile.
std::shared_ptr<Device> find_device(const std::string& path) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.mu);
  for (auto& d : r.devices)
    if (d->cfg.path == path) return d;
  return nullptr;
}

// Returns a copy of the list, so callers can lock one device after another without holding the
// registry lock.
std::vector<std::shared_ptr<Device>> all_devices() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.mu);
  return r.devices;
}

bool any_descriptors() { return g_nfds.load(std::memory_order_acquire) > 0; }

// Null means the descriptor is not one of the simulator's. The returned reference keeps the object
// alive if another thread closes it, with its open flag then false.
std::shared_ptr<Descriptor> find_descriptor(int fd) {
  if (!any_descriptors()) return nullptr;
  FdTable& t = fdtable();
  std::lock_guard<std::mutex> lk(t.mu);
  auto it = t.fds.find(fd);
  return it == t.fds.end() ? nullptr : it->second;
}

namespace {
std::shared_ptr<Device> node_for_open(const char* path) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.mu);
  for (auto& d : r.devices)
    if (d->cfg.path == path) return d;
  // The control node exists only while a board is configured or the environment set the simulator
  // up. Its Device gets no board and is not put in r.devices, so all_devices() does not return it.
  if (std::strcmp(path, LUM_CONTROL_NODE) == 0 && (!r.devices.empty() || r.control_always)) {
    if (!r.control) {
      r.control = std::make_shared<Device>();
      r.control->cfg.path = LUM_CONTROL_NODE;
      r.control->control = true;
    }
    return r.control;
  }
  return nullptr;
}
}  // namespace

int sim_open(const char* path, int flags) {
  (void)flags;
  // A result of -2 says the path is not the simulator's, while -1 is a real failure with errno
  // set.
  if (!path || (g_ndevices.load() == 0 && !g_control_always.load())) return -2;
  std::shared_ptr<Device> dev = node_for_open(path);
  if (!dev) return -2;
  {
    // Checked before the eventfd is made, so an injected failure has nothing to undo. The entry
    // stays, and further opens of the path fail too.
    Faults& f = faults();
    std::lock_guard<std::mutex> lk(f.mu);
    auto it = f.open_fail.find(path);
    if (it != f.open_fail.end()) {
      errno = it->second;
      return -1;
    }
  }
  // A real eventfd gives a number no other open file of the process has. In semaphore mode a read
  // takes one count, which matches one queued event, and without blocking a read on an empty
  // counter returns at once.
  int efd = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
  if (efd < 0) return -1;
  auto d = std::make_shared<Descriptor>();
  d->fd = efd;
  d->path = path;
  d->dev = dev;
  {
    std::lock_guard<std::recursive_mutex> lk(dev->mu);
    // The list holds a plain pointer; the table's shared pointer owns the object, and release()
    // takes the pointer out again under the same mutex.
    dev->descs.push_back(d.get());
    // In real time the board's clock runs from the first open, so polled inputs and the
    // counters move even while no acquisition runs.
    if (g_realtime.load()) dev->start_worker();
  }
  {
    // Entered in the table last, when the descriptor is complete, because from here on other calls
    // can find it by number.
    FdTable& t = fdtable();
    std::lock_guard<std::mutex> lk(t.mu);
    t.fds[efd] = d;
    g_nfds.fetch_add(1);
  }
  return efd;
}

namespace {
// The kernel's release duty: an acquisition started through the descriptor stops, its events go.
void release(Descriptor& d) {
  // Callers have already taken the descriptor out of the table. Only the acquisition this
  // descriptor owns is stopped, so closing another descriptor of the same board does not disturb
  // it. The eventfd counter is not drained, as both callers close it next.
  Device& dev = *d.dev;
  std::lock_guard<std::recursive_mutex> lk(dev.mu);
  if (dev.acq.owner == &d) {
    if (dev.acq.running) acq_stop(dev);
    dev.acq.owner = nullptr;
  }
  d.pending.clear();
  d.enabled.clear();
  d.open = false;
  // After this no event posted to the device can reach the descriptor through the list.
  dev.descs.erase(std::remove(dev.descs.begin(), dev.descs.end(), &d), dev.descs.end());
}
}  // namespace

// Returns -2 for a number that is not the simulator's, otherwise the result of the real close.
int sim_close(int fd) {
  if (!any_descriptors()) return -2;
  std::shared_ptr<Descriptor> d;
  {
    FdTable& t = fdtable();
    std::lock_guard<std::mutex> lk(t.mu);
    auto it = t.fds.find(fd);
    if (it == t.fds.end()) return -2;
    d = it->second;
    // The entry goes before the real close: once closed, the number may be given to an unrelated
    // file, which must not be taken for this descriptor.
    t.fds.erase(it);
    g_nfds.fetch_sub(1);
  }
  NoCancel nc;
  release(*d);
  return real::close(fd);
}

// Returns the errno set by fail_next_wait for the node, or 0, and removes it so that the following
// wait succeeds.
int take_wait_fault(const Descriptor& d) {
  Faults& f = faults();
  std::lock_guard<std::mutex> lk(f.mu);
  auto it = f.wait_fail.find(d.path);
  if (it == f.wait_fail.end()) return 0;
  int e = it->second;
  f.wait_fail.erase(it);
  return e;
}

// ------------------------------------------------------------------ logs and faults
uint64_t next_seq() { return g_seq.fetch_add(1) + 1; }

// False only when the limit is 0. Unexpected requests are still kept with set_logging(false), so
// this is a weaker test than request_log_on().
bool logging_on() { return g_log_limit.load(std::memory_order_relaxed) != 0; }

// Ordinary requests are dropped when logging is off or limited to writes; unexpected ones are
// dropped only by a limit of 0.
void log_request(Request&& r, bool unexpected) {
  const size_t limit = g_log_limit.load(std::memory_order_relaxed);
  if (limit == 0) return;
  if (!unexpected && (!g_logging.load(std::memory_order_relaxed) || g_writes_only.load(std::memory_order_relaxed)))
    return;
  Logs& l = logs();
  std::lock_guard<std::mutex> lk(l.mu);
  l.requests.push_back(std::move(r));
  l.unexpected.push_back(unexpected);
  // Both vectors have the same length and get the same limit, so they lose the same entries and
  // their indexes still agree.
  bound(l.requests, limit);
  bound(l.unexpected, limit);
}

bool request_log_on() {
  return g_logging.load(std::memory_order_relaxed) && !g_writes_only.load(std::memory_order_relaxed);
}

void log_reg(const std::string& path, uint32_t offset, unsigned width, bool write, uint32_t value) {
  const size_t limit = g_log_limit.load(std::memory_order_relaxed);
  if (limit == 0 || !g_logging.load(std::memory_order_relaxed)) return;
  if (!write && g_writes_only.load(std::memory_order_relaxed)) return;
  RegAccess a;
  // The number is drawn before the log lock is taken, so with several threads entries can stand
  // slightly out of number order.
  a.seq = next_seq();
  a.path = path;
  a.offset = offset;
  a.width = uint8_t(width);
  a.write = write;
  a.value = value;
  Logs& l = logs();
  std::lock_guard<std::mutex> lk(l.mu);
  l.regs.push_back(std::move(a));
  bound(l.regs, limit);
}

// Neither the log limit nor the logging switches apply here, so the running total takes in every
// call.
void log_lock(bool lock, const void* addr, size_t len) {
  Logs& l = logs();
  std::lock_guard<std::mutex> lk(l.mu);
  l.locks.push_back(LockEvent{lock, reinterpret_cast<uintptr_t>(addr), len});
  l.locked += lock ? (long long)len : -(long long)len;
}

// Returns true and fills ret and err when a fault fires; otherwise both are left as they were. An
// empty path or a negative port in the fault matches any.
bool match_fault(unsigned long code, const std::string& path, int64_t port, long* ret, int* err) {
  Faults& f = faults();
  std::lock_guard<std::mutex> lk(f.mu);
  bool hit = false;
  // The scan goes on after a hit, so that every matching fault counts the request. With faults for
  // uses 1 and 2 of one code, the first request fires the first and counts for the second, which
  // then fires on the second request. If two fire together, the one injected first supplies the
  // result.
  for (FaultEntry& e : f.list) {
    if (e.spent || e.f.code != code) continue;
    if (!e.f.path.empty() && e.f.path != path) continue;
    if (e.f.port >= 0 && e.f.port != port) continue;
    ++e.seen;
    bool fire = e.f.nth == 0 || e.seen == e.f.nth;
    if (e.f.nth != 0 && e.seen >= e.f.nth) e.spent = true;
    if (fire && !hit) {
      hit = true;
      *ret = e.f.ret;
      *err = e.f.err;
    }
  }
  return hit;
}

// ------------------------------------------------------------------ clock
bool virtual_clock_on() { return g_virtual.load(std::memory_order_acquire); }
bool realtime_on() { return g_realtime.load(); }

// Time stands still between advances: the result is the real time at switch-on plus the offset.
uint64_t virtual_now_ns(clockid_t clk) {
  uint64_t base = (clk == CLOCK_REALTIME || clk == CLOCK_REALTIME_COARSE) ? g_base_rt_ns.load() : g_base_mono_ns.load();
  return base + g_voffset_ns.load();
}

uint64_t sim_now_ns() { return virtual_clock_on() ? virtual_now_ns(CLOCK_MONOTONIC) : real_monotonic_ns(); }

// Sleeps without waiting by moving the offset and telling each board. If stepped_sleep_ns takes
// the sleep over, nothing is done here.
void virtual_sleep_ns(uint64_t ns) {
  if (stepped_sleep_ns(ns)) return;
  uint64_t before, after;
  {
    std::lock_guard<std::mutex> clk(g_clock_mu);
    before = g_voffset_ns.load();
    after = before + ns;
    g_voffset_ns.store(after);
  }
  // Boards hear of the advance without the clock lock held: a board may sleep itself.
  uint64_t base = g_base_mono_ns.load();
  // The step is the difference of two truncated times, so steps add up without drift. With a base
  // of 0, going from 1500 to 2100 ns reports 2 - 1 = 1 microsecond, though 600 ns were slept.
  uint64_t now_us = (base + after) / 1000u;
  uint64_t delta_us = now_us - (base + before) / 1000u;
  for (auto& dev : all_devices()) {
    NoCancel nc;
    std::lock_guard<std::recursive_mutex> lk(dev->mu);
    if (dev->board) dev->board->time_advanced(now_us, delta_us);
    // With both clocks on, a running acquisition follows the virtual time just reached.
    if (g_realtime.load() && g_virtual.load()) acq_catch_up(*dev, base + after);
  }
}

}  // namespace detail

using namespace detail;

// ------------------------------------------------------------------ configuration
namespace {

// Text made up of spaces alone gives an empty string.
std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Empty fields are kept, and the result has at least one element even for empty text, so
// parse_entry can use parts[0] unchecked.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

// Decimal or 0x-hex, nothing else; at most 32 bits.
bool parse_u32(const std::string& text, uint32_t* out) {
  // Leaves *out untouched on failure. Leading zeros do not mean octal, so 010 is ten.
  std::string t = trim(text);
  if (t.empty()) return false;
  int base = 10;
  size_t i = 0;
  // A bare 0x is too short to count as hex, so it is read as decimal and refused at the x.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    i = 2;
  }
  uint64_t v = 0;
  for (; i < t.size(); ++i) {
    int c = static_cast<unsigned char>(t[i]);
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * uint64_t(base) + uint64_t(d);
    // Tested after each digit: v is then at most 0xFFFFFFFF before the next multiplication, which
    // cannot overflow 64 bits.
    if (v > 0xFFFFFFFFull) return false;
  }
  *out = uint32_t(v);
  return true;
}

// sig<N>=<signal>: the model must take signals on channel N.
bool check_signal(DeviceConfig& cfg, const std::string& key, const std::string& text, std::string* why) {
  // The key is sig followed by digits, so the number starts at the fourth character. A number too
  // large for the type becomes ULONG_MAX.
  const unsigned long chan = strtoul(key.c_str() + 3, nullptr, 10);
  Signal s;
  if (!parse_signal(text, &s, why)) return false;
  // The result is used without a null test: parse_entry has already found the model. A board is
  // built just to ask which inputs it has and is thrown away on return.
  const ModelInfo* m = find_model(cfg.model);
  std::unique_ptr<BoardModel> probe = m->make(m->device_type);
  auto* inputs = dynamic_cast<SignalInputs*>(probe.get());
  if (!inputs) {
    *why = "model '" + cfg.model + "' takes no input signals";
    return false;
  }
  if (chan >= inputs->signal_channels()) {
    *why = key + ": model '" + cfg.model + "' has inputs 0 to " + std::to_string(inputs->signal_channels() - 1);
    return false;
  }
  // The signal is kept as text and parsed again by make_device for the board that stays.
  cfg.signals.emplace_back(unsigned(chan), text);
  return true;
}

// Reads path=model,key=value,... and fills cfg as it goes, so cfg may be half filled on failure.
// The semicolon and the comma are split on first, so a signal text can contain neither, but it can
// contain an equals sign.
bool parse_entry(const std::string& entry, DeviceConfig* cfg, std::string* why) {
  size_t eq = entry.find('=');
  if (eq == std::string::npos) {
    *why = "expected path=model";
    return false;
  }
  cfg->path = trim(entry.substr(0, eq));
  if (cfg->path.empty() || cfg->path[0] != '/') {
    *why = "the node path must be absolute";
    return false;
  }
  if (cfg->path == LUM_CONTROL_NODE) {
    *why = std::string(LUM_CONTROL_NODE) + " is the control node";
    return false;
  }
  std::vector<std::string> parts = split(entry.substr(eq + 1), ',');
  cfg->model = trim(parts[0]);
  if (cfg->model.empty()) {
    *why = "no model given";
    return false;
  }
  // The model is settled before the options, because sig and loopback build a board of that model
  // to test it.
  if (!find_model(cfg->model)) {
    *why = "unknown model '" + cfg->model + "'";
    return false;
  }
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string kv = trim(parts[i]);
    size_t e = kv.find('=');
    if (e == std::string::npos) {
      *why = "expected key=value, not '" + kv + "'";
      return false;
    }
    std::string key = trim(kv.substr(0, e));
    // Digits must follow sig to the end of the key; sig alone or sigma goes on to the numeric keys
    // and is refused there.
    if (key.size() > 3 && key.compare(0, 3, "sig") == 0 && key.find_first_not_of("0123456789", 3) == std::string::npos) {
      if (!check_signal(*cfg, key, trim(kv.substr(e + 1)), why)) return false;
      continue;
    }
    uint32_t v = 0;
    // The number is checked before the key, so an unknown key with a bad value is reported as a
    // bad number.
    if (!parse_u32(kv.substr(e + 1), &v)) {
      *why = "bad number for '" + key + "': '" + trim(kv.substr(e + 1)) + "'";
      return false;
    }
    if (key == "loopback") {
      const ModelInfo* m = find_model(cfg->model);
      // Only a nonzero loopback needs the model's support; loopback=0 is accepted for all models.
      std::unique_ptr<BoardModel> probe = m->make(m->device_type);
      if (v && !dynamic_cast<DigitalLoopback*>(probe.get())) {
        *why = "model '" + cfg->model + "' has no digital loop-back";
        return false;
      }
      cfg->loopback = v != 0;
    } else if (key == "type")
      cfg->device_type = v;
    else if (key == "iobase")
      cfg->iobase = v;
    else if (key == "iolength")
      cfg->iolength = v;
    else if (key == "irq")
      cfg->irq = v;
    else if (key == "irq_ext")
      cfg->irq_ext = v;
    else if (key == "bus")
      cfg->pci_bus = v;
    else if (key == "slot")
      cfg->pci_slot = v;
    else if (key == "switch")
      cfg->switch_id = v;
    else if (key == "board")
      cfg->board_id = v;
    else if (key == "dma")
      cfg->dma_base = v;
    else if (key == "dmalen")
      cfg->dma_length = v;
    else if (key == "usb_speed")
      cfg->usb_speed = uint16_t(v);
    else if (key == "usbid") {
      // The flag is set as well, so that usbid=0 still makes the device a USB one.
      cfg->usb_board_number = v;
      cfg->usb = true;
    } else {
      *why = "unknown key '" + key + "'";
      return false;
    }
  }
  return true;
}

// Builds the device without registering it; add_device does that. The caller supplies a model that
// is not null.
std::shared_ptr<Device> make_device(const DeviceConfig& cfg, const ModelInfo* m) {
  auto dev = std::make_shared<Device>();
  dev->cfg = cfg;
  dev->model = m;
  // A negative type or length in the configuration means the model's own. The type is settled
  // first because the board is made from it.
  dev->device_type = cfg.device_type >= 0 ? uint32_t(cfg.device_type) : m->device_type;
  dev->iolength = cfg.iolength >= 0 ? uint32_t(cfg.iolength) : m->iolength;
  dev->board = m->make(dev->device_type);
  if (auto* inputs = dynamic_cast<SignalInputs*>(dev->board.get())) {
    for (const auto& [chan, text] : cfg.signals) {
      Signal s;
      std::string why;
      if (parse_signal(text, &s, &why)) inputs->set_signal(chan, s);
    }
  }
  // Points into dev->board, which owns the object.
  if (cfg.loopback) dev->loopback = dynamic_cast<DigitalLoopback*>(dev->board.get());
  dev->usb = cfg.usb || cfg.usb_board_number != 0 || is_usb_type(dev->device_type);
  // The board number becomes a property of four bytes in host order. The board's own properties
  // are stored after it, so one with the same id replaces it.
  uint32_t id = cfg.switch_id;
  dev->props[PROP_BOARD_ID] = std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&id), reinterpret_cast<uint8_t*>(&id) + 4);
  for (auto& [prop, value] : dev->board->kernel_properties()) dev->props[prop] = value;
  return dev;
}

// LUMDAQ_SIM is read when the library is loaded; a bad entry ends the process.
// A program preloaded with the simulator but not told which boards to serve gets one Taviro.
constexpr const char* kDefaultSetup = "/dev/lumdaq0=taviro";

bool preloaded() {
  const char* preload = getenv("LD_PRELOAD");
  return preload && strstr(preload, "liblumsim");
}

__attribute__((constructor)) void configure_from_environment() {
  // Runs while the library loads. With no setup and no preload it returns at once and leaves the
  // simulator empty and the logs unbounded, as a test that calls configure() itself needs.
  const char* setup = getenv("LUMDAQ_SIM");
  if ((!setup || !*setup) && preloaded()) {
    setup = kDefaultSetup;
    fprintf(stderr, "lumsim: LUMDAQ_SIM is not set: serving %s (set LUMDAQ_SIM to choose the boards)\n", setup);
  }
  if (!setup || !*setup) return;
  std::string error;
  if (!configure(setup, &error)) {
    fprintf(stderr, "lumsim: LUMDAQ_SIM: %s\n", error.c_str());
    // Ends the process at once, without running exit handlers or static destructors.
    _exit(2);
  }
  g_control_always.store(true);
  registry().control_always = true;
  // A tool runs for hours: it keeps no logs unless LUMDAQ_SIM_LOG asks for the last N entries.
  const char* keep = getenv("LUMDAQ_SIM_LOG");
  // Base 0 accepts decimal, 0x-hex and octal; text that is no number gives 0, which means no logs.
  g_log_limit.store(keep && *keep ? size_t(strtoull(keep, nullptr, 0)) : 0);
  const char* state = getenv("LUMDAQ_SIM_STATE");
  if (state && *state && !shared_state_open(state, &error)) {
    fprintf(stderr, "lumsim: LUMDAQ_SIM_STATE: %s\n", error.c_str());
    _exit(2);
  }
  for (auto& dev : all_devices()) {
    std::lock_guard<std::recursive_mutex> lk(dev->mu);
    if (dev->board) dev->board->use_demo_defaults();
  }
  // Switched on last, when the shared state and the demo defaults are in place.
  g_realtime.store(true);
}

}  // namespace

// All entries are parsed before the first is added, so a mistake in the third entry leaves the
// first two unregistered. Empty entries are skipped, which allows a trailing semicolon.
bool configure(const std::string& setup, std::string* error) {
  std::vector<DeviceConfig> cfgs;
  std::set<std::string> paths;
  for (const std::string& raw : split(setup, ';')) {
    std::string entry = trim(raw);
    if (entry.empty()) continue;
    DeviceConfig cfg;
    std::string why;
    if (!parse_entry(entry, &cfg, &why)) {
      if (error) *error = "bad entry '" + entry + "': " + why;
      return false;
    }
    // Catches a path given twice in this text as well as one registered by an earlier call.
    if (!paths.insert(cfg.path).second || find_device(cfg.path)) {
      if (error) *error = "bad entry '" + entry + "': " + cfg.path + " is configured twice";
      return false;
    }
    cfgs.push_back(cfg);
  }
  for (const DeviceConfig& c : cfgs)
    if (!add_device(c, error)) return false;
  return true;
}

bool add_device(const DeviceConfig& cfg, std::string* error) {
  const ModelInfo* m = find_model(cfg.model);
  if (!m) {
    if (error) *error = "unknown model '" + cfg.model + "' for " + cfg.path;
    return false;
  }
  // Checked here too, because a DeviceConfig can arrive without having passed through parse_entry.
  if (cfg.path.empty() || cfg.path[0] != '/' || cfg.path == LUM_CONTROL_NODE) {
    if (error) *error = "'" + cfg.path + "' cannot be a board node";
    return false;
  }
  // The board is built before the registry lock is taken. The search for a duplicate below runs
  // under the same lock as the insertion, so two threads cannot both add one path.
  auto dev = make_device(cfg, m);
  Registry& r = registry();
  std::lock_guard<std::mutex> lk(r.mu);
  for (auto& d : r.devices)
    if (d->cfg.path == cfg.path) {
      if (error) *error = cfg.path + " is configured twice";
      return false;
    }
  r.devices.push_back(dev);
  g_ndevices.fetch_add(1);
  return true;
}

// Takes the tables over under their locks and tears the contents down after releasing them, so no
// table lock is held while a device mutex is taken or a worker is joined.
void reset() {
  std::vector<std::shared_ptr<Device>> devs;
  std::shared_ptr<Device> control;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lk(r.mu);
    devs.swap(r.devices);
    control.swap(r.control);
    r.control_always = false;
    g_ndevices.store(0);
    g_control_always.store(false);
  }
  std::map<int, std::shared_ptr<Descriptor>> fds;
  {
    FdTable& t = fdtable();
    std::lock_guard<std::mutex> lk(t.mu);
    fds.swap(t.fds);
    g_nfds.store(0);
  }
  NoCancel nc;
  // Descriptors go before devices, since release() works on the device and stops the acquisition
  // its descriptor owns.
  for (auto& kv : fds) {
    release(*kv.second);
    real::close(kv.first);
  }
  fds.clear();
  // Stops acquisitions that no released descriptor owned. The guard ends with each pass, so no
  // device mutex is held when the workers are joined.
  for (auto& d : devs) {
    std::lock_guard<std::recursive_mutex> lk(d->mu);
    if (d->acq.running) acq_stop(*d);
  }
  devs.clear();  // joins the real-time workers
  control.reset();
  usb_table_reset();
  clear_logs();
  g_log_limit.store(kUnlimitedLog);
  {
    // clear_logs() keeps the total of locked bytes, so a full reset has to clear it here.
    Logs& l = logs();
    std::lock_guard<std::mutex> lk(l.mu);
    l.locked = 0;
  }
  clear_faults();
  use_stepped_sleeps(false);
  g_virtual.store(false);
  g_voffset_ns.store(0);
  g_realtime.store(false);
}

// The pointer belongs to the device and is good until reset() destroys it; an unknown path gives
// null. The device mutex is not held for the caller.
BoardModel* board(const std::string& path) {
  auto d = find_device(path);
  return d ? d->board.get() : nullptr;
}

std::vector<std::string> device_paths() {
  std::vector<std::string> out;
  for (auto& d : all_devices()) out.push_back(d->cfg.path);
  return out;
}

// ------------------------------------------------------------------ logs
std::vector<Request> requests() {
  Logs& l = logs();
  std::lock_guard<std::mutex> lk(l.mu);
  return l.requests;
}

std::vector<Request> requests(unsigned long code) {
  Logs& l = logs();
  std::lock_guard<std::mutex> lk(l.mu);
  std::vector<Request> out;
  for (const Request& r : l.requests)
    if (r.code == code) out.push_back(r);
  return out;
}

// The flag at an index belongs to the request at the same index.
std::vector<Request> unexpected_requests() {
  Logs& l = logs();
  std::lock_guard<std::mutex> lk(l.mu);
  std::vector<Request> out;
  for (size_t i = 0; i < l.requests.size(); ++i)
    if (l.unexpected[i]) out.push_back(l.requests[i]);
  return out;
}

std::vector<RegAccess> reg_log(const std::string& path) {
  Logs& l = logs();
  std::lock_guard<std::mutex> lk(l.mu);
  if (path.empty()) return l.regs;
  std::vector<RegAccess> out;
  for (const RegAccess& a : l.regs)
    if (a.path == path) out.push_back(a);
  return out;
}

bool share_state(const std::string& file, std::string* error) { return shared_state_open(file, error); }

// Takes effect at once: going from 400 entries to a limit of 100 keeps the newest 100, and 0
// empties the three logs. The log of memory locks has no bound.
void set_log_limit(size_t entries) {
  g_log_limit.store(entries);
  Logs& l = logs();
  std::lock_guard<std::mutex> lk(l.mu);
  bound(l.requests, entries);
  bound(l.unexpected, entries);
  bound(l.regs, entries);
}

size_t log_limit() { return g_log_limit.load(); }

void set_logging(bool on) { g_logging.store(on); }
void set_log_writes_only(bool on) { g_writes_only.store(on); }

void clear_logs() {
  Logs& l = logs();
  std::lock_guard<std::mutex> lk(l.mu);
  l.requests.clear();
  l.unexpected.clear();
  l.regs.clear();
  l.locks.clear();
}

// ------------------------------------------------------------------ faults
void inject(const Fault& f) {
  Faults& fs = faults();
  std::lock_guard<std::mutex> lk(fs.mu);
  // The count starts at 0, so uses are numbered from the injection on.
  fs.list.push_back(FaultEntry{f, 0, false});
}

void clear_faults() {
  Faults& fs = faults();
  std::lock_guard<std::mutex> lk(fs.mu);
  fs.list.clear();
  fs.open_fail.clear();
  fs.wait_fail.clear();
  fs.alloc_skip = fs.alloc_fail = 0;
  g_alloc_armed.store(false);
}

// An errno of 0 takes the failure away again.
void fail_open(const std::string& path, int err) {
  Faults& fs = faults();
  std::lock_guard<std::mutex> lk(fs.mu);
  if (err == 0)
    fs.open_fail.erase(path);
  else
    fs.open_fail[path] = err;
}

// With count 2 and skip 3, the next three allocations succeed, the two after them fail and the
// rest succeed. A count of 0 or less disarms the fault.
void fail_allocations(int count, int skip) {
  Faults& fs = faults();
  std::lock_guard<std::mutex> lk(fs.mu);
  fs.alloc_fail = count > 0 ? count : 0;
  fs.alloc_skip = skip > 0 ? skip : 0;
  g_alloc_armed.store(fs.alloc_fail > 0);
}

void fail_next_wait(const std::string& path, int err) {
  Faults& fs = faults();
  std::lock_guard<std::mutex> lk(fs.mu);
  if (err == 0)
    fs.wait_fail.erase(path);
  else
    fs.wait_fail[path] = err;
}

// ------------------------------------------------------------------ descriptors, memory locks
int open_descriptors(const std::string& path) {
  FdTable& t = fdtable();
  std::lock_guard<std::mutex> lk(t.mu);
  int n = 0;
  for (auto& kv : t.fds)
    if (path.empty() || kv.second->path == path) ++n;
  return n;
}

std::vector<LockEvent> lock_log() {
  Logs& l = logs();
  std::lock_guard<std::mutex> lk(l.mu);
  return l.locks;
}

long long locked_bytes() {
  Logs& l = logs();
  std::lock_guard<std::mutex> lk(l.mu);
  return l.locked;
}

bool lock_accounting() {
#if defined(__SANITIZE_ADDRESS__)
  return false;  // the sanitizer runtime answers mlock/munlock itself, ahead of this library
#else
  return true;
#endif
}

// ------------------------------------------------------------------ clock
void use_virtual_clock(bool on) {
  // Switching on again while already on keeps the bases and the offset, so time does not jump
  // back.
  std::lock_guard<std::mutex> clk(g_clock_mu);
  if (on && !g_virtual.load()) {
    g_base_rt_ns.store(real_clock_ns(CLOCK_REALTIME));
    g_base_mono_ns.store(real_clock_ns(CLOCK_MONOTONIC));
    g_voffset_ns.store(0);
  }
  // Stored last with release order: a thread that sees the clock on through virtual_clock_on()
  // also sees the bases set above.
  g_virtual.store(on, std::memory_order_release);
}

// Goes through the same path as a sleep, so boards hear of this time as well.
void advance_clock(uint64_t usec) { virtual_sleep_ns(usec * 1000u); }

uint64_t now_usec() { return sim_now_ns() / 1000u; }

// ------------------------------------------------------------------ acquisition and events
void set_realtime(bool on) {
  // Switching off leaves the workers running but idle; they are joined only when their device is
  // destroyed.
  g_realtime.store(on);
  if (!on) return;
  for (auto& dev : all_devices()) {
    std::lock_guard<std::recursive_mutex> lk(dev->mu);
    if (dev->acq.running) {
      // The start time and the sample count are reset together, so catching up begins now and does
      // not produce samples for the time before the switch.
      dev->acq.t0_ns = sim_now_ns();
      dev->acq.converted = 0;
    }
    // A device that is neither open nor acquiring gets no thread yet; sim_open starts one at its
    // first open in real time.
    if (dev->acq.running || !dev->descs.empty()) dev->start_worker();
  }
}

bool realtime() { return g_realtime.load(); }

uint32_t advance(const std::string& path, uint32_t samples) {
  auto dev = find_device(path);
  if (!dev) return 0;
  NoCancel nc;
  std::lock_guard<std::recursive_mutex> lk(dev->mu);
  return acq_advance(*dev, samples);
}

void raise_event(const std::string& path, uint32_t type) {
  auto dev = find_device(path);
  if (!dev) return;
  NoCancel nc;
  std::lock_guard<std::recursive_mutex> lk(dev->mu);
  post_event(*dev, type);
}

void keep_source_bits_after_end(const std::string& path, bool on) {
  auto dev = find_device(path);
  if (!dev) return;
  std::lock_guard<std::recursive_mutex> lk(dev->mu);
  dev->keep_source_bits = on;
}

AcqState acquisition(const std::string& path) {
  auto dev = find_device(path);
  if (!dev) return AcqState{};
  std::lock_guard<std::recursive_mutex> lk(dev->mu);
  return acq_state(*dev);
}

// Lists the queues of the board's open descriptors one after another without taking anything from
// them.
std::vector<uint32_t> pending_events(const std::string& path) {
  auto dev = find_device(path);
  std::vector<uint32_t> out;
  if (!dev) return out;
  std::lock_guard<std::recursive_mutex> lk(dev->mu);
  for (Descriptor* d : dev->descs) out.insert(out.end(), d->pending.begin(), d->pending.end());
  return out;
}

void set_kernel_property(const std::string& path, uint16_t id, const std::vector<uint8_t>& value) {
  auto dev = find_device(path);
  if (!dev) return;
  std::lock_guard<std::recursive_mutex> lk(dev->mu);
  dev->props[id] = value;
}

// An empty result can mean an unknown node, a property that is not set or one whose value is
// empty.
std::vector<uint8_t> kernel_property(const std::string& path, uint16_t id) {
  auto dev = find_device(path);
  if (!dev) return {};
  std::lock_guard<std::recursive_mutex> lk(dev->mu);
  auto it = dev->props.find(id);
  return it == dev->props.end() ? std::vector<uint8_t>{} : it->second;
}

}  // namespace lumsim

// Plug-in allocations ask this before every lum_calloc: nonzero makes the allocation fail.
extern "C" int lum_alloc_fault_hook(void) {
  using namespace lumsim::detail;
  // Read without the lock, then the counters are examined under it, so a thread arriving after the
  // last failure still finds alloc_fail at 0 and returns 0.
  if (!g_alloc_armed.load()) return 0;
  Faults& fs = faults();
  std::lock_guard<std::mutex> lk(fs.mu);
  if (fs.alloc_skip > 0) {
    --fs.alloc_skip;
    return 0;
  }
  if (fs.alloc_fail > 0) {
    // The last failure clears the flag, and later allocations skip the lock again.
    if (--fs.alloc_fail == 0) g_alloc_armed.store(false);
    return 1;
  }
  return 0;
}

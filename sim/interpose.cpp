// The system calls the simulated kernel driver stands behind.
//
// Each interposed function first asks whether the call concerns a simulated node or descriptor;
// everything else goes straight to the next definition (the real libc) found with
// dlsym(RTLD_NEXT). Those look-ups are lazy and lock-free, so the functions work from the first
// call on, also during the static initialisation of other libraries.
#undef _FORTIFY_SOURCE
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "sim_internal.h"

using namespace lumsim::detail;

namespace {

// The slot caches what dlsym finds. Threads that race on an empty slot both look the name up and
// store the same address, so no lock is needed.
template <class F>
F next_fn(std::atomic<void*>& slot, const char* name) {
  void* p = slot.load(std::memory_order_acquire);
  if (!p) {
    // RTLD_NEXT searches only the objects after the one making this call. A default look-up could
    // find the interposed function itself, and the call would recurse without end.
    p = dlsym(RTLD_NEXT, name);
    slot.store(p, std::memory_order_release);
  }
  return reinterpret_cast<F>(p);
}

// Each use gets its own slot. The null initialiser is a constant, so the static needs no guard and
// no run-time construction and is usable before constructors have run.
#define LUMSIM_NEXT(type, name)                  \
  static std::atomic<void*> slot_##name{nullptr}; \
  type fn = next_fn<type>(slot_##name, #name)

using open_t = int (*)(const char*, int, ...);
using open2_t = int (*)(const char*, int);
using openat_t = int (*)(int, const char*, int, ...);
using close_t = int (*)(int);
using ioctl_t = int (*)(int, unsigned long, ...);
using poll_t = int (*)(struct pollfd*, nfds_t, int);
using select_t = int (*)(int, fd_set*, fd_set*, fd_set*, struct timeval*);
using mlock_t = int (*)(const void*, size_t);
using usleep_t = int (*)(useconds_t);
using nanosleep_t = int (*)(const struct timespec*, struct timespec*);
using sleep_t = unsigned (*)(unsigned);
using gettimeofday_t = int (*)(struct timeval*, void*);
using clock_gettime_t = int (*)(clockid_t, struct timespec*);
using read_t = ssize_t (*)(int, void*, size_t);
using write_t = ssize_t (*)(int, const void*, size_t);

// O_TMPFILE contains the O_DIRECTORY bit, so it is compared as a whole. A plain nonzero test would
// take an O_DIRECTORY open for one that carries a mode, and va_arg would read an argument that was
// not passed.
bool wants_mode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// Clocks not named here, such as CLOCK_PROCESS_CPUTIME_ID, keep their real values even while the
// virtual clock is on.
bool virtual_clock_id(clockid_t clk) {
  return clk == CLOCK_REALTIME || clk == CLOCK_MONOTONIC || clk == CLOCK_MONOTONIC_RAW ||
         clk == CLOCK_REALTIME_COARSE || clk == CLOCK_MONOTONIC_COARSE || clk == CLOCK_BOOTTIME;
}

// Simulated descriptors among a poll set or select sets whose node has an injected wait failure.
int poll_fault(const struct pollfd* fds, nfds_t n) {
  if (!any_descriptors() || !fds) return 0;
  for (nfds_t i = 0; i < n; ++i) {
    auto d = find_descriptor(fds[i].fd);
    if (!d) continue;
    // The scan ends at the first descriptor that reports a fault. Those after it are not asked, so
    // their faults are left for a later wait.
    if (int e = take_wait_fault(*d)) return e;
  }
  return 0;
}

int select_fault(int nfds, fd_set* r, fd_set* w, fd_set* x) {
  if (!any_descriptors()) return 0;
  // FD_ISSET is undefined for numbers from FD_SETSIZE up, hence the second bound beside nfds.
  for (int fd = 0; fd < nfds && fd < FD_SETSIZE; ++fd) {
    // Each of the three sets may be null. A descriptor that is in none of them is not part of this
    // wait and must not use up its fault.
    if (!((r && FD_ISSET(fd, r)) || (w && FD_ISSET(fd, w)) || (x && FD_ISSET(fd, x)))) continue;
    auto d = find_descriptor(fd);
    if (!d) continue;
    if (int e = take_wait_fault(*d)) return e;
  }
  return 0;
}

}  // namespace

// ------------------------------------------------------------------ the real functions
namespace lumsim {
namespace detail {
namespace real {
// The functions in this namespace let the simulator reach libc without entering its own interposed
// versions. The mode is passed on every call; libc looks at it only when the flags ask for one.
int open(const char* path, int flags, mode_t mode) {
  LUMSIM_NEXT(open_t, open);
  return fn(path, flags, mode);
}
int close(int fd) {
  LUMSIM_NEXT(close_t, close);
  return fn(fd);
}
int ioctl(int fd, unsigned long code, void* arg) {
  LUMSIM_NEXT(ioctl_t, ioctl);
  return fn(fd, code, arg);
}
ssize_t read(int fd, void* buf, size_t n) {
  LUMSIM_NEXT(read_t, read);
  return fn(fd, buf, n);
}
ssize_t write(int fd, const void* buf, size_t n) {
  LUMSIM_NEXT(write_t, write);
  return fn(fd, buf, n);
}
int clock_gettime(clockid_t clk, struct timespec* ts) {
  LUMSIM_NEXT(clock_gettime_t, clock_gettime);
  return fn(clk, ts);
}
int nanosleep(const struct timespec* req, struct timespec* rem) {
  LUMSIM_NEXT(nanosleep_t, nanosleep);
  return fn(req, rem);
}
int mlock(const void* addr, size_t len) {
  LUMSIM_NEXT(mlock_t, mlock);
  return fn(addr, len);
}
int munlock(const void* addr, size_t len) {
  // munlock has the signature of mlock and so shares its type, but the slot is named after the
  // function and stays separate.
  LUMSIM_NEXT(mlock_t, munlock);
  return fn(addr, len);
}
}  // namespace real

// Real time even while the virtual clock is on, because it bypasses the interposed clock_gettime.
uint64_t real_monotonic_ns() {
  struct timespec ts {};
  real::clock_gettime(CLOCK_MONOTONIC, &ts);
  // The seconds are widened before the multiplication: 5 s is 5000000000 ns, more than 32 bits
  // hold.
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}
}  // namespace detail
}  // namespace lumsim

// ------------------------------------------------------------------ interposed entry points
// The mode argument of the open calls exists only when the flags may create a file.
#define LUMSIM_TAKE_MODE(flags, mode)             \
  do {                                            \
    if (wants_mode(flags)) {                      \
      va_list ap;                                 \
      va_start(ap, flags);                        \
      (mode) = mode_t(va_arg(ap, unsigned));      \
      va_end(ap);                                 \
    }                                             \
  } while (0)

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  LUMSIM_TAKE_MODE(flags, mode);
  int fd = sim_open(path, flags);
  // -2 means that the path is not simulated. Any other answer is final, including -1 for a
  // simulated open that failed, and must not fall through to libc.
  if (fd != -2) return fd;
  LUMSIM_NEXT(open_t, open);
  return fn(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  LUMSIM_TAKE_MODE(flags, mode);
  int fd = sim_open(path, flags);
  if (fd != -2) return fd;
  LUMSIM_NEXT(open_t, open64);
  return fn(path, flags, mode);
}

// The fortified glibc headers call this instead of open when no mode is given and the flags are
// not a compile-time constant. Without it such callers would miss the simulated nodes.
int __open_2(const char* path, int flags) {
  int fd = sim_open(path, flags);
  if (fd != -2) return fd;
  LUMSIM_NEXT(open2_t, __open_2);
  return fn(path, flags);
}

int __open64_2(const char* path, int flags) {
  int fd = sim_open(path, flags);
  if (fd != -2) return fd;
  LUMSIM_NEXT(open2_t, __open64_2);
  return fn(path, flags);
}

int openat(int dirfd, const char* path, int flags, ...) {
  mode_t mode = 0;
  LUMSIM_TAKE_MODE(flags, mode);
  // An absolute path makes dirfd irrelevant, so it can be matched as in open. Relative paths are
  // not resolved against dirfd and go to libc.
  if (path[0] == '/') {
    int fd = sim_open(path, flags);
    if (fd != -2) return fd;
  }
  LUMSIM_NEXT(openat_t, openat);
  return fn(dirfd, path, flags, mode);
}

int close(int fd) {
  int rc = sim_close(fd);
  if (rc != -2) return rc;
  LUMSIM_NEXT(close_t, close);
  return fn(fd);
}

int ioctl(int fd, unsigned long code, ...) __THROW {
  va_list ap;
  va_start(ap, code);
  // The argument may be a pointer or a plain value. It is carried unchanged, and the handler of
  // the code decides how to read it.
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (any_descriptors()) {
    if (auto d = find_descriptor(fd)) {
      NoCancel nc;
      return int(sim_ioctl(*d, code, reinterpret_cast<uintptr_t>(arg)));
    }
  }
  LUMSIM_NEXT(ioctl_t, ioctl);
  return fn(fd, code, arg);
}

int poll(struct pollfd* fds, nfds_t n, int timeout) {
  // An injected fault fails the whole wait at once, leaving revents untouched. Without one,
  // simulated descriptors go to the real poll together with the others.
  if (int e = poll_fault(fds, n)) {
    errno = e;
    return -1;
  }
  LUMSIM_NEXT(poll_t, poll);
  return fn(fds, n, timeout);
}

int select(int nfds, fd_set* r, fd_set* w, fd_set* x, struct timeval* timeout) {
  if (int e = select_fault(nfds, r, w, x)) {
    errno = e;
    return -1;
  }
  LUMSIM_NEXT(select_t, select);
  return fn(nfds, r, w, x, timeout);
}

// Acquisition buffers are locked through these; the lock is really asked for, but the caller
// always sees success, so that a small RLIMIT_MEMLOCK (containers) does not matter.
int mlock(const void* addr, size_t len) __THROW {
  // Logged with the requested range before the real call, so the log does not depend on whether
  // the lock succeeds.
  log_lock(true, addr, len);
  real::mlock(addr, len);
  return 0;
}

int munlock(const void* addr, size_t len) __THROW {
  log_lock(false, addr, len);
  real::munlock(addr, len);
  return 0;
}

// ------------------------------------------------------------------ time (virtual when enabled)
int usleep(useconds_t usec) {
  if (virtual_clock_on()) {
    // Widened first: 5000000 us is 5000000000 ns, which would overflow 32 bits.
    virtual_sleep_ns(uint64_t(usec) * 1000u);
    return 0;
  }
  LUMSIM_NEXT(usleep_t, usleep);
  return fn(usec);
}

int nanosleep(const struct timespec* req, struct timespec* rem) {
  if (virtual_clock_on() && req) {
    // The limits of the real call. Without them a negative tv_sec would become an enormous
    // unsigned sleep.
    if (req->tv_nsec < 0 || req->tv_nsec > 999999999 || req->tv_sec < 0) {
      errno = EINVAL;
      return -1;
    }
    virtual_sleep_ns(uint64_t(req->tv_sec) * 1000000000ull + uint64_t(req->tv_nsec));
    // A virtual sleep is not cut short, so no time remains.
    if (rem) rem->tv_sec = 0, rem->tv_nsec = 0;
    return 0;
  }
  return real::nanosleep(req, rem);
}

unsigned sleep(unsigned seconds) {
  if (virtual_clock_on()) {
    virtual_sleep_ns(uint64_t(seconds) * 1000000000ull);
    return 0;
  }
  LUMSIM_NEXT(sleep_t, sleep);
  return fn(seconds);
}

int gettimeofday(struct timeval* tv, void* tz) __THROW {
  if (virtual_clock_on()) {
    uint64_t ns = virtual_now_ns(CLOCK_REALTIME);
    tv->tv_sec = time_t(ns / 1000000000ull);
    // The remainder is cut, not rounded: 1500001999 ns gives tv_sec 1 and tv_usec 500001.
    tv->tv_usec = suseconds_t((ns % 1000000000ull) / 1000u);
    if (tz) std::memset(tz, 0, sizeof(struct timezone));
    return 0;
  }
  LUMSIM_NEXT(gettimeofday_t, gettimeofday);
  return fn(tv, tz);
}

int clock_gettime(clockid_t clk, struct timespec* ts) __THROW {
  if (virtual_clock_on() && virtual_clock_id(clk)) {
    uint64_t ns = virtual_now_ns(clk);
    ts->tv_sec = time_t(ns / 1000000000ull);
    ts->tv_nsec = long(ns % 1000000000ull);
    return 0;
  }
  return real::clock_gettime(clk, ts);
}

}  // extern "C"

#include "usb_firmware.h"

#include <errno.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "sim_internal.h"

namespace lumsim {

namespace {

constexpr uint8_t kAll = 0xF, kAMN = 0x7, kO = 0x8;
constexpr int16_t X = -1;  // not served by the form

struct Row {
  uint8_t group;
  uint16_t command;
  bool in;
  int16_t a, m, n, o;
  uint8_t status;   // forms (bit per UsbForm) on which the OUT is a command with status
  bool asks_answer;
  bool answer;
};

// The module protocol: number, direction, length per form (A, M, N, O).
constexpr Row kRows[] = {
    // digital I/O
    {1, 1, false, 8, 8, 8, 8, kAll, false, false},   // write one output port
    {1, 2, false, 4, 4, 4, 4, 0, true, false},       // ask for the output port's state
    {1, 3, true, 12, 12, 12, 12, 0, false, true},    // answer to 1/2
    {1, 4, false, 4, 4, 4, 4, 0, true, false},       // ask for an input port
    {1, 5, true, 12, 12, 12, 12, 0, false, true},    // answer to 1/4
    // analog input
    {2, 1, false, 4, 6, 6, X, kAMN, false, false},   // one input's gain
    {2, 2, false, 4, 4, 4, X, 0, true, false},       // start one conversion
    {2, 3, true, 8, 8, 8, X, 0, false, true},        // its result
    {2, 4, false, 6, 8, 8, 6, 0, true, false},       // start consecutive conversions
    {2, 5, true, 68, 68, 68, 68, 0, false, true},    // their results
    {2, 6, false, 36, 40, 40, 36, kAll, false, false},  // gains of consecutive inputs
    {2, 7, false, 24, 24, 24, X, kAMN, false, false},   // arm a paced single input
    {2, 8, false, 4, 4, 4, X, 0, false, false},         // stop the acquisition
    {2, 9, false, 52, 56, 56, X, kAMN, false, false},   // arm a paced scan
    {2, 10, false, 8, 8, 8, X, kAMN, false, false},     // program the pacer
    {2, 11, false, 4, X, X, X, 0, false, false},        // drain step of the stop sequence
    {2, 35, true, X, X, X, 8, 0, false, false},         // cold-junction reading
    {2, 36, false, X, X, X, 4, kO, false, false},       // reset the cold-junction error state
    {2, 37, false, X, X, X, 4, 0, false, false},        // store a cold-junction correction
    {2, 48, false, X, 4, 4, 4, kO, false, false},       // start conversions
    {2, 49, false, X, X, X, 4, kO, false, false},       // reset conversions
    {2, 64, false, X, X, X, 6, 0, false, false},        // ask for channel status words
    {2, 65, true, X, X, X, 36, 0, false, false},        // answer to 2/64
    {2, 66, false, X, X, X, 40, kO, false, false},      // set channel status words
    // analog output
    {3, 1, false, 6, 6, 6, X, kAMN, false, false},   // configure one output
    {3, 2, false, 4, 4, 4, X, kAMN, false, false},   // write one output code
    // counters
    {4, 1, false, 2, 2, 2, X, kAMN, false, false},   // start event counting
    {4, 2, false, 2, 2, 2, X, 0, true, false},       // ask for the event count
    {4, 3, true, 12, 12, 12, X, 0, false, true},     // answer to 4/2
    {4, 4, false, 2, 2, 2, X, kAMN, false, false},   // stop and reset a counter
    {4, 5, false, 16, 16, 16, X, kAMN, false, false},  // start pulse output
    {4, 6, false, 16, 16, 16, X, kAMN, false, false},  // start frequency measurement
    {4, 7, false, 2, 2, 2, X, 0, true, false},         // ask for the frequency measurement
    {4, 8, true, 16, 16, 16, X, 0, false, true},       // answer to 4/7
    {4, 9, true, X, 4, 4, X, 0, false, false},         // board clock
    // calibration memory and trims
    {5, 1, false, 8, 8, 8, X, 0, true, false},       // ask for an output calibration word
    {5, 2, true, 8, 8, 8, X, 0, false, true},        // answer to 5/1
    {5, 3, false, 10, 10, 10, X, kAMN, false, false},  // store an output calibration word
    {5, 4, false, 6, 6, 6, X, kAMN, false, false},     // load an output trim
    {5, 17, false, 4, 4, 4, X, 0, true, false},        // ask for an input calibration word
    {5, 18, true, 8, 8, 8, X, 0, false, true},         // answer to 5/17
    {5, 19, false, 6, 6, 6, X, kAMN, false, false},    // store an input calibration word
    {5, 20, false, 4, 4, 4, X, kAMN, false, false},    // load an input trim
    {5, 33, false, X, X, X, 2, kO, false, false},      // restore the stored calibration
    {5, 34, false, X, X, X, 2, kO, false, false},      // full-scale calibration of a range
    {5, 35, false, X, X, X, 2, kO, false, false},      // zero calibration of a range
    {5, 38, false, X, X, X, 2, kO, false, false},      // finish calibration
    // non-volatile memory
    {16, 16, false, X, X, X, 2, 0, true, false},       // ask for one word
    {16, 17, true, X, X, X, 8, 0, false, true},        // answer to 16/16
    {16, 18, false, X, X, X, 8, kO, false, false},     // write one word
    // system
    {127, 3, true, 4, 4, 4, 4, 0, false, true},        // status of the last command
    {127, 5, true, 64, 64, 64, 64, 0, false, false},   // firmware version
    {127, 14, true, X, 4, X, X, 0, false, false},      // flags read during the stop sequence
};

// What a 127/3 answers when no command left a status to report.
constexpr uint32_t kNoStatus = 0xEEEEEEEEu;
// The status a refused (malformed) command leaves.
constexpr uint32_t kMalformed = 0xE1u;

}  // namespace

void* usb_shared_alloc(size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  return p;  // lives as long as the process: a module outlives the test that made it
}

UsbSharedLock::UsbSharedLock(pthread_mutex_t* mu) : mu_(mu) {
  if (pthread_mutex_lock(mu_) == EOWNERDEAD) pthread_mutex_consistent(mu_);
}
UsbSharedLock::~UsbSharedLock() { pthread_mutex_unlock(mu_); }

UsbFirmware::UsbFirmware(UsbForm form) : form_(form), shared_(usb_shared_new<UsbShared>()) {
  wire_.big = usb_form_big_endian(form);
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&shared_->mu, &a);
  pthread_mutexattr_destroy(&a);
}

std::vector<UsbTransfer> UsbFirmware::transfers(uint8_t group, uint16_t command) const {
  std::vector<UsbTransfer> out;
  for (const UsbTransfer& t : log_)
    if (t.request == group && t.value == command) out.push_back(t);
  return out;
}

// Every hook of the request counts the use. A hook for this very use (its n-th) applies ahead
// of one for every use; of several, the first injected.
const UsbFault* UsbFirmware::take_fault(uint8_t group, uint16_t command) {
  const UsbFault* once = nullptr;
  const UsbFault* every = nullptr;
  for (ArmedFault& a : faults_) {
    if (a.spent || a.f.group != group || a.f.command != command) continue;
    ++a.seen;
    if (a.f.nth == 0) {
      if (!every) every = &a.f;
    } else if (a.seen == a.f.nth) {
      a.spent = true;
      if (!once) once = &a.f;
    }
  }
  return once ? once : every;
}

int UsbFirmware::usb_control(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                             uint16_t length, uint8_t* data) {
  UsbTransfer t;
  t.pid = getpid();
  t.request_type = request_type;
  t.request = request;
  t.value = value;
  t.index = index;
  t.length = length;
  int rc = transfer(t, data);
  t.result = rc;
  log_.push_back(std::move(t));
  return rc;
}

int UsbFirmware::transfer(UsbTransfer& t, uint8_t* data) {
  const bool in = (t.request_type & 0x80) != 0;
  if (!in && data) t.bytes.assign(data, data + t.length);
  const UsbFault* fault = take_fault(t.request, t.value);
  if (fault && fault->delay_ms) {
    struct timespec ts {time_t(fault->delay_ms / 1000), long(fault->delay_ms % 1000) * 1000000L};
    detail::real::nanosleep(&ts, nullptr);
  }
  if (fault && fault->during) fault->during();
  if (fault && fault->fail_errno) return fault->fail_errno;

  UsbSharedLock lk(&shared_->mu);
  const Row* row = nullptr;
  for (const Row& r : kRows)
    if (r.group == t.request && r.command == t.value) row = &r;
  const int f = int(form_);
  const int16_t lens[4] = {row ? row->a : X, row ? row->m : X, row ? row->n : X, row ? row->o : X};
  // strict checks: the request exists for the form, the direction, index, length and buffer fit
  const bool malformed = row == nullptr || lens[f] < 0 || row->in != in ||
                         t.request_type != (in ? 0xC0 : 0x40) || t.index != 0 || t.length != lens[f] ||
                         (t.length && data == nullptr);
  const pid_t tid = gettid();
  if (malformed) {
    t.protocol_error = true;
    ++shared_->protocol_errors;
    if (in) return EPIPE;
    shared_->last_status = kMalformed;
    shared_->status_pending = true;
    shared_->paired_pid = t.pid;
    shared_->paired_tid = tid;
    return 0;
  }

  const bool status_cmd = !in && (row->status >> f & 1);
  if (!in) {
    uint32_t st = handle_out(t.request, t.value, data, t.length);
    if (status_cmd) {
      shared_->last_status = fault && fault->status >= 0 ? uint32_t(fault->status) : st;
      shared_->status_pending = true;
    }
    if (status_cmd || row->asks_answer) {
      // a command while another thread's command still waits for its answer: the two interleave
      if (shared_->paired_pid != 0 && (shared_->paired_pid != t.pid || shared_->paired_tid != tid))
        ++shared_->interleave_violations;
      shared_->paired_pid = t.pid;
      shared_->paired_tid = tid;
    }
    return 0;
  }

  // IN: an answer must come from the thread whose command it answers
  if (row->answer) {
    if (shared_->paired_pid != t.pid || shared_->paired_tid != tid)
      ++shared_->interleave_violations;
    shared_->paired_pid = 0;
    shared_->paired_tid = 0;
  }
  std::vector<uint8_t> answer(t.length, 0);
  if (t.request == 127 && t.value == 3) {
    if (!shared_->status_pending) {
      ++shared_->protocol_errors;  // a status read with nothing to report
      wire_.put32(answer.data(), 0, kNoStatus);
    } else {
      wire_.put32(answer.data(), 0, shared_->last_status);
    }
    shared_->status_pending = false;
  } else if (!handle_in(t.request, t.value, answer.data(), t.length)) {
    t.protocol_error = true;
    ++shared_->protocol_errors;
    return EPIPE;
  }
  if (fault) {
    if (fault->ret_code >= 0 && t.length >= 4) wire_.put32(answer.data(), 0, uint32_t(fault->ret_code));
    if (fault->status >= 0 && t.request == 127 && t.value == 3) wire_.put32(answer.data(), 0, uint32_t(fault->status));
    if (fault->size >= 0 && t.length >= 6) wire_.put16(answer.data(), 4, uint16_t(fault->size));
    if (!fault->reply.empty())
      std::memcpy(answer.data(), fault->reply.data(), std::min<size_t>(fault->reply.size(), answer.size()));
  }
  std::memcpy(data, answer.data(), t.length);
  t.bytes = answer;
  return 0;
}

}  // namespace lumsim

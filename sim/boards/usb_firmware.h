// The vendor-request side of a Lumetric USB module: what every module's firmware shares.
//
// A module answers USB control transfers (kernel request 0x6B01). This file holds the request
// table (number, direction, length per module form, whether a status follows), checks every
// transfer against it, keeps the "last status" that IN 127/3 reports, logs every transfer with
// its raw payload bytes, counts protocol errors and interleaved command/answer pairs, and
// applies the faults a test injects. A concrete module (mirsk_model.h) supplies the meaning of
// each request through handle_out / handle_in.
//
// One module, several processes: the state a module keeps lives in memory shared across fork(),
// guarded by a process-shared robust mutex, so a parent and its children talk to one firmware.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "board_model.h"

namespace lumsim {

// The module forms: first Mirsk form (big-endian), Mirsk, Nevrel, Ostrav (big-endian).
enum class UsbForm : uint8_t { A = 0, M = 1, N = 2, O = 3 };

inline bool usb_form_big_endian(UsbForm f) { return f == UsbForm::A || f == UsbForm::O; }

// The module's byte order on the wire.
struct UsbWire {
  bool big = false;
  uint16_t get16(const uint8_t* p, size_t off) const {
    return big ? uint16_t(p[off] << 8 | p[off + 1]) : uint16_t(p[off] | p[off + 1] << 8);
  }
  uint32_t get32(const uint8_t* p, size_t off) const {
    return big ? uint32_t(p[off]) << 24 | uint32_t(p[off + 1]) << 16 | uint32_t(p[off + 2]) << 8 | p[off + 3]
               : uint32_t(p[off]) | uint32_t(p[off + 1]) << 8 | uint32_t(p[off + 2]) << 16 |
                     uint32_t(p[off + 3]) << 24;
  }
  void put16(uint8_t* p, size_t off, uint16_t v) const {
    if (big) { p[off] = uint8_t(v >> 8); p[off + 1] = uint8_t(v); }
    else { p[off] = uint8_t(v); p[off + 1] = uint8_t(v >> 8); }
  }
  void put32(uint8_t* p, size_t off, uint32_t v) const {
    for (int i = 0; i < 4; ++i) p[off + size_t(i)] = uint8_t(v >> (big ? 24 - 8 * i : 8 * i));
  }
};

// One logged transfer: the SETUP fields and the payload as it crossed the wire.
struct UsbTransfer {
  pid_t pid = 0;
  uint8_t request_type = 0, request = 0;
  uint16_t value = 0, index = 0, length = 0;
  std::vector<uint8_t> bytes;  // OUT: what the host sent; IN: what the module answered
  int result = 0;              // 0, or the errno the transfer failed with
  bool protocol_error = false;
  bool out() const { return (request_type & 0x80) == 0; }
};

// A fault on one request (group/command), at its n-th use from now (0: every use).
struct UsbFault {
  uint8_t group = 0;
  uint16_t command = 0;
  int nth = 0;
  int fail_errno = 0;            // nonzero: the transfer fails with this errno
  int64_t status = -1;           // >= 0: the status this command leaves for 127/3
  int64_t ret_code = -1;         // >= 0: the answer's first 32-bit field (host value)
  int64_t size = -1;             // >= 0: the answer's usSize field (DI/DO answers)
  uint32_t delay_ms = 0;         // the transfer takes this long (real time)
  std::vector<uint8_t> reply;    // non-empty: these bytes are the answer, verbatim
  std::function<void()> during;  // called while the transfer is under way (to look at locks, say)
};

// Counters and the status every process sees (lives in the shared block).
struct UsbShared {
  pthread_mutex_t mu;
  uint32_t last_status;
  bool status_pending;           // a status command ran and 127/3 has not read it yet
  pid_t paired_pid;              // who sent the last command awaiting its status or answer
  pid_t paired_tid;
  uint32_t protocol_errors;
  uint32_t interleave_violations;
};

// Memory shared with every process forked after it was made; the object is built in place.
void* usb_shared_alloc(size_t size);
template <class T>
T* usb_shared_new() {
  return new (usb_shared_alloc(sizeof(T))) T();
}

// Holds the shared mutex (a holder killed in between leaves it consistent for the next).
class UsbSharedLock {
 public:
  explicit UsbSharedLock(pthread_mutex_t* mu);
  ~UsbSharedLock();
  UsbSharedLock(const UsbSharedLock&) = delete;
  UsbSharedLock& operator=(const UsbSharedLock&) = delete;

 private:
  pthread_mutex_t* mu_;
};

class UsbFirmware : public BoardModel {
 public:
  explicit UsbFirmware(UsbForm form);

  uint32_t read(uint32_t, unsigned) override { return 0; }  // no register window
  void write(uint32_t, unsigned, uint32_t) override {}
  int usb_control(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                  uint8_t* data) override;

  UsbForm form() const { return form_; }
  const UsbWire& wire() const { return wire_; }

  // ---- test controls
  void inject(const UsbFault& f) { faults_.push_back({f, 0, false}); }
  void clear_faults() { faults_.clear(); }
  std::vector<UsbTransfer> transfers() const { return log_; }
  // transfers of one request (group/command), in order
  std::vector<UsbTransfer> transfers(uint8_t group, uint16_t command) const;
  void clear_transfers() { log_.clear(); }
  uint32_t protocol_errors() const { return shared_->protocol_errors; }
  uint32_t interleave_violations() const { return shared_->interleave_violations; }

 protected:
  // An OUT request's payload; returns the status it leaves for 127/3 (commands with status).
  virtual uint32_t handle_out(uint8_t group, uint16_t command, const uint8_t* p, uint16_t len) = 0;
  // Fills an IN request's answer (zeroed, `len` bytes); false: the module does not answer it.
  virtual bool handle_in(uint8_t group, uint16_t command, uint8_t* p, uint16_t len) = 0;
  // Counts a fault of the host that the table cannot see (a stop input that does not match, say).
  void protocol_error() { ++shared_->protocol_errors; }
  // The module's state lock (held around handle_out / handle_in).
  pthread_mutex_t* state_mutex() { return &shared_->mu; }

 private:
  struct ArmedFault {
    UsbFault f;
    int seen;
    bool spent;
  };
  const UsbFault* take_fault(uint8_t group, uint16_t command);
  int transfer(UsbTransfer& t, uint8_t* data);

  UsbForm form_;
  UsbWire wire_;
  UsbShared* shared_;
  std::vector<ArmedFault> faults_;
  std::vector<UsbTransfer> log_;
};

}  // namespace lumsim

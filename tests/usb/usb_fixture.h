// Fixture of the USB module tests: a simulated Mirsk or Nevrel module opened through a plug-in's
// entry, its firmware model, the board lock as the kernel holds it, and the invariants every
// call must keep (the lock is free afterwards, the firmware saw no malformed transfer).
#pragma once

#include <gtest/gtest.h>
#include <sys/sem.h>

#include <string>
#include <vector>

#include "lum_test.h"
#include "mirsk_model.h"

namespace usbtest {

constexpr key_t kMirskKey = 0x10D50100, kNevrelKey = 0x10D50600;

// The forms a table runs over: plug-in, model, device type, lock key base.
struct Form {
  const char* name;
  const char* plugin;
  const char* model;
  uint32_t type;
  key_t key_base;
  bool big_endian;
  bool pairs;
  bool nevrel;
};
extern const Form kFormA, kFormM, kFormN;
inline void PrintTo(const Form& f, std::ostream* os) { *os << f.name; }
std::vector<Form> all_forms();
std::string form_name(const ::testing::TestParamInfo<Form>& info);

// Removes every board semaphore set of both plug-ins (the tests run in a private IPC namespace
// too, so parallel suites never meet).
void remove_board_semaphores();
// Value of semaphore 0 of the set with this key, or -1 when the set does not exist.
int sem_value(key_t key);

// A firmware fault on request group/command at its nth use (0: every use): the transfer fails
// with `err`, or the command leaves `status`, the answer carries `ret` and `size` (-1: as the
// module answers), after `delay_ms`, or the answer is `reply` verbatim.
lumsim::UsbFault fault(uint8_t group, uint16_t command, int nth, int err, int64_t status, int64_t ret,
                       int64_t size, uint32_t delay_ms, std::vector<uint8_t> reply = {});

class UsbTest : public lumtest::BoardTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Configure /dev/lumdaq0 as the form's module (board number `board` in the control node's
  // table and on the switch), open it and start with empty logs. `extra` adds LUMDAQ_SIM keys.
  void open_form(const Form& f, uint32_t board = 3, const std::string& extra = "");
  lumsim::MirskModel& fw() const { return model_as<lumsim::MirskModel>(); }
  key_t key() const { return form.key_base | (board_number & 0xF); }
  // the lock is free: after every completed call
  void expect_lock_free() const { EXPECT_EQ(sem_value(key()), 1) << "the board lock was left taken"; }
  // the raw payload bytes of the transfers of one request
  std::vector<std::vector<uint8_t>> payloads(uint8_t group, uint16_t command) const;
  std::vector<uint8_t> last_payload(uint8_t group, uint16_t command) const;
  // 16- and 32-bit fields of a payload in the form's wire order
  uint16_t w16(const std::vector<uint8_t>& p, size_t off) const;
  uint32_t w32(const std::vector<uint8_t>& p, size_t off) const;
  // a property get into a buffer of `length` bytes
  INT32S get_prop(uint16_t id, std::vector<uint8_t>* out, uint32_t length = 64, uint32_t* got = nullptr) const;
  INT32S set_prop(uint16_t id, const void* data, uint32_t length) const;
  INT32S set_prop32(uint16_t id, uint32_t v) const { return set_prop(id, &v, 4); }

  Form form{};
  uint32_t board_number = 3;
  bool check_protocol = true;  // a test that sends malformed transfers on purpose clears it
};

}  // namespace usbtest

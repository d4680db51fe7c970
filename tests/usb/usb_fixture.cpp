/*
 * Opens a simulated USB module through its plug-in for each test and keeps the board locks of one
 * test from reaching the next. SetUp clears the semaphore sets, open_form then builds the
 * simulator settings, opens the board and empties the transfer log, and TearDown checks the
 * firmware's error counts before it closes down and clears the sets again. Tests must call
 * open_form before they use the payload or property helpers, which rely on the opened board and
 * its firmware model.
 */
#include "usb_fixture.h"

#include <sched.h>
#include <sys/ipc.h>

#include <cstring>

namespace usbtest {

namespace {
// A private IPC namespace for the whole test process (and the children it forks), made before
// any test runs. Without the right to make one, the sets are removed around each test instead.
const bool kPrivateIpc = unshare(CLONE_NEWIPC) == 0;
}  // namespace

// The two Mirsk forms share a plug-in and a key base, so the same board number gives both the same
// lock key.
const Form kFormA{"mirsk_a", "drv_mirsk", "mirsk_a", BOARD_MIRSK_A, kMirskKey, true, false, false};
const Form kFormM{"mirsk", "drv_mirsk", "mirsk", BOARD_MIRSK, kMirskKey, false, true, false};
const Form kFormN{"nevrel", "drv_nevrel", "nevrel", BOARD_NEVREL, kNevrelKey, false, true, true};

std::vector<Form> all_forms() { return {kFormA, kFormM, kFormN}; }
std::string form_name(const ::testing::TestParamInfo<Form>& info) { return info.param.name; }

lumsim::UsbFault fault(uint8_t group, uint16_t command, int nth, int err, int64_t status, int64_t ret,
                       int64_t size, uint32_t delay_ms, std::vector<uint8_t> reply) {
  lumsim::UsbFault f;
  f.group = group;
  f.command = command;
  f.nth = nth;
  f.fail_errno = err;
  f.status = status;
  f.ret_code = ret;
  f.size = size;
  f.delay_ms = delay_ms;
  f.reply = std::move(reply);
  return f;
}

void remove_board_semaphores() {
  (void)kPrivateIpc;
  // The low four bits of a key hold the board number, so 16 keys for each base cover what key()
  // can produce.
  for (key_t base : {kMirskKey, kNevrelKey})
    for (key_t b = 0; b < 16; ++b) {
      // With no IPC_CREAT and a count of 0, semget only looks a set up, so the sweep creates
      // nothing.
      int id = semget(base | b, 0, 0);
      if (id >= 0) semctl(id, 0, IPC_RMID);
    }
}

int sem_value(key_t key) {
  int id = semget(key, 0, 0);
  if (id < 0) return -1;
  // A failed GETVAL also gives -1. Since a free lock reads 1, expect_lock_free fails on a missing
  // set as well as on a taken one.
  return semctl(id, 0, GETVAL);
}

void UsbTest::SetUp() {
  BoardTest::SetUp();
  remove_board_semaphores();
}

void UsbTest::TearDown() {
  if (lumsim::board(node) != nullptr && check_protocol) {
    EXPECT_EQ(fw().protocol_errors(), 0u) << "the firmware saw malformed transfers";
    EXPECT_EQ(fw().interleave_violations(), 0u);
  }
  BoardTest::TearDown();
  remove_board_semaphores();
}

void UsbTest::open_form(const Form& f, uint32_t board, const std::string& extra) {
  form = f;
  board_number = board;
  std::string cfg = std::string(f.model) + ",usbid=" + std::to_string(board) + ",switch=" + std::to_string(board);
  if (!extra.empty()) cfg += "," + extra;
  open_board(f.plugin, cfg);
  // The open may itself talk to the module, so the log is emptied here and later checks see only
  // the test's own transfers.
  fw().clear_transfers();
}

std::vector<std::vector<uint8_t>> UsbTest::payloads(uint8_t group, uint16_t command) const {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& t : fw().transfers(group, command)) out.push_back(t.bytes);
  return out;
}

std::vector<uint8_t> UsbTest::last_payload(uint8_t group, uint16_t command) const {
  auto all = payloads(group, command);
  if (all.empty()) {
    ADD_FAILURE() << "no transfer " << int(group) << "/" << command;
    // EXPECT-style failures don't stop the test, so callers still index the result; the zero bytes
    // keep those reads in bounds.
    return std::vector<uint8_t>(128, 0);
  }
  return all.back();
}

uint16_t UsbTest::w16(const std::vector<uint8_t>& p, size_t off) const { return fw().wire().get16(p.data(), off); }
uint32_t UsbTest::w32(const std::vector<uint8_t>& p, size_t off) const { return fw().wire().get32(p.data(), off); }

INT32S UsbTest::get_prop(uint16_t id, std::vector<uint8_t>* out, uint32_t length, uint32_t* got) const {
  out->assign(length + 8, 0xCC);
  uint32_t len = length;
  PT_DeviceGetParam p{id, &len, out->data()};
  INT32S rc = call(109, &p);
  if (got) *got = len;
  // On a short buffer len comes back as the size needed, which can exceed length, so the smaller
  // of the two is kept.
  out->resize(std::min<uint32_t>(len, length));
  return rc;
}

INT32S UsbTest::set_prop(uint16_t id, const void* data, uint32_t length) const {
  PT_DeviceSetParam p{};
  p.nID = id;
  p.Length = length;
  p.pData = const_cast<void*>(data);
  return call(108, &p);
}

}  // namespace usbtest

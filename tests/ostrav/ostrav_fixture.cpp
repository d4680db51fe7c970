/*
 * Gives each Ostrav test a newly opened simulated module and a new board lock. SetUp deletes any
 * semaphore left over, opens the board and then drops the transfers made while opening, so a test
 * sees just its own. TearDown reads the firmware counters while the board still exists, then lets
 * the base class close it and deletes the semaphore.
 */
#include "ostrav_fixture.h"

#include <sched.h>
#include <sys/ipc.h>

namespace ostravtest {

namespace {
// a private IPC namespace for the whole test process, so parallel suites never share the lock
const bool kPrivateIpc = unshare(CLONE_NEWIPC) == 0;

void remove_lock() {
  // With count 0 and no flags, semget finds an existing set but creates none, so a missing lock is
  // skipped.
  int id = semget(kOstravKey, 0, 0);
  if (id >= 0) semctl(id, 0, IPC_RMID);
}
}  // namespace

void OstravTest::SetUp() {
  (void)kPrivateIpc;
  BoardTest::SetUp();
  remove_lock();
  open_board("drv_ostrav", "ostrav");
  fw().clear_transfers();
}

void OstravTest::TearDown() {
  if (lumsim::board(node) != nullptr && check_protocol) {
    EXPECT_EQ(fw().protocol_errors(), 0u) << "the firmware saw malformed transfers";
    EXPECT_EQ(fw().interleave_violations(), 0u);
  }
  BoardTest::TearDown();
  remove_lock();
}

int OstravTest::lock_value() const {
  int id = semget(kOstravKey, 0, 0);
  // -1 means no lock exists, which differs from a lock that is present but taken.
  return id < 0 ? -1 : semctl(id, 0, GETVAL);
}

void OstravTest::fail_transfer(uint8_t group, uint16_t command, int nth) {
  lumsim::UsbFault f;
  f.group = group;
  f.command = command;
  f.nth = nth;
  f.fail_errno = EIO;
  fw().inject(f);
}

void OstravTest::fail_status(uint8_t group, uint16_t command, uint32_t status, int nth) {
  lumsim::UsbFault f;
  f.group = group;
  f.command = command;
  f.nth = nth;
  f.status = status;
  fw().inject(f);
}

std::vector<uint8_t> OstravTest::last_payload(uint8_t group, uint16_t command) const {
  auto all = fw().transfers(group, command);
  if (all.empty()) {
    ADD_FAILURE() << "no transfer " << int(group) << "/" << command;
    // ADD_FAILURE does not stop the test, so 128 zero bytes keep the caller's be16 and be32
    // offsets in bounds.
    return std::vector<uint8_t>(128, 0);
  }
  return all.back().bytes;
}

INT32S OstravTest::set_prop(uint16_t id, const void* data, uint32_t length) const {
  PT_DeviceSetParam p{};
  p.nID = id;
  p.Length = length;
  p.pData = const_cast<void*>(data);
  return call(108, &p);
}

INT32S OstravTest::get_prop(uint16_t id, void* data, uint32_t* length) const {
  PT_DeviceGetParam p{id, length, data};
  return call(109, &p);
}

}  // namespace ostravtest

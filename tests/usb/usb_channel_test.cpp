// The USB control channel of drv_mirsk and drv_nevrel on the simulated modules: wire order,
// the transfer's SETUP fields, the board lock (released on every path, shared by processes,
// given back by the kernel when its holder dies), the board look-up, open and close.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "usb_fixture.h"

namespace usbtest {
namespace {

using lumsim::UsbFault;

// Drives the USB control path of each board form through the plugin's numbered entry points and
// checks two things: the transfers that reach the simulated module and the state of the board's
// semaphore. The semaphore reads 1 when free and 0 while a command holds it, and its key joins the
// form's key base with the low four bits of the board number. Channel tests start from open_form,
// while OpenClose tests mostly call entry 0 (open) and entry 1 (close) directly, since those calls
// are under test. Faults and hooks have to be injected before the command they should hit.
class Channel : public UsbTest, public ::testing::WithParamInterface<Form> {};

// Spells each value as two bytes in wire order: 332 (0x014C) becomes 01 4C when big is set and 4C
// 01 otherwise.
std::vector<uint8_t> bytes16(bool big, std::initializer_list<uint16_t> v) {
  std::vector<uint8_t> out;
  for (uint16_t x : v) {
    if (big) { out.push_back(uint8_t(x >> 8)); out.push_back(uint8_t(x)); }
    else { out.push_back(uint8_t(x)); out.push_back(uint8_t(x >> 8)); }
  }
  return out;
}

// ------------------------------------------------------------------ wire order, SETUP fields

TEST_P(Channel, PayloadFieldsTravelInTheFormsByteOrder) {
  open_form(GetParam());
  const bool be = form.big_endian;
  PT_AIConfig ai{3, 1};
  ASSERT_EQ(call(3, &ai), 0);
  std::vector<uint8_t> gain = bytes16(be, {3, 1});
  // Forms with pairs carry a third 16-bit field in this payload, 0 here because no pair has been
  // configured.
  if (form.pairs) gain = bytes16(be, {3, 1, 0});
  EXPECT_EQ(last_payload(2, 1), gain);

  lum_struct dio{};
  INT8U byte = 0xA5;
  dio.portcount = 1;
  dio.buffer = &byte;
  ASSERT_EQ(plug->entry(135, handle, reinterpret_cast<PTR_T>(&dio)), 0);
  std::vector<uint8_t> out = bytes16(be, {0, 1});
  // The port byte travels inside a 32-bit word, 0x000000A5, so the byte order decides whether A5
  // comes last or first.
  const std::vector<uint8_t> data = be ? std::vector<uint8_t>{0, 0, 0, 0xA5} : std::vector<uint8_t>{0xA5, 0, 0, 0};
  out.insert(out.end(), data.begin(), data.end());
  EXPECT_EQ(last_payload(1, 1), out);
  EXPECT_EQ(fw().do_latch(), 0xA5);

  ASSERT_EQ(ao_config(1, 0, 10.0f, 0.0f), 0);
  EXPECT_EQ(last_payload(3, 1), bytes16(be, {1, 0, 1}));

  // a 16-bit 0x0102 (as the divisor of a 258 S/s pacer would be) and a 32-bit rate
  ASSERT_EQ(set_prop32(PROP_PACER_RATE, 30000), 0);
  auto pacer = last_payload(2, 10);
  ASSERT_EQ(pacer.size(), 8u);
  // 332 and 30030 agree with a 10 MHz clock divided by 332 + 1: 10,000,000 / 333 = 30030. The
  // first form reports the requested rate instead of the achieved one.
  EXPECT_EQ(w16(pacer, 2), 332);
  EXPECT_EQ(w32(pacer, 4), form.type == BOARD_MIRSK_A ? 30000u : 30030u);
  EXPECT_EQ(pacer[2], be ? 0x01 : 0x4C);  // 332 = 0x014C: high byte first on the big-endian form

  // Covers the whole log, the open included. In a USB request type, bit 7 gives the direction and
  // 0x40 marks a vendor request to the device, hence 0x40 out and 0xC0 in.
  for (const auto& t : fw().transfers()) {
    EXPECT_EQ(t.request_type, t.out() ? 0x40 : 0xC0);
    EXPECT_EQ(t.index, 0);
  }
  expect_lock_free();
}

TEST_P(Channel, TheFirmwareCountsAMalformedTransfer) {
  // negative control of the strict firmware: the checks the other tests rely on do fire
  open_form(GetParam());
  // The protocol error is deliberate here and is counted by the last expectation instead.
  check_protocol = false;
  INT8U buf[8] = {};
  USB_TRANSFER_INFO t{};
  t.SetupPacket = {0x40, 2, 1, 0, 7};  // 2/1 is 4 or 6 bytes long, never 7
  t.pBuffer = buf;
  // Goes straight to the device node, because the plugin would build a transfer of the right
  // length.
  int fd = open("/dev/lumdaq0", O_RDWR);
  ASSERT_GE(fd, 0);
  // The transfer itself succeeds; the wrong length shows up in the module's error count and not in
  // the ioctl result.
  EXPECT_EQ(ioctl(fd, LUM_IOC_USB_TRANSFER, &t), 0);
  close(fd);
  EXPECT_EQ(fw().protocol_errors(), 1u);
}

// ------------------------------------------------------------------ the lock on every path

struct LockCase {
  const char* name;
  UsbFault fault;
  // What the command must return while the fault is in force; after clear_faults the same command
  // must return 0.
  INT32S rc;
};

// Covers both command shapes: a request whose data is read back (2/2 then 2/3), and a command
// confirmed by a separate status read (3/1 then 127/3). A lock leaked by one row would show at
// once in expect_lock_free, before the follow-up command could block on it.
TEST_P(Channel, EveryFailureGivesTheLockBack) {
  const LockCase cases[] = {
      {"out_refused", fault(2, 2, 0, EIO, -1, -1, -1, 0), ERR_USB_TRANSFER},
      {"answer_refused", fault(2, 3, 0, ETIMEDOUT, -1, -1, -1, 0), ERR_USB_TRANSFER},
      {"firmware_code", fault(2, 3, 0, 0, -1, 7, -1, 0), 7},
  };
  open_form(GetParam());
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.name);
    fw().inject(c.fault);
    INT16U reading = 0;
    PT_AIBinaryIn in{0, 0, &reading};
    // A refused transfer becomes ERR_USB_TRANSFER whichever half failed, but a code reported by
    // the firmware, 7 in the last row, reaches the caller unchanged.
    EXPECT_EQ(call(5, &in), c.rc);
    expect_lock_free();
    fw().clear_faults();
    EXPECT_EQ(call(5, &in), 0) << "the next command proceeds";
  }
  const LockCase status_cases[] = {
      {"command_refused", fault(3, 1, 0, EPIPE, -1, -1, -1, 0), ERR_USB_TRANSFER},
      {"status_refused", fault(127, 3, 0, EIO, -1, -1, -1, 0), ERR_USB_TRANSFER},
      {"status_nonzero", fault(3, 1, 0, 0, 2, -1, -1, 0), ERR_DRIVER_IO},
  };
  for (const LockCase& c : status_cases) {
    SCOPED_TRACE(c.name);
    fw().inject(c.fault);
    // Unlike the firmware code above, a nonzero status is not passed on: the module's 2 turns into
    // ERR_DRIVER_IO.
    EXPECT_EQ(ao_config(0, 0, 5.0f, 0.0f), c.rc);
    expect_lock_free();
    fw().clear_faults();
    EXPECT_EQ(ao_config(0, 0, 5.0f, 0.0f), 0);
  }
}

TEST_P(Channel, ALockThatCannotBeTakenSendsNothing) {
  open_form(GetParam());
  // With 0 semaphores and no IPC_CREAT this can find the existing set but not create one.
  int id = semget(key(), 0, 0);
  ASSERT_GE(id, 0);
  // Removal takes effect at once, so the driver's next attempt to take the lock fails instead of
  // waiting.
  ASSERT_EQ(semctl(id, 0, IPC_RMID), 0);
  // Drops what the open sent, so that the final check speaks for the two commands alone.
  fw().clear_transfers();
  EXPECT_EQ(ao_config(0, 0, 5.0f, 0.0f), ERR_DRIVER_IO);
  INT16U reading = 0;
  PT_AIBinaryIn in{0, 0, &reading};
  EXPECT_EQ(call(5, &in), ERR_DRIVER_IO);
  EXPECT_TRUE(fw().transfers().empty());
}

// ------------------------------------------------------------------ one lock per board, shared

TEST_P(Channel, OnlyTheCreatorPostsTheLock) {
  // 0x13 & 0x0F is 3, so two boards whose numbers differ only above the low four bits share a
  // lock.
  open_form(GetParam(), 0x13);
  EXPECT_EQ(sem_value(form.key_base | 3), 1) << "board 0x13 uses the key of board 3";
  PTR_T second = 0;
  ASSERT_EQ(plug->entry(0, reinterpret_cast<PTR_T>(&second), reinterpret_cast<PTR_T>("/dev/lumdaq0")), 0);
  // If a second open posted the semaphore again it would read 2, and two commands could then run
  // at the same time.
  EXPECT_EQ(sem_value(key()), 1);
  pid_t child = fork();
  // The child repeats the open and close from another process. It reports through its exit status,
  // since an expectation failing in the child would not reach the parent's results.
  if (child == 0) {
    PTR_T h = 0;
    INT32S rc = plug->entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq0"));
    if (rc == 0) rc = plug->entry(1, reinterpret_cast<PTR_T>(&h), 0);
    _exit(rc == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(sem_value(key()), 1);
  EXPECT_EQ(plug->entry(1, reinterpret_cast<PTR_T>(&second), 0), 0);
  EXPECT_EQ(sem_value(key()), 1) << "closing leaves the lock as it is";
}

// Both processes mix a two-part read with a status-confirmed command, on opposite channels, so an
// answer taken by the wrong side shows up as a pairing violation.
TEST_P(Channel, TwoProcessesNeverReadEachOthersAnswers) {
  open_form(GetParam());
  // The delay widens the gap between a request and its answer, which is where the other process
  // could slip in if the lock did not cover both.
  fw().inject(fault(2, 3, 0, 0, -1, -1, -1, 1));  // a slow conversion: 1 ms per answer
  fw().inject(fault(127, 3, 0, 0, -1, -1, -1, 1));
  pid_t child = fork();
  if (child == 0) {
    // Failures are counted, not asserted, because only the exit status travels back to the parent.
    INT32S bad = 0;
    for (int i = 0; i < 40; ++i) {
      INT16U r = 0;
      PT_AIBinaryIn in{1, 0, &r};
      if (call(5, &in) != 0) ++bad;
      if (ao_config(0, 0, 5.0f, 0.0f) != 0) ++bad;
    }
    _exit(bad == 0 ? 0 : 1);
  }
  for (int i = 0; i < 40; ++i) {
    INT16U r = 0;
    PT_AIBinaryIn in{0, 0, &r};
    EXPECT_EQ(call(5, &in), 0);
    EXPECT_EQ(ao_config(1, 0, 10.0f, 0.0f), 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fw().interleave_violations(), 0u);
  expect_lock_free();
  // and the module they share is one: what one process writes, the other reads back
  pid_t writer = fork();
  if (writer == 0) {
    lum_struct s{};
    INT8U b = 0x3C;
    s.portcount = 1;
    s.buffer = &b;
    // The child writes 0x3C and the parent then reads the latch, which proves that both act on the
    // same simulated module; without that the violation count above would mean little.
    _exit(plug->entry(135, handle, reinterpret_cast<PTR_T>(&s)) == 0 ? 0 : 1);
  }
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fw().do_latch(), 0x3C);
}

TEST_P(Channel, ThePairingCheckerSeesCommandsSentWithoutTheLock) {
  // negative control: two processes talking to the module without the lock are caught
  open_form(GetParam());
  check_protocol = false;
  // Sends one transfer without touching the semaphore: type 0x40 hands buf to the module, 0xC0
  // fills it from the module.
  auto raw = [](int fd, uint8_t type, uint8_t req, uint16_t value, uint16_t len, void* buf) {
    USB_TRANSFER_INFO t{};
    t.SetupPacket = {type, req, value, 0, len};
    t.pBuffer = static_cast<INT8U*>(buf);
    return ioctl(fd, LUM_IOC_USB_TRANSFER, &t);
  };
  int fd = open("/dev/lumdaq0", O_RDWR);
  ASSERT_GE(fd, 0);
  uint8_t ask[4] = {}, answer[8] = {};
  ASSERT_EQ(raw(fd, 0x40, 2, 2, 4, ask), 0);  // this process asks ...
  pid_t child = fork();
  if (child == 0) {
    uint8_t a[4] = {}, b[8] = {};
    raw(fd, 0x40, 2, 2, 4, a);  // ... another asks and takes the answer ...
    raw(fd, 0xC0, 2, 3, 8, b);
    _exit(0);
  }
  // Waiting here fixes the order as ask, ask, answer, answer; without it the child might run after
  // the parent's read and no violation would occur.
  waitpid(child, nullptr, 0);
  ASSERT_EQ(raw(fd, 0xC0, 2, 3, 8, answer), 0);  // ... and this one reads an answer that was not its own
  close(fd);
  EXPECT_GE(fw().interleave_violations(), 1u);
}

TEST_P(Channel, AHolderKilledInsideACommandLeavesTheLockFree) {
  open_form(GetParam());
  pid_t child = fork();
  if (child == 0) {
    // The delay of 20000 ms is far longer than the polling below, so the child is still inside its
    // command when it is killed.
    fw().inject(fault(2, 3, 0, 0, -1, -1, -1, 20000));  // the child's answer never comes in time
    INT16U r = 0;
    PT_AIBinaryIn in{0, 0, &r};
    call(5, &in);
    _exit(0);
  }
  // Polls until the child has taken the lock. The limit of 2000 rounds turns a child that never
  // gets there into a failed assertion instead of a hang.
  for (int i = 0; i < 2000 && sem_value(key()) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(sem_value(key()), 0) << "the child holds the lock";
  // SIGKILL cannot be caught, so no driver code runs in the child and just the kernel's semaphore
  // undo can restore the value.
  kill(child, SIGKILL);
  // Reaping the child first makes sure its exit, and with it the undo, is complete before the
  // value is read.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(sem_value(key()), 1) << "the kernel undid the child's take";
  INT16U r = 0;
  PT_AIBinaryIn in{0, 0, &r};
  EXPECT_EQ(call(5, &in), 0);
  check_protocol = false;  // the killed child's command never got its answer read
}

// Does nothing, but has to be installed: the default action of SIGUSR1 would end the test process,
// while a handler merely interrupts the wait.
void on_signal(int) {}

TEST_P(Channel, ASignalWhileWaitingForTheLockDoesNotFailTheCommand) {
  open_form(GetParam());
  struct sigaction sa {};
  sa.sa_handler = on_signal;  // no SA_RESTART: the wait is interrupted
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
  const int id = semget(key(), 0, 0);
  // No SEM_UNDO flag, so the test must give the lock back itself.
  struct sembuf take {0, -1, 0}, give {0, 1, 0};
  ASSERT_EQ(semop(id, &take, 1), 0);  // another user holds the board
  INT32S rc = -1;
  // The command needs its own thread, as it blocks until this one releases the semaphore.
  std::thread user([&] {
    INT16U r = 0;
    PT_AIBinaryIn in{0, 0, &r};
    rc = call(5, &in);
  });
  // GETNCNT counts the waiters for a higher value. Waiting for it to reach 1 keeps the signal from
  // arriving before the thread sleeps in its wait.
  for (int i = 0; i < 2000 && semctl(id, 0, GETNCNT) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(semctl(id, 0, GETNCNT), 1) << "the command waits for the lock";
  // Aimed at the waiting thread; a signal sent to the whole process could be delivered to this
  // one.
  pthread_kill(user.native_handle(), SIGUSR1);
  // Leaves time for a wrong reaction to appear, such as a command that goes ahead without the
  // lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(fw().transfers().empty()) << "still waiting after the signal";
  // Has to come before the join, or the thread would wait forever. The join in turn makes rc ready
  // to read.
  ASSERT_EQ(semop(id, &give, 1), 0);
  user.join();
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(rc, 0);
  expect_lock_free();
}

INSTANTIATE_TEST_SUITE_P(Forms, Channel, ::testing::ValuesIn(all_forms()), form_name);

// ------------------------------------------------------------------ look-up, open, close

class OpenClose : public UsbTest, public ::testing::WithParamInterface<Form> {
 protected:
  // Selects the plugin from the test parameter, which open_form would otherwise do, and passes
  // both pointers as integers, as the entry point expects.
  INT32S open_path(const std::string& path, PTR_T* h) {
    plug = &lumtest::plugin(GetParam().plugin);
    return plug->entry(0, reinterpret_cast<PTR_T>(h), reinterpret_cast<PTR_T>(path.c_str()));
  }
  void configure(const std::string& entry) {
    std::string error;
    // A failed ASSERT leaves just this helper; the calling test carries on.
    ASSERT_TRUE(lumsim::configure(entry, &error)) << error;
  }
  bool any_semaphore() const {
    // The key uses four bits of the board number, so 16 keys cover each board of a form. A
    // negative sem_value means that no set exists.
    for (key_t b = 0; b < 16; ++b)
      if (sem_value(GetParam().key_base | b) >= 0) return true;
    return false;
  }
};

TEST_P(OpenClose, ANodeTheControlNodeDoesNotListIsRefusedBeforeAnyLock) {
  const Form& f = GetParam();
  configure(std::string("/dev/lumdaq1=") + f.model + ",usbid=1");
  struct Row {
    const char* name;
    std::vector<lumsim::UsbTableRow> table;
    const char* path;
  };
  // The two prefix rows catch a comparison that stops at the shorter name: lumdaq1 and lumdaq10
  // must not match in either direction.
  const Row rows[] = {
      {"absent", {}, "/dev/lumdaq0"},
      {"prefix_of_listed", {{"/dev/lumdaq1", 1}}, "/dev/lumdaq10"},
      {"listed_is_prefix", {{"/dev/lumdaq10", 1}}, "/dev/lumdaq1"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    lumsim::set_usb_table(r.table);
    // Starts nonzero to show that a refused open clears the handle.
    PTR_T h = 0x1234;
    EXPECT_EQ(open_path(r.path, &h), ERR_INVALID_HANDLE);
    EXPECT_EQ(h, 0u);
    EXPECT_FALSE(any_semaphore());
  }
  lumsim::set_usb_table({});
  lumsim::fail_open(LUM_CONTROL_NODE, ENOENT);
  PTR_T h = 0;
  EXPECT_EQ(open_path("/dev/lumdaq1", &h), ERR_INVALID_HANDLE) << "no control node";
  // Error 0 lifts the failure, so the next open gets as far as the table request.
  lumsim::fail_open(LUM_CONTROL_NODE, 0);
  lumsim::inject({LUM_IOC_USB_DEVTABLE, 0, -1, EIO, -1, ""});
  EXPECT_EQ(open_path("/dev/lumdaq1", &h), ERR_INVALID_HANDLE) << "table request refused";
  EXPECT_FALSE(any_semaphore());
  EXPECT_EQ(open_path("/dev/lumdaq1", nullptr), ERR_INVALID_HANDLE);
  EXPECT_EQ(plug->entry(0, reinterpret_cast<PTR_T>(&h), 0), ERR_INVALID_HANDLE) << "no path";
}

TEST_P(OpenClose, TheFirstListedEntryGivesTheBoardNumber) {
  const Form& f = GetParam();
  configure(std::string("/dev/lumdaq0=") + f.model);
  // The path is listed twice. The first match, 0x15, gives key 5; the later 7 must leave no
  // semaphore behind.
  lumsim::set_usb_table({{"/dev/lumdaq9", 9}, {"/dev/lumdaq0", 0x15}, {"/dev/lumdaq0", 7}});
  PTR_T h = 0;
  ASSERT_EQ(open_path("/dev/lumdaq0", &h), 0);
  EXPECT_EQ(sem_value(f.key_base | 5), 1);
  EXPECT_EQ(sem_value(f.key_base | 7), -1);
  // Close receives the address of the handle and zeroes it, which is how the second close is
  // recognised as invalid.
  EXPECT_EQ(plug->entry(1, reinterpret_cast<PTR_T>(&h), 0), 0);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(plug->entry(1, reinterpret_cast<PTR_T>(&h), 0), ERR_INVALID_HANDLE) << "a second close";
  EXPECT_EQ(plug->entry(1, 0, 0), ERR_INVALID_HANDLE);
  EXPECT_EQ(sem_value(f.key_base | 5), 1);
}

TEST_P(OpenClose, ANameFillingTheWholeFieldHasNoEnd) {
  const Form& f = GetParam();
  const std::string full = "/dev/lumdaq" + std::string(89, '0');  // 100 characters, no room for a NUL
  const std::string longer = full + "1";                            // 101: no record can name it
  ASSERT_EQ(full.size(), 100u);
  configure(full + "=" + f.model);
  // The longer node exists too, so its refusal comes from the look-up. Its first 100 characters
  // equal the other name, so a comparison ending at the field's edge would accept it.
  configure(longer + "=" + f.model);
  lumsim::set_usb_table({{full, 4}, {longer, 6}});
  PTR_T h = 0;
  ASSERT_EQ(open_path(full, &h), 0);
  EXPECT_EQ(sem_value(f.key_base | 4), 1);
  EXPECT_EQ(plug->entry(1, reinterpret_cast<PTR_T>(&h), 0), 0);
  EXPECT_EQ(open_path(longer, &h), ERR_INVALID_HANDLE);
}

TEST_P(OpenClose, OnlyTheDialectsPlainReadsGoWithoutTheLock) {
  const Form& f = GetParam();
  configure(std::string("/dev/lumdaq0=") + f.model + ",usbid=1");
  node = "/dev/lumdaq0";
  // the lock's value while each request is under way
  int clock = -2, version = -2, command = -2;
  auto& m = model_as<lumsim::MirskModel>();
  UsbFault look{};
  look.group = 4;
  look.command = 9;
  // This hook must be in place before the open, because the board clock (4/9) is read there.
  look.during = [&] { clock = sem_value(f.key_base | 1); };
  m.inject(look);
  look.group = 127;
  look.command = 5;
  look.during = [&] { version = sem_value(f.key_base | 1); };
  m.inject(look);
  look.group = 2;
  look.command = 1;
  look.during = [&] { command = sem_value(f.key_base | 1); };
  m.inject(look);
  PTR_T h = 0;
  ASSERT_EQ(open_path("/dev/lumdaq0", &h), 0);
  // Lends the handle to the fixture, whose helpers work on its own member; the second swap takes
  // it back for the close.
  std::swap(h, handle);
  std::vector<uint8_t> v;
  EXPECT_EQ(get_prop(PROP_FIRMWARE_VERSION, &v, 64), 0);
  PT_AIConfig ai{0, 0};
  EXPECT_EQ(call(3, &ai), 0);
  std::swap(h, handle);
  EXPECT_EQ(plug->entry(1, reinterpret_cast<PTR_T>(&h), 0), 0);
  // The first form never asks for the clock, Nevrel asks with the lock held (0), and the remaining
  // form asks with the lock free (1).
  EXPECT_EQ(clock, f.type == BOARD_MIRSK_A ? -2 : f.nevrel ? 0 : 1) << "board clock";
  EXPECT_EQ(version, f.nevrel ? 0 : 1) << "firmware version";
  EXPECT_EQ(command, 0) << "a command holds the lock";
}

TEST_P(OpenClose, TheModuleFormIsSetUpAtOpen) {
  const Form& f = GetParam();
  open_form(f);
  // The first open already read the clock, so the log is emptied to count the second open alone.
  fw().clear_transfers();
  PTR_T h = 0;
  plug = &lumtest::plugin(f.plugin);
  ASSERT_EQ(plug->entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq0")), 0);
  EXPECT_EQ(fw().transfers(4, 9).size(), f.type == BOARD_MIRSK_A ? 0u : 1u) << "the board clock";
  std::vector<uint8_t> v;
  std::swap(h, handle);
  ASSERT_EQ(get_prop(PROP_MAX_AI_RATE, &v, 4), f.type == BOARD_MIRSK_A ? ERR_PROPERTY_NOT_SUPPORTED : 0);
  std::swap(h, handle);
  EXPECT_EQ(plug->entry(1, reinterpret_cast<PTR_T>(&h), 0), 0);
}

TEST_P(OpenClose, AFailedOpenLeavesNoHandleAndNoDescriptor) {
  const Form& f = GetParam();
  struct Row {
    const char* name;
    std::string extra;
    int fault;  // 0: none, 1: 0x6A04 refused, 2: 4/9 refused, 3: node refused, 4: no record
    INT32S rc;
  };
  // Each family is given the other family's type, so the node opens but the board is turned down.
  const uint32_t wrong = f.nevrel ? BOARD_MIRSK : BOARD_NEVREL;
  char type[32];
  std::snprintf(type, sizeof type, "type=0x%X", wrong);
  std::vector<Row> rows = {
      {"wrong_type", type, 0, ERR_BOARD_NOT_SUPPORTED},
      {"devinfo_refused", "", 1, f.nevrel ? ERR_DRIVER_IO : -1},
      {"node_refused", "", 3, ERR_INVALID_HANDLE},
      {"no_memory", "", 4, f.nevrel ? ERR_MEMORY_ALLOC : ERR_GENERAL_FAILURE},
  };
  if (f.type != BOARD_MIRSK_A) rows.push_back({"clock_refused", "", 2, ERR_USB_TRANSFER});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row starts from a fresh simulator with no semaphores, so the value 1 checked below
    // comes from this row's open.
    lumsim::reset();
    remove_board_semaphores();
    configure(std::string("/dev/lumdaq0=") + f.model + ",usbid=2" + (r.extra.empty() ? "" : "," + r.extra));
    node = "/dev/lumdaq0";
    if (r.fault == 1) lumsim::inject({LUM_IOC_DEVINFO, 0, -1, EIO, -1, ""});
    if (r.fault == 2) model_as<lumsim::MirskModel>().inject(fault(4, 9, 0, EIO, -1, -1, -1, 0));
    if (r.fault == 3) lumsim::fail_open("/dev/lumdaq0", EACCES);
    if (r.fault == 4) lumsim::fail_allocations(1, 1);  // the look-up's table first, then the record
    testing::internal::CaptureStdout();
    PTR_T h = 0x55;
    EXPECT_EQ(open_path("/dev/lumdaq0", &h), r.rc);
    fflush(stdout);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(lumsim::open_descriptors("/dev/lumdaq0"), 0);
    // usbid=2 gives key 2. The lock is created and left free even though the open fails later.
    EXPECT_EQ(sem_value(f.key_base | 2), 1);
    if (r.fault == 1) {
      EXPECT_EQ(said, f.nevrel ? "Lumetric: ioctl error!" : "");
    }
  }
  node.clear();
}

INSTANTIATE_TEST_SUITE_P(Forms, OpenClose, ::testing::ValuesIn(all_forms()), form_name);

}  // namespace
}  // namespace usbtest

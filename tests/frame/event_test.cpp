// drv_taviro event operations: type sets, the wait and its errors, a waiter in a second thread.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fcntl.h>
#include <thread>

#include "frame.h"
#include "lum_test.h"
#include "wait_recorder.h"

using namespace lum;  // the frame's helpers, tested on their own

namespace {

// Exercises the driver's event calls through its entry: FID 77 enables an event type, 78 waits for
// one and 118 clears a flag. An event has to be enabled before raise_event can make it pending,
// and a pending event ends the wait and leads to a kernel request that names it. PT_CheckEvent
// carries the wanted type in and the reported type out. Tests of the wait itself record its
// time-outs with watch_waits or make it fail with fail_next_wait.
class TaviroEvents : public lumtest::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    open_board("drv_taviro", "taviro");
  }
  void TearDown() override {
    // Stops the recording while the fixture is still intact, so it does not carry over into the
    // next test.
    frametest::watch_waits(-1, false);
    BoardTest::TearDown();
  }
  // The handle is the address of the device record, which begins with the common head.
  int device_fd() const { return int(reinterpret_cast<const LUM_DEVICE_HEAD*>(handle)->fd); }
  INT32S enable(INT32U type, INT16U on = 1) {
    PT_EnableEvent e{type, on, 1};
    return call(77, &e);
  }
};

struct TypeCase {
  INT32U type;
  bool enable_ok, check_ok;
};

class EventTypes : public TaviroEvents, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(EventTypes, EnableAndCheckServeTheirSets) {
  const TypeCase& c = GetParam();
  PT_EnableEvent e{c.type, 1, 1};
  EXPECT_EQ(call(77, &e), c.enable_ok ? 0 : ERR_INVALID_EVENT_TYPE);
  auto enables = lumsim::requests(LUM_IOC_ENABLE_EVENT);
  // A refused type must be turned away before any request reaches the kernel.
  ASSERT_EQ(enables.size(), c.enable_ok ? 1u : 0u);
  if (c.enable_ok) {
    PT_EnableEvent seen = enables[0].as<PT_EnableEvent>();  // the caller's record, unchanged
    EXPECT_EQ(seen.EventType, c.type);
    EXPECT_EQ(seen.Enabled, 1);
    EXPECT_EQ(seen.Count, 1);
  }
  // Zero milliseconds makes this a poll. Nothing has been raised, so an accepted type comes back
  // as EVT_NONE.
  PT_CheckEvent k{c.type, 0};
  EXPECT_EQ(call(78, &k), c.check_ok ? 0 : ERR_INVALID_EVENT_TYPE);
  if (c.check_ok) {
    EXPECT_EQ(k.EventType, EVT_NONE);
  }
}

// The two sets differ at type 0, which can be checked but not enabled. The refused values 0x1001,
// 0x1003 and 0x1008 show that the sets are lists of types and not one range.
INSTANTIATE_TEST_SUITE_P(Types, EventTypes,
                         ::testing::Values(TypeCase{0, false, true}, TypeCase{EVT_AI_GENERAL, true, true},
                                           TypeCase{0x1001, false, false}, TypeCase{0x1003, false, false},
                                           TypeCase{EVT_AI_TERMINATED, true, true},
                                           TypeCase{EVT_AI_OVERRUN, true, true},
                                           TypeCase{EVT_AI_LOW_HALF_READY, true, true},
                                           TypeCase{EVT_AI_HIGH_HALF_READY, true, true},
                                           TypeCase{0x1008, false, false}, TypeCase{0x2005, false, false},
                                           TypeCase{EVT_NONE, true, true}));

TEST_F(TaviroEvents, OnlyTheOverrunFlagIsCleared) {
  EXPECT_EQ(call(118, PTR_T(EVT_AI_OVERRUN)), 0);
  for (INT32U id : {0u, EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY, EVT_AI_TERMINATED, 0x10005u})
    EXPECT_EQ(call(118, PTR_T(id)), ERR_INVALID_EVENT_TYPE) << id;
  // The single request belongs to the overrun flag; the refused identifiers sent none.
  EXPECT_EQ(lumsim::requests(LUM_IOC_CLEAR_FLAG).size(), 1u);
}

TEST_F(TaviroEvents, MissingRecordsAndHandles) {
  EXPECT_EQ(call_null(77), ERR_INVALID_PARAM);
  EXPECT_EQ(call_null(78), ERR_INVALID_PARAM);
  PT_EnableEvent e{EVT_AI_OVERRUN, 1, 0};
  PT_CheckEvent k{EVT_AI_OVERRUN, 0};
  // The records are valid here and the handle is 0, so the answer must be about the handle.
  EXPECT_EQ(plug->entry(77, 0, reinterpret_cast<PTR_T>(&e)), ERR_INVALID_HANDLE);
  EXPECT_EQ(plug->entry(78, 0, reinterpret_cast<PTR_T>(&k)), ERR_INVALID_HANDLE);
  EXPECT_EQ(plug->entry(118, 0, EVT_AI_OVERRUN), ERR_INVALID_HANDLE);
  EXPECT_TRUE(lumsim::requests().empty());
}

TEST_F(TaviroEvents, RefusedRequestsAnswer101) {
  for (unsigned long code : {LUM_IOC_ENABLE_EVENT, LUM_IOC_CHECK_EVENT, LUM_IOC_CLEAR_FLAG}) {
    lumsim::Fault f;
    f.code = code;
    lumsim::inject(f);
  }
  EXPECT_EQ(enable(EVT_AI_LOW_HALF_READY), ERR_DRIVER_IO);
  EXPECT_EQ(call(118, PTR_T(EVT_AI_OVERRUN)), ERR_DRIVER_IO);
  lumsim::raise_event(node, EVT_AI_LOW_HALF_READY);  // not enabled: nothing pending, so no request
  PT_CheckEvent k{EVT_AI_LOW_HALF_READY, 0};
  // The check succeeds although its request is set to fail, because with nothing pending that
  // request is never sent.
  EXPECT_EQ(call(78, &k), 0);
  // The enable fault has to go before the event can be enabled; the check fault alone is then
  // armed again below.
  lumsim::clear_faults();
  ASSERT_EQ(enable(EVT_AI_LOW_HALF_READY), 0);
  lumsim::raise_event(node, EVT_AI_LOW_HALF_READY);
  lumsim::Fault f;
  f.code = LUM_IOC_CHECK_EVENT;
  lumsim::inject(f);
  EXPECT_EQ(call(78, &k), ERR_DRIVER_IO);
}

TEST_F(TaviroEvents, APendingEventIsReportedByTheKernel) {
  ASSERT_EQ(enable(EVT_AI_LOW_HALF_READY), 0);
  lumsim::raise_event(node, EVT_AI_LOW_HALF_READY);
  lumsim::clear_logs();
  PT_CheckEvent k{EVT_AI_LOW_HALF_READY, 0};
  ASSERT_EQ(call(78, &k), 0);
  EXPECT_EQ(k.EventType, EVT_AI_LOW_HALF_READY);
  EXPECT_EQ(lumsim::requests(LUM_IOC_CHECK_EVENT).size(), 1u);
}

TEST_F(TaviroEvents, TheTimeOutIsTheCallersMillisecondsAndZeroPolls) {
  // The values lie on both sides of one second, where splitting into seconds and a remainder could
  // go wrong, and reach up to a full day.
  for (INT32U ms : {0u, 1u, 999u, 1000u, 1500u, 86400000u}) {
    frametest::watch_waits(device_fd(), true);
    lumsim::clear_logs();
    PT_CheckEvent k{EVT_AI_LOW_HALF_READY, ms};
    ASSERT_EQ(call(78, &k), 0);
    EXPECT_EQ(k.EventType, EVT_NONE);
    // Exactly one wait is expected, with the caller's number passed on unchanged.
    EXPECT_EQ(frametest::watched_timeouts(), std::vector<int>{int(ms)});
    EXPECT_TRUE(lumsim::requests(LUM_IOC_CHECK_EVENT).empty());  // nothing asked after a time-out
  }
}

TEST_F(TaviroEvents, AWaitLongerThanPollCanTakeIsSplit) {
  frametest::watch_waits(device_fd(), true);
  // poll takes its time-out as a signed int, so 0xFFFFFFFF does not fit. It equals 2 * 0x7FFFFFFF
  // + 1, which needs at least three waits.
  PT_CheckEvent k{EVT_AI_LOW_HALF_READY, 0xFFFFFFFFu};
  ASSERT_EQ(call(78, &k), 0);
  EXPECT_EQ(k.EventType, EVT_NONE);
  auto t = frametest::watched_timeouts();
  ASSERT_EQ(t.size(), 3u);
  // Widening the first term makes the whole sum 64-bit; added as int it would overflow.
  EXPECT_EQ(int64_t(t[0]) + t[1] + t[2], int64_t(0xFFFFFFFFu));
  // A negative time-out would make poll wait without limit.
  for (int v : t) EXPECT_GE(v, 0);
}

struct WaitError {
  int err;
  INT32S result;
};

class EventWaitErrors : public TaviroEvents, public ::testing::WithParamInterface<WaitError> {};

TEST_P(EventWaitErrors, MapToResultCodes) {
  lumsim::fail_next_wait(node, GetParam().err);
  PT_CheckEvent k{EVT_AI_LOW_HALF_READY, 100};
  EXPECT_EQ(call(78, &k), GetParam().result);
  // After a failed wait the kernel must not be asked for an event.
  EXPECT_TRUE(lumsim::requests(LUM_IOC_CHECK_EVENT).empty());
}

INSTANTIATE_TEST_SUITE_P(Errno, EventWaitErrors,
                         ::testing::Values(WaitError{EBADF, ERR_INVALID_HANDLE}, WaitError{EINTR, ERR_INTERRUPTED},
                                           WaitError{ENOMEM, ERR_MEMORY_ALLOC}, WaitError{EINVAL, ERR_INVALID_PARAM},
                                           WaitError{EIO, ERR_DRIVER_IO}));

TEST_F(TaviroEvents, OneThreadWaitsWhileAnotherWorksAndRaisesTheEvent) {
  // Enabled before the thread starts, so the event counts whether it is raised before or during
  // the wait.
  ASSERT_EQ(enable(EVT_AI_HIGH_HALF_READY), 0);
  PT_CheckEvent k{EVT_AI_HIGH_HALF_READY, 60000};
  // A value that differs from the expected result, so a waiter that never stored its answer is
  // noticed.
  INT32S waited = -99;
  std::thread waiter([&] { waited = call(78, &k); });
  INT8U buf[2];
  // These calls use the same handle while the other thread may be waiting on it, and must not be
  // held up by that wait.
  EXPECT_EQ(call_null(134), ERR_INVALID_PARAM);
  auto read_di = plug->sym<INT32S (*)(PTR_T, INT32U, INT32U, INT8U*)>("DLL_DioReadDIPorts");
  EXPECT_EQ(read_di(handle, 0, 2, buf), 0);
  lumsim::raise_event(node, EVT_AI_HIGH_HALF_READY);
  // The waiter writes waited and k, so they may be read only after the join.
  waiter.join();
  EXPECT_EQ(waited, 0);
  EXPECT_EQ(k.EventType, EVT_AI_HIGH_HALF_READY);
}

// select can handle descriptors below 1024 only, so this test forces the device's descriptor above
// that. It does without the fixture because the low numbers must be used up before the device is
// opened.
TEST(EventDescriptors, AboveTheSelectLimitWork) {
  lumsim::reset();
  rlimit lim{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
  // The soft limit can be raised no further than the hard one, so a low hard limit skips the test.
  if (lim.rlim_max < 1100) GTEST_SKIP() << "descriptor limit too low";
  rlimit raised = lim;
  raised.rlim_cur = 1100;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
  std::vector<int> fillers;
  for (;;) {
    // open returns the lowest free number, so holding these descriptors pushes later ones up. The
    // first to reach 1030 is closed again, leaving room below the limit of 1100 for the device.
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    if (fd >= 1030) {
      close(fd);
      break;
    }
    fillers.push_back(fd);
  }
  const auto& plug = lumtest::plugin("drv_taviro");
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=taviro", nullptr));
  PTR_T h = 0;
  ASSERT_EQ(plug.entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq0")), 0);
  EXPECT_GE(reinterpret_cast<const LUM_DEVICE_HEAD*>(h)->fd, 1024u);
  PT_EnableEvent e{EVT_AI_OVERRUN, 1, 0};
  EXPECT_EQ(plug.entry(77, h, reinterpret_cast<PTR_T>(&e)), 0);
  PT_CheckEvent k{EVT_AI_OVERRUN, 0};
  EXPECT_EQ(plug.entry(78, h, reinterpret_cast<PTR_T>(&k)), 0);
  EXPECT_EQ(k.EventType, EVT_NONE);
  lumsim::raise_event("/dev/lumdaq0", EVT_AI_OVERRUN);
  // The check above overwrote EventType with EVT_NONE, so the record is filled again.
  k = {EVT_AI_OVERRUN, 1000};
  EXPECT_EQ(plug.entry(78, h, reinterpret_cast<PTR_T>(&k)), 0);
  EXPECT_EQ(k.EventType, EVT_AI_OVERRUN);
  EXPECT_EQ(plug.entry(1, reinterpret_cast<PTR_T>(&h), 0), 0);
  for (int fd : fillers) close(fd);
  // The limit belongs to the whole process and is put back for the tests that follow.
  setrlimit(RLIMIT_NOFILE, &lim);
  lumsim::reset();
}

}  // namespace

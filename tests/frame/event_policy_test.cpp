// The event policies of boards other than the Taviro family: error maps and request forms.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "event.h"
#include "lumsim.h"

using namespace lum;  // the frame's helpers, tested on their own

namespace {

// Tests the frame's event helpers directly with hand-built policies, covering behaviour that a
// LumEventPolicy can select. The first suite feeds error numbers to lum_wait_error under the
// different maps. The others open a plain simulated board, fill in just the policy fields they
// need and check the result together with the request or record that comes out.
struct MapCase {
  LumWaitMap map;
  int err;
  INT32S result;
};

class WaitErrorMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(WaitErrorMap, GivesTheBoardsCode) {
  EXPECT_EQ(lum_wait_error(GetParam().map, GetParam().err), GetParam().result);
}

// The same error number can give different codes: EIO becomes 101 under the standard map, 100
// under ALL_100 and 63 under STANDARD_63.
INSTANTIATE_TEST_SUITE_P(
    Maps, WaitErrorMap,
    ::testing::Values(MapCase{LUM_WAIT_MAP_STANDARD, EBADF, 3}, MapCase{LUM_WAIT_MAP_STANDARD, EIO, 101},
                      MapCase{LUM_WAIT_MAP_ALL_100, EBADF, 100}, MapCase{LUM_WAIT_MAP_ALL_100, EIO, 100},
                      MapCase{LUM_WAIT_MAP_ALL_101, EINTR, 101}, MapCase{LUM_WAIT_MAP_STANDARD_63, EINTR, 100},
                      MapCase{LUM_WAIT_MAP_STANDARD_63, EIO, 63}, MapCase{LUM_WAIT_MAP_ERRNO, EFAULT, 67},
                      MapCase{LUM_WAIT_MAP_ERRNO, EINVAL, 40}, MapCase{LUM_WAIT_MAP_ERRNO, ENOMEM, 1}));

class EventPolicies : public ::testing::Test {
 protected:
  void SetUp() override {
    lumsim::reset();
    ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=plain", nullptr));
    LumProfile p{};
    p.open = {0, ERR_DRIVER_IO, nullptr, ERR_GENERAL_FAILURE, 1, 0, ERR_DRIVER_IO, nullptr};
    // The record is just the common head, because these tests use no board-specific fields.
    ASSERT_EQ(lum_device_open(&p, (INT8S*)"/dev/lumdaq0", &handle, sizeof(LUM_DEVICE_HEAD)), 0);
    lumsim::clear_logs();
  }
  void TearDown() override {
    lum_device_close(&handle);
    lumsim::reset();
  }
  PTR_T handle = 0;
};

TEST_F(EventPolicies, ClearedTypeGoesByValueWhereThePolicySaysSo) {
  LumEventPolicy pol{};
  pol.clear.types = LUM_TYPES_ANY;
  pol.clear.fail = ERR_INVALID_PARAM;
  pol.clear.fail_nonzero = 1;
  pol.clear_by_value = 1;
  ASSERT_EQ(lum_clear_flag(&pol, handle, EVT_AI_LOW_HALF_READY), 0);
  auto reqs = lumsim::requests(LUM_IOC_CLEAR_FLAG);
  ASSERT_EQ(reqs.size(), 1u);
  // With clear_by_value the request argument is the event type itself, not a pointer to it.
  EXPECT_EQ(reqs[0].arg, uintptr_t(EVT_AI_LOW_HALF_READY));
}

TEST_F(EventPolicies, AFailedWaitCanZeroTheTypeAndTheNoWaitFormAsksAtOnce) {
  LumEventPolicy pol{};
  pol.check.types = LUM_TYPES_ANY;
  pol.check.fail = ERR_CHECK_EVENT_FAILED;
  pol.wait_map = LUM_WAIT_MAP_STANDARD_63;
  pol.zero_type_on_fail = 1;
  lumsim::fail_next_wait("/dev/lumdaq0", EIO);
  PT_CheckEvent k{EVT_AI_OVERRUN, 10};
  EXPECT_EQ(lum_check_event(&pol, handle, &k), ERR_CHECK_EVENT_FAILED);
  EXPECT_EQ(k.EventType, 0u);

  pol.check_no_wait = 1;
  lumsim::fail_next_wait("/dev/lumdaq0", EIO);  // not consulted: there is no wait
  // The failed check above zeroed EventType, so the record is filled again. If this call did wait,
  // the armed EIO would turn the result into ERR_CHECK_EVENT_FAILED.
  k = {EVT_AI_OVERRUN, 10};
  EXPECT_EQ(lum_check_event(&pol, handle, &k), 0);
  EXPECT_EQ(lumsim::requests(LUM_IOC_CHECK_EVENT).size(), 1u);
}

TEST_F(EventPolicies, RefusedEnablesMapTheirErrorNumber) {
  LumEventPolicy pol{};
  pol.enable.types = LUM_TYPES_ANY;
  pol.enable.fail_kind = LUM_EVT_FAIL_ERRNO;
  pol.enable.fail_fmt = "%s error!\n ";
  for (auto c : {std::pair<int, INT32S>{EFAULT, 67}, {EINVAL, 40}, {EIO, 101}}) {
    // Drops the previous pass's fault, so that this pass meets its own error number.
    lumsim::clear_faults();
    lumsim::Fault f;
    f.code = LUM_IOC_ENABLE_EVENT;
    f.err = c.first;
    lumsim::inject(f);
    PT_EnableEvent e{0x2005, 1, 0};
    testing::internal::CaptureStdout();
    EXPECT_EQ(lum_enable_event(&pol, handle, &e), c.second);
    // The %s in fail_fmt is filled with the exported function's name, and the text after it,
    // trailing space included, is kept as it stands.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DLL_EnableEvent error!\n ");
  }
}

}  // namespace

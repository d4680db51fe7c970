// drv_taviro open and close: results, the caller's handle, and nothing left behind on failure.
#include <gtest/gtest.h>

#include <functional>

#include "lum_test.h"

namespace {

// Drives open (FID 0) and close (FID 1) through the plug-in's entry and checks the result code,
// the caller's handle variable and the simulator's count of open descriptors. The fixture prepares
// a simulated node but leaves opening it to the tests, so the failure rows can arrange their fault
// first. This constant is a recognisable non-zero value that shows whether a failed open wrote to
// the handle.
constexpr PTR_T kUntouched = 0x5EED;

class DeviceOpenClose : public lumtest::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    plug = &lumtest::plugin("drv_taviro");
    node = "/dev/lumdaq0";
    ASSERT_TRUE(lumsim::configure(node + "=taviro", nullptr));
  }
  // The first argument is the address that receives the handle, the second the path; either may be
  // null in these tests.
  INT32S open_into(PTR_T* where, const char* path) const {
    return plug->entry(0, reinterpret_cast<PTR_T>(where), reinterpret_cast<PTR_T>(path));
  }
};

TEST_F(DeviceOpenClose, OpenAsksForTheDeviceInformationOnceAndCloseReleasesTheNode) {
  ASSERT_EQ(open_into(&handle, node.c_str()), 0);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(lumsim::requests(LUM_IOC_DEVINFO).size(), 1u);
  EXPECT_EQ(lumsim::open_descriptors(node), 1);
  // Close zeroes the variable it is given, so a copy is passed and the fixture's handle is reset
  // by hand below.
  PTR_T h = handle;
  EXPECT_EQ(plug->entry(1, reinterpret_cast<PTR_T>(&h), 0), 0);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(lumsim::open_descriptors(node), 0);
  handle = 0;
}

struct OpenFailure {
  const char* name;
  // Runs in the test body, after SetUp has configured the node and before the open.
  std::function<void()> arrange;
  const char* path;
  INT32S result;
};

class DeviceOpenFailure : public DeviceOpenClose, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(DeviceOpenFailure, AnswersItsCodeLeavesTheHandleAndReleasesEverything) {
  GetParam().arrange();
  PTR_T h = kUntouched;
  EXPECT_EQ(open_into(&h, GetParam().path), GetParam().result);
  EXPECT_EQ(h, kUntouched);
  EXPECT_EQ(lumsim::open_descriptors(), 0);
}

// NodeMissing names /dev/lumdaq7, which SetUp never configures. The last argument turns each row's
// name into the test name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceOpenFailure,
    ::testing::Values(
        OpenFailure{"NodeMissing", [] {}, "/dev/lumdaq7", ERR_DRIVER_IO},
        OpenFailure{"NodeRefused", [] { lumsim::fail_open("/dev/lumdaq0", EACCES); }, "/dev/lumdaq0", ERR_DRIVER_IO},
        OpenFailure{"NoPath", [] {}, nullptr, ERR_DRIVER_IO},
        OpenFailure{"NoMemory", [] { lumsim::fail_allocations(1); }, "/dev/lumdaq0", ERR_GENERAL_FAILURE},
        OpenFailure{"InformationRefused",
                    [] {
                      lumsim::Fault f;
                      f.code = LUM_IOC_DEVINFO;
                      lumsim::inject(f);
                    },
                    "/dev/lumdaq0", ERR_DRIVER_IO}),
    [](const ::testing::TestParamInfo<OpenFailure>& p) { return p.param.name; });

TEST_F(DeviceOpenClose, OpenWithoutAHandleLocationIsRefusedBeforeTheNodeIsOpened) {
  EXPECT_EQ(plug->entry(0, 0, reinterpret_cast<PTR_T>(node.c_str())), ERR_INVALID_HANDLE);
  EXPECT_EQ(lumsim::open_descriptors(), 0);
  EXPECT_TRUE(lumsim::requests().empty());
}

TEST_F(DeviceOpenClose, CloseRefusesAMissingHandle) {
  PTR_T zero = 0;
  // A handle can be missing in two ways: no address at all, or the address of a variable that
  // holds 0.
  EXPECT_EQ(plug->entry(1, 0, 0), ERR_INVALID_HANDLE);
  EXPECT_EQ(plug->entry(1, reinterpret_cast<PTR_T>(&zero), 0), ERR_INVALID_HANDLE);
}

TEST_F(DeviceOpenClose, TwoNodesGetTwoRecords) {
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq1=taviro", nullptr));
  PTR_T a = 0, b = 0;
  ASSERT_EQ(open_into(&a, "/dev/lumdaq0"), 0);
  ASSERT_EQ(open_into(&b, "/dev/lumdaq1"), 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(plug->entry(1, reinterpret_cast<PTR_T>(&a), 0), 0);
  EXPECT_EQ(lumsim::open_descriptors("/dev/lumdaq1"), 1);  // the other handle is untouched
  EXPECT_EQ(plug->entry(1, reinterpret_cast<PTR_T>(&b), 0), 0);
}

}  // namespace

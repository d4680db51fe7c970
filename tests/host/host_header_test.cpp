// The host header's function identifiers against the names the host shows, and its typed open
// and close wrappers through a real plug-in on a simulated board.
#include <gtest/gtest.h>

#include <cstring>

#include "lum_test.h"
#include "lumdaq/host.h"
#include "lumsim.h"

namespace {

struct FidCase {
  lum_fid fid;
  // Also printed with a failed number check, to show which row is wrong.
  unsigned number;
  const char* name;
};

// The numbers a host relies on; a changed constant shows here.
constexpr FidCase kFids[] = {
    {LUM_FID_DeviceOpen, 0, "DeviceOpen"},       {LUM_FID_DeviceClose, 1, "DeviceClose"},
    {LUM_FID_AIVoltageIn, 7, "AIVoltageIn"},     {LUM_FID_MAIVoltageIn, 11, "MAIVoltageIn"},
    {LUM_FID_AOVoltageOut, 16, "AOVoltageOut"},  {LUM_FID_CounterReset, 35, "CounterReset"},
    {LUM_FID_FAIIntScanStart, 58, "FAIIntScanStart"}, {LUM_FID_FAITerminate, 65, "FAITerminate"},
    {LUM_FID_CheckEvent, 78, "CheckEvent"},      {LUM_FID_DeviceGetProperty, 109, "DeviceGetProperty"},
    {LUM_FID_FAIStop, 129, "FAITerminate"},      {LUM_FID_DioReadDIPorts, 134, "DioReadDIPorts"},
    {LUM_FID_AIVoltageIn2, 144, "AIVoltageIn"},  {LUM_FID_DeviceCalibrate, 146, "DeviceCalibrate"},
};

TEST(HostHeader, FunctionIdentifiersKeepTheirNumbersAndNames) {
  // Names need not be unique: 65 and 129 are both "FAITerminate", and 7 and 144 are both
  // "AIVoltageIn". A name therefore cannot be turned back into one identifier.
  for (const FidCase& c : kFids) {
    EXPECT_EQ(static_cast<unsigned>(c.fid), c.number) << c.name;
    // Has to stop the test, since EXPECT_STREQ would otherwise only compare a null pointer with
    // the name.
    ASSERT_NE(lum_fid_name(c.fid), nullptr) << c.number;
    EXPECT_STREQ(lum_fid_name(c.fid), c.name) << c.number;
  }
  EXPECT_LE(static_cast<unsigned>(LUM_FID_DeviceCalibrate), LUM_FID_MAX);
}

TEST(HostHeader, TypedOpenAndCloseReachTheBoard) {
  // The simulator's state is global, so the test clears it before configuring its own board and
  // again at the end.
  lumsim::reset();
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=taviro", nullptr));
  lum_entry_fn entry = lumtest::plugin("drv_taviro").entry;
  PTR_T handle = 0;
  ASSERT_EQ(lum_device_open(entry, "/dev/lumdaq0", &handle), ERR_NONE);
  EXPECT_NE(handle, 0u);
  FP32 volts = -100.0f;
  PT_AIVoltageIn read{0, 0, 0, &volts};
  // Opening the device may already have sent requests, so the read is judged by the increase from
  // here.
  const size_t before = lumsim::requests().size();
  EXPECT_EQ(lum_call(entry, LUM_FID_AIVoltageIn, handle, &read), ERR_NONE);
  EXPECT_GT(lumsim::requests().size(), before) << "the read reached the board";
  // Close takes the address of the handle, where the calls in between take its value.
  EXPECT_EQ(lum_device_close(entry, &handle), ERR_NONE);
  lumsim::reset();
}

}  // namespace

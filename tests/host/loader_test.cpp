// Loading plug-ins and probing nodes: what the host does before the first FID.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "lumhost.h"
#include "lumsim.h"

namespace {

TEST(PluginLoader, LoadsTheTaviroPluginAndFindsItsEntry) {
  // Starts empty, so a failed load prints either the loader's reason or nothing.
  char error[256] = "";
  lum_plugin* p = lum_plugin_load(LUM_PLUGIN_DIR, "drv_taviro", error, sizeof error);
  ASSERT_NE(p, nullptr) << error;
  EXPECT_NE(lum_plugin_entry(p), nullptr);
  EXPECT_NE(lum_plugin_symbol(p, "DLL_DeviceOpen"), nullptr);
  // Unknown FIDs answer 27 without touching the arguments.
  EXPECT_EQ(lum_plugin_entry(p)(147, 0, 0), ERR_FUNCTION_NOT_SUPPORTED);
  // The path is the directory, a slash, the plug-in name and the suffix .so, so callers pass the
  // bare name.
  EXPECT_EQ(std::string(lum_plugin_path(p)), std::string(LUM_PLUGIN_DIR) + "/drv_taviro.so");
  lum_plugin_unload(p);
}

// Each name is tried against the real plug-in directory, where drv_taviro does exist, so a refusal
// of its variants is due to the form of the name.
class RejectedPluginName : public ::testing::TestWithParam<const char*> {};

TEST_P(RejectedPluginName, IsNotLoadedAndSaysWhy) {
  char error[256] = "";
  EXPECT_EQ(lum_plugin_load(LUM_PLUGIN_DIR, GetParam(), error, sizeof error), nullptr);
  EXPECT_NE(error[0], '\0');
}

// Names that would leave the plug-in directory, and one that simply is not there.
INSTANTIATE_TEST_SUITE_P(Names, RejectedPluginName,
                         ::testing::Values("../plugins/drv_taviro", "/tmp/drv_taviro", "drv taviro", "",
                                           "drv_no_such_board"));

// The error buffer is null with size 0 as well, so the loader must refuse without writing a
// reason.
TEST(PluginLoader, NullNameIsRejected) { EXPECT_EQ(lum_plugin_load(LUM_PLUGIN_DIR, nullptr, nullptr, 0), nullptr); }

class Probe : public ::testing::Test {
 protected:
  // Boards, faults and descriptors of the simulator are shared by the whole process; clearing them
  // on both sides keeps one test's set-up out of the next.
  void SetUp() override { lumsim::reset(); }
  void TearDown() override { lumsim::reset(); }
};

TEST_F(Probe, ReadsTheIdentityAndLeavesNoDescriptorOpen) {
  std::string error;
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq2=taviro_hg,switch=3,irq=9", &error)) << error;
  lum_devinfo info{};
  ASSERT_EQ(lum_probe_device("/dev/lumdaq2", &info), 0);
  EXPECT_EQ(info.deviceID, BOARD_TAVIRO_HG);
  // The switch and irq values come from the configuration string, which shows that the answer
  // describes this node and is not a default.
  EXPECT_EQ(info.switchID, 3u);
  EXPECT_EQ(info.irq, 9u);
  EXPECT_EQ(lumsim::open_descriptors("/dev/lumdaq2"), 0);
}

TEST_F(Probe, MissingNodeGivesENOENT) {
  lum_devinfo info{};
  // Nothing is configured after the reset, so the open itself fails; the errno comes back negated.
  EXPECT_EQ(lum_probe_device("/dev/lumdaq9", &info), -ENOENT);
}

TEST_F(Probe, RefusedInformationRequestIsReportedAndTheNodeClosed) {
  std::string error;
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=taviro", &error)) << error;
  lumsim::Fault f;
  // The node opens normally and the information request is what fails. That is the path on which a
  // descriptor could be left open, hence the count at the end.
  f.code = LUM_IOC_DEVINFO;
  f.err = EIO;
  lumsim::inject(f);
  lum_devinfo info{};
  EXPECT_EQ(lum_probe_device("/dev/lumdaq0", &info), -EIO);
  EXPECT_EQ(lumsim::open_descriptors("/dev/lumdaq0"), 0);
}

}  // namespace

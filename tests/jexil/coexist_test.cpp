// drv_taviro and drv_jexil in one process, both loaded with RTLD_GLOBAL as a host may load them:
// each plug-in's entry and exported operations reach its own code and board configuration,
// not the same-named symbols of the other.
#include <string>

#include "jexil_model.h"
#include "lum_test.h"

namespace {

class TwoPlugins : public ::testing::Test {
 protected:
  // The nodes must be configured before they are opened, and the logs are cleared last so that the
  // register accesses and requests of the two opens don't enter the counts in the tests. A failed
  // assertion leaves the remaining steps undone.
  void SetUp() override {
    lumsim::reset();
    taviro = &lumtest::plugin("drv_taviro", true);
    jexil = &lumtest::plugin("drv_jexil", true);
    ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=taviro;/dev/lumdaq1=jexil", nullptr));
    ASSERT_EQ(taviro->entry(0, reinterpret_cast<PTR_T>(&th), reinterpret_cast<PTR_T>("/dev/lumdaq0")), 0);
    ASSERT_EQ(jexil->entry(0, reinterpret_cast<PTR_T>(&jh), reinterpret_cast<PTR_T>("/dev/lumdaq1")), 0);
    lumsim::use_virtual_clock(true);
    lumsim::clear_logs();
  }
  // SetUp can stop before either open, so a handle still 0 is skipped. FID 1 takes the address of
  // the handle, as FID 0 does.
  void TearDown() override {
    if (th) taviro->entry(1, reinterpret_cast<PTR_T>(&th), 0);
    if (jh) jexil->entry(1, reinterpret_cast<PTR_T>(&jh), 0);
    lumsim::reset();
  }
  // Uses EXPECT because the fatal ASSERT macros return without a value and can't be used in a
  // function that returns one. After a refused call the result is the initial 0, unless the driver
  // stored something.
  static INT32U get32(const lumtest::Plugin* p, PTR_T h, INT16U id) {
    INT32U v = 0, len = 4;
    PT_DeviceGetParam r{id, &len, &v};
    EXPECT_EQ(p->entry(109, h, reinterpret_cast<PTR_T>(&r)), 0);
    return v;
  }
  // Counts writes to offset 2, the register that receives a channel's range byte, on one node
  // only. One configured channel gives one write.
  static size_t range_writes(const std::string& node) {
    size_t n = 0;
    for (const auto& a : lumsim::reg_log(node))
      if (a.write && a.offset == 2) n++;
    return n;
  }

  const lumtest::Plugin* taviro = nullptr;
  const lumtest::Plugin* jexil = nullptr;
  PTR_T th = 0, jh = 0;
};

TEST_F(TwoPlugins, TheSameScaleCallScalesWithEachConverter) {
  // raw 0xF800, +-5 V: the 12-bit board masks it to 0x800 (0 V), the 16-bit board takes it whole
  float tv = -1.0f, jv = -1.0f;
  // Both records use offset 2048. The 12-bit board gets 0xF800 AND 0xFFF = 2048, and 2048 - 2048
  // gives 0 V. The 16-bit board keeps 63488, which gives 61440 * 5 / 63488, about 4.839 V.
  PT_AIScale t{0xF800, 5.0f, 0, 2048, &tv};
  PT_AIScale j{0xF800, 5.0f, 0, 2048, &jv};
  ASSERT_EQ(taviro->entry(6, th, reinterpret_cast<PTR_T>(&t)), 0);
  ASSERT_EQ(jexil->entry(6, jh, reinterpret_cast<PTR_T>(&j)), 0);
  EXPECT_FLOAT_EQ(tv, 0.0f);
  EXPECT_NEAR(jv, (63488.0 - 2048.0) * 5.0 / (65536.0 - 2048.0), 1e-6);

  // and through the exported symbols
  auto tscale = taviro->sym<INT32S (*)(PTR_T, PT_AIScale*)>("DLL_AIScale");
  auto jscale = jexil->sym<INT32S (*)(PTR_T, PT_AIScale*)>("DLL_AIScale");
  ASSERT_NE(tscale, nullptr);
  ASSERT_NE(jscale, nullptr);
  // Both libraries export the same name. Equal addresses would mean that one lookup had resolved
  // to the other library's function.
  EXPECT_NE(reinterpret_cast<void*>(tscale), reinterpret_cast<void*>(jscale));
  // Resetting both results keeps the values of the entry calls above from satisfying the checks
  // below.
  tv = jv = -1.0f;
  ASSERT_EQ(tscale(th, &t), 0);
  ASSERT_EQ(jscale(jh, &j), 0);
  EXPECT_FLOAT_EQ(tv, 0.0f);
  EXPECT_GT(jv, 4.8f);
}

TEST_F(TwoPlugins, EachAnswersWithItsOwnProperties) {
  EXPECT_EQ(get32(taviro, th, PROP_AI_FIFO_SIZE), 4096u);
  EXPECT_EQ(get32(jexil, jh, PROP_AI_FIFO_SIZE), 1024u);
  EXPECT_EQ(get32(taviro, th, PROP_MAX_AI_RATE), 1000000u);
  EXPECT_EQ(get32(jexil, jh, PROP_MAX_AI_RATE), 100000u);
  // the size query of the one, the refusal of the other
  INT32U len = 0;
  PT_DeviceGetParam q{PROP_PACER_RATE, &len, nullptr};
  EXPECT_EQ(taviro->entry(109, th, reinterpret_cast<PTR_T>(&q)), 0);
  EXPECT_EQ(len, 4u);
  len = 0;
  EXPECT_EQ(jexil->entry(109, jh, reinterpret_cast<PTR_T>(&q)), ERR_NULL_POINTER);
}

TEST_F(TwoPlugins, EachConfigActsOnItsOwnBoardOnly) {
  auto tconfig = taviro->sym<INT32S (*)(PTR_T, PT_AIConfig*)>("DLL_AIConfig");
  auto jconfig = jexil->sym<INT32S (*)(PTR_T, PT_AIConfig*)>("DLL_AIConfig");
  ASSERT_NE(tconfig, nullptr);
  ASSERT_NE(jconfig, nullptr);
  PT_AIConfig cfg{3, 16};
  ASSERT_EQ(jconfig(jh, &cfg), 0);
  EXPECT_EQ(range_writes("/dev/lumdaq1"), 1u);
  EXPECT_EQ(range_writes("/dev/lumdaq0"), 0u);
  // The cast yields null if the node is backed by another board model, and the assertion then
  // stops the test before the pointer is used.
  auto* jb = dynamic_cast<lumsim::JexilModel*>(lumsim::board("/dev/lumdaq1"));
  ASSERT_NE(jb, nullptr);
  EXPECT_EQ(jb->range_byte(3), 0x10);

  // each plug-in knows only its own device types
  EXPECT_EQ(jconfig(th, &cfg), ERR_BOARD_NOT_SUPPORTED);
  EXPECT_EQ(tconfig(jh, &cfg), ERR_BOARD_NOT_SUPPORTED);
  ASSERT_EQ(tconfig(th, &cfg), 0);
  EXPECT_EQ(range_writes("/dev/lumdaq0"), 1u);
  // The totals are still one per board, so the two crossed calls above were refused before any
  // range write.
  EXPECT_EQ(range_writes("/dev/lumdaq1"), 1u);
}

TEST_F(TwoPlugins, EachAcquisitionStartFollowsItsBoard) {
  // Static storage outlives the test body. The started acquisition holds this buffer until the
  // stop at the end, and an assertion that fails in between would leave the function early.
  static INT16U buf[1024];
  PT_FAIIntStart r{};
  // One record at 150000 separates the two drivers. drv_jexil takes it although its
  // PROP_MAX_AI_RATE is 100000, and drv_taviro refuses it although it reports 1000000, so the
  // property is not the limit that the start applies.
  r.SampleRate = 150000;
  r.buffer = buf;
  r.count = 1024;
  r.IntrCount = 1;
  EXPECT_EQ(taviro->entry(57, th, reinterpret_cast<PTR_T>(&r)), ERR_INVALID_SAMPLE_RATE);
  ASSERT_EQ(jexil->entry(57, jh, reinterpret_cast<PTR_T>(&r)), 0);
  EXPECT_EQ(lumsim::requests(LUM_IOC_INT_BUSY).size(), 1u);  // asked by drv_taviro only
  auto starts = lumsim::requests(LUM_IOC_INT_START);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].path, "/dev/lumdaq1");
  // Half of the 1024 that drv_jexil reports as its FIFO size. The 4096 of drv_taviro would give
  // 2048 here.
  EXPECT_EQ(starts[0].as<lum_int_user>().half_fifo_size, 512);
  EXPECT_EQ(jexil->entry(129, jh, 0), 0);
}

}  // namespace

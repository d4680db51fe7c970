// Thermocouple readings through DLL_TCMuxRead on the simulated module: every type end to end,
// the checks made before any request, burn-out, and the cold-junction words from the kernel.
#include <cmath>

#include "ostrav_fixture.h"

namespace ostravtest {
namespace {

using Thermo = OstravTest;
using lumsim::Thermocouple;

TEST_F(Thermo, EveryTypeReadsItsTemperatureWithTheTerminalsAtTwentyFiveDegrees) {
  const struct {
    INT16U type;
    double celsius;
  } cases[] = {{0, 300}, {1, 500}, {2, 1000}, {3, 100}, {4, 1000}, {5, 1000}, {6, 500}, {1, -100}, {0, 25}};
  for (const auto& c : cases) {
    fw().set_thermocouple(2, static_cast<Thermocouple>(c.type), c.celsius);
    FP32 t = 0;
    ASSERT_EQ(temp(2, c.type, 0, &t), 0) << "type " << c.type;
    EXPECT_NEAR(t, c.celsius, 0.2) << "type " << c.type;
  }
  FP32 k = 0;
  fw().set_thermocouple(2, Thermocouple::K, 100.0);
  ASSERT_EQ(temp(2, 1, 3, &k), 0);
  EXPECT_NEAR(k, 373.15, 0.2);
  ASSERT_EQ(temp(2, 1, 1, &k), 0);
  EXPECT_NEAR(k, 212.0, 0.4);
  EXPECT_EQ(fw().input_gain(2), 0x22);
  expect_lock_free();
}

TEST_F(Thermo, BadTypesAndInputsAreRefusedBeforeAnyRequest) {
  FP32 t = 7.0f;
  EXPECT_EQ(temp(0, 7, 0, &t), ERR_INVALID_PARAM);    // type N has no range
  EXPECT_EQ(temp(0, 256, 0, &t), ERR_INVALID_PARAM);  // not the cold-junction range
  EXPECT_EQ(temp(8, 1, 0, &t), ERR_INVALID_CHANNEL);
  EXPECT_EQ(temp(0, 1, 0, nullptr), ERR_NULL_POINTER);
  EXPECT_EQ(t, 7.0f);
  EXPECT_TRUE(lumsim::requests().empty());
  EXPECT_EQ(config(0, 0x12), ERR_INVALID_GAIN);  // no mark was left behind
}

TEST_F(Thermo, BurnOutSettingsOnAnOpenThermocouple) {
  fw().set_thermocouple(1, Thermocouple::K, 200.0);
  const struct {
    INT32U setting;
    bool open;
    INT32S rc;
    float temp;  // NAN: the reading itself; 7: left as it was; INFINITY: beyond the type's span (1372 C)
  } cases[] = {
      {0, true, 0, NAN},         {1, true, ERR_BURN_OUT, 888888.0f}, {2, true, ERR_BURN_OUT, -888888.0f},
      {3, true, ERR_BURN_OUT, INFINITY}, {5, true, ERR_BURN_OUT, 7.0f}, {1, false, 0, 200.0f},
  };
  for (const auto& c : cases) {
    INT32U settings[8] = {};
    settings[1] = c.setting;
    ASSERT_EQ(set_prop(PROP_BURNOUT_DETECT, settings, sizeof settings), 0);
    fw().set_open(1, c.open);
    fw().clear_transfers();
    FP32 t = 7.0f;
    EXPECT_EQ(temp(1, 1, 0, &t), c.rc) << "setting " << c.setting;
    if (std::isinf(c.temp)) {
      EXPECT_GT(t, 1372.0f) << "the upper range limit read as the input";
    } else if (!std::isnan(c.temp)) {
      EXPECT_NEAR(t, c.temp, 1.0f) << "setting " << c.setting;
    }
    EXPECT_EQ(fw().transfers(2, 64).size(), c.setting ? 1u : 0u) << "setting " << c.setting;
    EXPECT_EQ(config(1, 0x12), ERR_INVALID_GAIN) << "the mark is cleared on every way out";
  }
  fw().set_open(1, false);
  expect_lock_free();
}

TEST_F(Thermo, ColdJunctionWordsFromTheKernel) {
  fw().set_thermocouple(0, Thermocouple::J, 25.0);
  fw().set_cjc_empty_queries(3);  // the kernel has no samples yet: asked again
  FP32 t = 0;
  ASSERT_EQ(temp(0, 0, 0, &t), 0);
  EXPECT_NEAR(t, 25.0, 0.2);
  size_t queries = 0;
  for (const auto& r : lumsim::requests()) queries += r.code == LUM_IOC_GET_PARAM;
  EXPECT_EQ(queries, 4u);

  fw().set_sensor_bias(1.5);  // the sensor reads 1.5 degrees too much ...
  fw().set_thermocouple(0, Thermocouple::K, 400.0);
  ASSERT_EQ(temp(0, 1, 0, &t), 0);
  EXPECT_NEAR(t, 400.0 + 1.5 * 1.04, 0.3);  // ... which the reading shows (K is about linear here)
  fw().set_stored_correction(37683);  // ... until the module holds the +1.5 degree correction
  ASSERT_EQ(temp(0, 1, 0, &t), 0);
  EXPECT_NEAR(t, 400.0, 0.2);

  fw().set_cjc_count(2);
  ASSERT_EQ(temp(0, 1, 0, &t), 0);  // fewer valid codes are averaged
  fw().set_cjc_count(7);            // more than the record holds: five are averaged
  ASSERT_EQ(temp(0, 1, 0, &t), 0);
  EXPECT_NEAR(t, 400.0, 0.2);
  fw().set_cjc_fail(EIO);
  EXPECT_EQ(temp(0, 1, 0, &t), ERR_USB_TRANSFER);
}

TEST_F(Thermo, AKernelThatNeverReportsASampleEndsTheReading) {
  lumsim::use_virtual_clock(true);  // the pauses between queries take no time
  fw().set_cjc_count(0);
  FP32 t = 0;
  EXPECT_EQ(temp(0, 1, 0, &t), ERR_USB_TRANSFER);
  EXPECT_TRUE(fw().transfers().empty());
}

}  // namespace
}  // namespace ostravtest

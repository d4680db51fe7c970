// lumdaq on the simulated Ostrav module, as the README shows it (a subprocess in this test's
// private IPC namespace, so the module's lock stays here).
#include <gtest/gtest.h>

#include <cstdio>

#include "run_program.h"

namespace {

TEST(LumdaqOstrav, ReadsTheDemoThermocouples) {
  const struct {
    const char* chan;
    const char* type;
    const char* scale;
    double want;
    const char* unit;
  } cases[] = {{"0", "K", "C", 100.0, "C"}, {"1", "J", "K", 573.15, "K"}, {"0", "k", "F", 212.0, "F"}};
  for (const auto& c : cases) {
    hosttest::ProgramResult r =
        hosttest::run_lumdaq({"--sim", "ostrav", "temp", "0", "--chan", c.chan, "--type", c.type, "--scale", c.scale});
    ASSERT_EQ(r.status, 0) << r.err;
    unsigned ch = 99;
    double t = 0;
    char unit[4] = {};
    ASSERT_EQ(std::sscanf(r.out.c_str(), "ch%u: %lf %3s", &ch, &t, unit), 3) << r.out;
    EXPECT_NEAR(t, c.want, 0.4) << r.out;
    EXPECT_STREQ(unit, c.unit);
  }
  hosttest::ProgramResult bad = hosttest::run_lumdaq({"--sim", "ostrav", "temp", "0", "--chan", "0", "--type", "X"});
  EXPECT_NE(bad.status, 0);
  hosttest::ProgramResult n = hosttest::run_lumdaq({"--sim", "ostrav", "temp", "0", "--chan", "0", "--type", "N"});
  EXPECT_NE(n.status, 0) << "type N has no input range";
}

}  // namespace

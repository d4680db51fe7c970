// lumdaq's counter command on a board whose plug-in exports the counter operations by name
// instead of routing them through its entry.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

namespace {

using hosttest::ProgramResult;
using hosttest::run_lumdaq;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(LumdaqQuorvel, MeasuresTheSimulatedInputFrequency) {
  ProgramResult r = run_lumdaq({"--sim", "quorvel", "counter", "0", "--counter", "0", "freq"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1000.0000 Hz\n");
  // an odd counter is not the first of a pair: the plug-in's code
  ProgramResult odd = run_lumdaq({"--sim", "quorvel", "counter", "0", "--counter", "1", "freq"});
  EXPECT_EQ(odd.status, 1);
  EXPECT_TRUE(has(odd.err, "(code 7)")) << odd.err;
}

TEST(LumdaqQuorvel, PwmOutputInputAndReset) {
  ProgramResult pwm = run_lumdaq({"--sim", "quorvel", "counter", "0", "--counter", "1", "pwm", "--period", "0.01",
                                  "--high", "0.0025", "--pulses", "0"});
  ASSERT_EQ(pwm.status, 0) << pwm.err;
  EXPECT_TRUE(has(pwm.out, "PWM, period 0.010000 s, high 0.002500 s")) << pwm.out;
  ProgramResult in = run_lumdaq({"--sim", "quorvel", "counter", "0", "--counter", "0", "pwm-in"});
  ASSERT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.out, "high 500.000 us, low 500.000 us\n");
  ProgramResult reset = run_lumdaq({"--sim", "quorvel", "counter", "0", "--counter", "3", "reset"});
  EXPECT_EQ(reset.status, 0) << reset.err;
  ProgramResult bad = run_lumdaq({"--sim", "quorvel", "counter", "0", "pwm"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(has(bad.err, "--period")) << bad.err;
}

}  // namespace

// Frequency measurement through DLL_CounterFreqStart/Read on the simulated block: every method
// against an input frequency set on the model, the classification of the coarse count, the gate
// table, the pulse-width validity rule and the manual gate.
#include <gtest/gtest.h>

#include <algorithm>

#include "quorvel_fixture.h"

namespace {

using quorveltest::ops;
using quorveltest::Quorvel;
using quorveltest::thread_count;
using quorveltest::wait_for;

class QuorvelFreq : public Quorvel {
 protected:
  void SetUp() override {
    Quorvel::SetUp();
    base_threads = thread_count();
  }
  // the value a read returns
  FP32 read(INT16U c = 0) {
    FP32 f = -1;
    EXPECT_EQ(freq_read(c, &f), 0);
    return f;
  }
  // a read that starts a background measurement returns the last value; once the thread has
  // ended, the next read returns what it published
  FP32 read_after_thread(INT16U c = 0) {
    read(c);
    EXPECT_TRUE(wait_for([&] { return thread_count() == base_threads; }));
    return read(c);
  }
  int base_threads = 0;
};

TEST_F(QuorvelFreq, EachMethodMeasuresTheInput) {
  struct Case {
    double hz;
    double tolerance;  // one count of the method's gate or clock
    bool threaded;
  };
  const Case cases[] = {
      {1000.0, 0.01, false},      // fast pulse width: 20 MHz clock
      {3000.0, 1.0, false},       // fast pulse width
      {100000.0, 500.0, false},   // coarse estimate published by the gate table (200 ms row)
      {700000.0, 500.0, false},   // 20 ms row
      {3000000.0, 500.0, false},  // 10 ms row
      {10000000.0, 500.0, false}, // coarse gate, published directly
      {20.0, 0.01, true},         // slow pulse width on 100 kHz in the low thread
      {1.5, 0.001, true},         // slow pulse width: not rounded to whole hertz
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    ASSERT_EQ(reset(0), 0);
    model().set_input(0, c.hz);
    const FP32 f = c.threaded ? read_after_thread() : read();
    EXPECT_NEAR(f, c.hz, c.tolerance);
  }
}

TEST_F(QuorvelFreq, AboveTwentyMegahertzIsRefused) {
  model().set_input(0, 25e6);
  FP32 f = -1;
  EXPECT_EQ(freq_read(0, &f), 32);
  EXPECT_EQ(f, -1.0f);
  EXPECT_EQ(freq_read(1, &f), 7);
  EXPECT_EQ(freq_read(8, &f), 7);
  PT_CounterFreqRead no_result{0, nullptr};
  EXPECT_EQ(ops().freq_read(handle, &no_result), 59);
  EXPECT_EQ(ops().freq_read(handle, nullptr), 10);
}

TEST_F(QuorvelFreq, CoarseCountClassification) {
  // the coarse count n of counter 1 over the 2 ms gate, forced; what follows from it
  struct Case {
    uint16_t n;
    INT32S rc;
    FP32 published;      // value read (the previous one when nothing is published)
    uint16_t gate_reg;   // frequency output 4 afterwards (0: untouched)
    bool pulse_width;    // switched to the pulse-width method
  };
  const Case cases[] = {
      {9, 0, 0.0f, 0x1500, true},  // on to the slow method: 100 kHz on output 4
      {100, 0, 50000.0f, 0x1500, false},
      {9999, 0, 4999500.0f, 0x1400, false},
      {10000, 0, 5000000.0f, 0, false},
      {40000, 0, 20000000.0f, 0, false},
      {40001, 32, 0, 0, false},
      {60001, 32, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    ASSERT_EQ(reset(0), 0);
    lumsim::clear_logs();
    model().force_hold(1, c.n);
    FP32 f = -1;
    EXPECT_EQ(freq_read(0, &f), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(f, c.published);
    }
    EXPECT_EQ(model().freq_output_reg(4), c.gate_reg);
    const auto modes = writes(0);
    EXPECT_EQ(std::find(modes.begin(), modes.end(), 0xA040u) != modes.end(), c.pulse_width);
  }
}

TEST_F(QuorvelFreq, GateTableRowsFromTheCoarseCount) {
  // f = n * 500; rows 1-4 publish the estimate, rows 5 and 6 hand over to the high and mid threads
  // (which wait for the clock here, so that they do not end and stop their gate clock at once)
  lumsim::use_stepped_sleeps(true);
  struct Case {
    uint16_t n;
    uint16_t gate_reg;
    bool publishes;
  };
  const Case cases[] = {{10, 0x1601, false}, {19, 0x1601, false}, {20, 0x1600, false}, {99, 0x1600, false},
                        {100, 0x1500, true},  {239, 0x1500, true},  {240, 0x1500, true},  {1199, 0x1500, true},
                        {1200, 0x1400, true}, {3999, 0x1400, true}, {4000, 0x1400, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    ASSERT_EQ(reset(0), 0);
    model().force_hold(1, c.n);
    const FP32 f = read();
    EXPECT_EQ(model().freq_output_reg(4), c.gate_reg);
    // the gate generator counts output 4
    EXPECT_EQ(model().counter(0).mode, 0x0816);
    if (c.publishes) {
      EXPECT_EQ(f, c.n * 500.0f);
    }
  }
  ASSERT_EQ(reset(0), 0);
  EXPECT_TRUE(wait_for([&] { return thread_count() == base_threads; }));
}

TEST_F(QuorvelFreq, PulseWidthValidity) {
  // a hold of 0 (overflow) or 0xFFFF (no edge) in the fast method sends it to the slow one
  for (uint16_t bad : {uint16_t(0), uint16_t(0xFFFF)}) {
    SCOPED_TRACE(bad);
    ASSERT_EQ(reset(0), 0);
    model().set_input(0, 1000.0);
    lumsim::clear_logs();
    model().force_hold(0, bad);
    read();
    ASSERT_TRUE(wait_for([&] { return thread_count() == base_threads; }));
    // slow method: both counters count output 4 at 100 kHz
    const auto modes = writes(0);
    EXPECT_NE(std::find(modes.begin(), modes.end(), 0xA840u), modes.end());
    EXPECT_EQ(writes(0x58).back(), 0x1500u);
    EXPECT_NEAR(read(), 1000.0f, 0.01f);
  }
}

TEST_F(QuorvelFreq, NoInputPublishesZero) {
  model().set_input(0, 1000.0);
  EXPECT_NEAR(read(), 1000.0f, 0.01f);
  model().set_input(0, 0.0);
  EXPECT_EQ(read_after_thread(), 0.0f);
}

TEST_F(QuorvelFreq, ManualGate) {
  model().set_input(2, 1000.0);
  ASSERT_EQ(freq_start(2, 100), 0);
  // 100 ms: 200 kHz on output 5, gate load 20000
  EXPECT_EQ(model().freq_output_reg(5), 0x1404);
  EXPECT_EQ(model().counter(2).load, 20000);
  EXPECT_EQ(model().counter(2).mode, 0x0916);
  EXPECT_EQ(model().counter(3).mode, 0x9C48);
  ASSERT_TRUE(wait_for([&] { return thread_count() == base_threads; }));
  EXPECT_NEAR(read(2), 1000.0f, 10.0f);  // one count of a 100 ms gate
  ASSERT_TRUE(wait_for([&] { return thread_count() == base_threads; }));
  // no edge in the gate: 0 Hz
  model().set_input(2, 0.0);
  EXPECT_EQ(read_after_thread(2), 0.0f);
  ASSERT_EQ(reset(2), 0);
  EXPECT_EQ(freq_start(4, 2001), 32);
  // 3 ms stays on the master clock, no output
  ASSERT_EQ(freq_start(6, 3), 0);
  EXPECT_EQ(model().freq_output_reg(7), 0);
  EXPECT_EQ(model().counter(6).load, 60000);
}

}  // namespace

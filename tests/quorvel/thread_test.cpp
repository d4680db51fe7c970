// The measurement threads on the stepped virtual clock: a thread moves only as far as the test
// advances the clock, so each hand-over (created, publishing, ended and reaped, cancelled and
// joined) is checked at a known point. Also many start/read/reset/close cycles from several
// host threads, each on its own board.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "quorvel_fixture.h"

namespace {

using quorveltest::ops;
using quorveltest::Quorvel;
using quorveltest::thread_count;
using quorveltest::wait_for;

constexpr uint64_t kSecond = 1000000;
uint32_t cmd_reg(unsigned c) { return 8 * c + 6; }
uint32_t load_reg(unsigned c) { return 8 * c + 2; }

class QuorvelThreads : public Quorvel {
 protected:
  void SetUp() override {
    Quorvel::SetUp();
    base = thread_count();
    lumsim::use_stepped_sleeps(true);
  }
  FP32 read(INT16U c) {
    FP32 f = -1;
    EXPECT_EQ(freq_read(c, &f), 0);
    return f;
  }
  // every background thread asleep, waiting for the clock
  bool asleep(int n) {
    return wait_for([&] { return lumsim::stepped_sleepers() == n && thread_count() == base + n; });
  }
  // advances the clock and waits until the threads that woke are asleep again (`n` of them)
  bool step(uint64_t usec, int n) {
    const uint64_t woke = lumsim::stepped_wakeups();
    lumsim::advance_clock(usec);
    return wait_for([&] { return lumsim::stepped_wakeups() > woke && lumsim::stepped_sleepers() == n; });
  }
  int base = 0;
};

TEST_F(QuorvelThreads, MidThreadPublishesAndIsReapedWhenItEnds) {
  model().set_input(0, 7000.0);
  EXPECT_EQ(read(0), 0.0f);  // the mid thread was created; nothing published yet
  ASSERT_TRUE(asleep(1));
  EXPECT_EQ(model().freq_output_reg(4), 0x1601);  // 5 kHz gate clock, 2 s gate
  EXPECT_EQ(read(0), 0.0f);  // still running: no new measurement
  lumsim::clear_logs();
  ASSERT_TRUE(step(4 * kSecond, 1));
  EXPECT_EQ(writes(cmd_reg(1), 1).front(), 6u);  // the thread latched counter 1
  EXPECT_NEAR(read(0), 7000.0f, 1.0f);
  // the input leaves the mid range: the thread publishes once more and ends by itself
  model().set_input(0, 20000.0);
  lumsim::advance_clock(4 * kSecond);
  ASSERT_TRUE(wait_for([&] { return thread_count() == base; }));
  EXPECT_EQ(model().freq_output_reg(4), 0);  // the ending thread stopped its gate clock
  lumsim::clear_logs();
  // the next read reaps it, returns its value and restarts from the coarse 2 ms gate
  EXPECT_NEAR(read(0), 20000.0f, 1.0f);
  const auto loads = writes(load_reg(0));
  ASSERT_FALSE(loads.empty());
  EXPECT_EQ(loads.front(), 40000u);
  // 20 kHz: the high thread takes over (10 kHz gate clock)
  ASSERT_TRUE(asleep(1));
  EXPECT_EQ(model().freq_output_reg(4), 0x1600);
  ASSERT_TRUE(step(2 * kSecond, 1));
  EXPECT_NEAR(read(0), 20000.0f, 1.0f);
}

TEST_F(QuorvelThreads, ResetCancelsAndJoins) {
  model().set_input(0, 7000.0);
  read(0);
  ASSERT_TRUE(asleep(1));
  ASSERT_EQ(reset(0), 0);
  EXPECT_EQ(thread_count(), base);
  EXPECT_EQ(lumsim::stepped_sleepers(), 0);
  // nothing writes the pair after the reset returned, however far time moves
  lumsim::clear_logs();
  lumsim::advance_clock(20 * kSecond);
  struct timespec ts {0, 20000000};
  clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
  EXPECT_EQ(accesses(), 0u);
  EXPECT_EQ(model().freq_output_reg(4), 0);
  // and the pair measures again
  model().set_input(0, 1000.0);
  EXPECT_NEAR(read(0), 1000.0f, 0.01f);
}

TEST_F(QuorvelThreads, ResetAfterTheThreadEndedByItself) {
  model().set_input(0, 7000.0);
  read(0);
  ASSERT_TRUE(asleep(1));
  model().set_input(0, 20000.0);
  lumsim::advance_clock(4 * kSecond);
  ASSERT_TRUE(wait_for([&] { return thread_count() == base; }));
  // the ended thread is joined, not cancelled: the reset succeeds and the counters are free
  ASSERT_EQ(reset(0), 0);
  EXPECT_EQ(event_start(0), 0);
}

TEST_F(QuorvelThreads, TwoPairsEachOnItsOwnCounter) {
  model().set_input(0, 7000.0);
  model().set_input(2, 20000.0);
  read(0);
  read(2);
  ASSERT_TRUE(asleep(2));
  lumsim::clear_logs();
  // 4 s: the mid thread of pair 0 latches once, the high thread of pair 2 twice
  lumsim::advance_clock(4 * kSecond);
  ASSERT_TRUE(wait_for([&] { return lumsim::stepped_sleepers() == 2 && writes(cmd_reg(3), 1).size() >= 2; }));
  ASSERT_TRUE(wait_for([&] { return writes(cmd_reg(1), 1).size() >= 1; }));
  EXPECT_NEAR(read(0), 7000.0f, 1.0f);
  EXPECT_NEAR(read(2), 20000.0f, 1.0f);
  // neither thread touched the other pair's gate clock
  EXPECT_EQ(model().freq_output_reg(4), 0x1601);
  EXPECT_EQ(model().freq_output_reg(5), 0x1600);
  ASSERT_EQ(reset(2), 0);
  EXPECT_EQ(thread_count(), base + 1);
  EXPECT_EQ(model().freq_output_reg(4), 0x1601);
}

TEST_F(QuorvelThreads, ManualThreadIsNotStartedTwice) {
  model().set_input(0, 1000.0);
  ASSERT_EQ(freq_start(0, 100), 0);
  ASSERT_TRUE(asleep(1));
  ASSERT_EQ(freq_start(0, 100), 0);  // still measuring: no second thread on the pair
  EXPECT_EQ(thread_count(), base + 1);
  EXPECT_EQ(read(0), 0.0f);
  lumsim::advance_clock(201000);
  ASSERT_TRUE(wait_for([&] { return thread_count() == base; }));
  EXPECT_NEAR(read(0), 1000.0f, 10.0f);
}

TEST_F(QuorvelThreads, CloseEndsEveryThread) {
  const double inputs[] = {7000.0, 20000.0, 20.0, 0.0};
  for (unsigned p = 0; p < 4; ++p) {
    model().set_input(2 * p, inputs[p]);
    if (p == 3) {
      ASSERT_EQ(freq_start(6, 500), 0);
    } else {
      read(static_cast<INT16U>(2 * p));
    }
  }
  ASSERT_TRUE(asleep(4));
  close_board();
  EXPECT_EQ(thread_count(), base);
  EXPECT_EQ(lumsim::stepped_sleepers(), 0);
  lumsim::clear_logs();
  lumsim::advance_clock(10 * kSecond);
  EXPECT_EQ(accesses(), 0u);
}

// Several host threads, each with its own board, run measurement cycles with every kind of
// thread and close with threads alive. Nothing may leak, hang or touch freed memory.
TEST_F(Quorvel, ManyCyclesFromSeveralHostThreads) {
  const int base = thread_count();
  constexpr int kHosts = 4, kCycles = 12;
  for (int h = 1; h <= kHosts; ++h) {
    std::string error;
    const std::string path = "/dev/lumdaq" + std::to_string(h);
    ASSERT_TRUE(lumsim::configure(path + "=quorvel", &error)) << error;
    auto* m = dynamic_cast<lumsim::QuorvelModel*>(lumsim::board(path));
    ASSERT_NE(m, nullptr);
    m->set_input(0, 7000.0);
    m->set_input(2, 20000.0);
    m->set_input(4, 20.0);
    m->set_input(6, 1000.0);
  }
  std::atomic<int> failures{0};
  auto host = [&](int h) {
    const std::string path = "/dev/lumdaq" + std::to_string(h);
    PTR_T dev = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      if (dev == 0 && plug->entry(0, reinterpret_cast<PTR_T>(&dev), reinterpret_cast<PTR_T>(path.c_str())) != 0) {
        ++failures;
        return;
      }
      for (INT16U c = 0; c < 8; c += 2) {
        FP32 f = 0;
        PT_CounterFreqStart start{c, static_cast<INT16U>(c == 6 ? 50 : 0), 0};
        PT_CounterFreqRead rd{c, &f};
        if (ops().freq_start(dev, &start) != 0 || ops().freq_read(dev, &rd) != 0) ++failures;
      }
      if (cycle % 3 == 2) {
        if (plug->entry(1, reinterpret_cast<PTR_T>(&dev), 0) != 0) ++failures;
        dev = 0;
      } else {
        for (INT32U c = 0; c < 8; ++c)
          if (ops().reset(dev, c) != 0) ++failures;
      }
    }
    if (dev != 0 && plug->entry(1, reinterpret_cast<PTR_T>(&dev), 0) != 0) ++failures;
  };
  std::vector<pthread_t> hosts(kHosts);
  struct Arg {
    decltype(host)* fn;
    int h;
  };
  std::vector<Arg> args;
  for (int h = 1; h <= kHosts; ++h) args.push_back({&host, h});
  for (int i = 0; i < kHosts; ++i)
    pthread_create(&hosts[i], nullptr, [](void* a) -> void* {
      auto* arg = static_cast<Arg*>(a);
      (*arg->fn)(arg->h);
      return nullptr;
    }, &args[i]);
  for (pthread_t& t : hosts) pthread_join(t, nullptr);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(thread_count(), base);
}

}  // namespace

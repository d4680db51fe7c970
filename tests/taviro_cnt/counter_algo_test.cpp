// The frame's counting algorithms (frame/counter.c) on their own: states a board can only reach
// after billions of pulses, start values the simulated timer never latches, and clocks that
// stand still, step back or run for hours between two readings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "counter.h"

using namespace lum;  // the frame's helpers, tested on their own

namespace {

// ------------------------------------------------------------------ event counting

struct EventRead {
  INT16U current;
  INT32U count;
  int overflow;  // -1: the caller's flag is left as it was
};

struct EventCase {
  const char* name;
  INT16U start;
  std::vector<EventRead> reads;
};

const EventCase kEvents[] = {
    // start value 0xFFFF: the first phase ends at the first reading
    {"ten_events", 0xFFFF, {{0xFFF5, 10, 0}, {0xFFF5, 10, 0}}},
    {"no_events_then_one", 0xFFFF, {{0xFFFF, 0, -1}, {0xFFFF, 0, -1}, {0xFFFE, 1, 0}}},
    {"wraps_counted", 0xFFFF, {{0x8000, 0x7FFF, 0}, {0x0001, 0xFFFE, 0}, {0xF000, 0x1'0FFF, 0}, {0x1000, 0x1'EFFF, 0}}},
    // a start value below 0xFFFF: events are counted from it until the counter wraps
    {"first_phase", 0xFFF0, {{0xFFE0, 16, -1}, {0xFFE0, 16, -1}, {0x0010, 0xFFE0, -1}}},
    // the wrap that ends the first phase keeps the events before it: 60000 then 70000 events
    {"first_phase_wrap", 0xFFFE, {{0xFFFE - 60000, 60000, -1}, {0xFFFF - (70000 - 0xFFFF), 70000, 0}}},
};

class EventCounting : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventCounting, CountsThroughReadings) {
  const EventCase& c = GetParam();
  LumEventState s;
  lum_event_start(&s, c.start);
  for (size_t i = 0; i < c.reads.size(); i++) {
    INT32U count = 0xDEADBEEF;
    INT16U overflow = 0x5A5A;
    lum_event_update(&s, c.reads[i].current, &count, &overflow);
    EXPECT_EQ(count, c.reads[i].count) << "reading " << i;
    EXPECT_EQ(overflow, c.reads[i].overflow < 0 ? 0x5A5A : c.reads[i].overflow) << "reading " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Counter, EventCounting, ::testing::ValuesIn(kEvents),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EventCountingState, OverflowFlagOnceTheWrapsExceed16Bits) {
  LumEventState s = {0, 0x1000, 0, 0xFFFF};
  INT32U count = 0;
  INT16U overflow = 9;
  lum_event_update(&s, 0x0800, &count, &overflow);  // no wrap
  EXPECT_EQ(overflow, 0);
  lum_event_update(&s, 0x9000, &count, &overflow);  // one more wrap
  EXPECT_EQ(s.overflow, 0x10000u);
  EXPECT_EQ(overflow, 1);
  // 32-bit arithmetic: the count wraps with the host's 32-bit value
  EXPECT_EQ(count, 0x10000u * 65536u + 0xFFFFu - 0x9000u);
}

TEST(EventCountingState, FrozenCounterReportsTheLastCount) {
  LumEventState s;
  lum_event_start(&s, 0xFFFF);
  INT32U count = 0, frozen = 1;
  INT16U overflow = 0, frozen_overflow = 1;
  lum_event_update(&s, 0xFFF5, &count, &overflow);
  lum_event_update(&s, 0x0005, &count, &overflow);
  lum_event_update(&s, 0xFFF0, &count, &overflow);
  const LumEventState before = s;
  lum_event_frozen(&s, &frozen, &frozen_overflow);
  EXPECT_EQ(frozen, count);
  EXPECT_EQ(frozen_overflow, 0);
  EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);

  // still in the first phase
  lum_event_start(&s, 0xFFF0);
  lum_event_update(&s, 0xFFE0, &count, &overflow);
  lum_event_frozen(&s, &frozen, &frozen_overflow);
  EXPECT_EQ(frozen, 16u);
}

// ------------------------------------------------------------------ frequency

timeval at(int64_t usec) {
  timeval t{};
  t.tv_sec = static_cast<time_t>(usec / 1000000);
  t.tv_usec = static_cast<suseconds_t>(usec % 1000000);
  return t;
}

struct FreqCase {
  const char* name;
  INT16U pre;
  INT16U current;
  int64_t elapsed_us;
  bool reading;
  float hz;
};

const FreqCase kFreqs[] = {
    {"plain", 1000, 900, 1000000, true, 100.0f},
    {"half_second", 1000, 900, 500000, true, 200.0f},
    // a counter loaded with 0 runs modulo 65536: 10 down to 0, then 65535 down to 65530
    {"wrap", 10, 65530, 1000000, true, 16.0f},
    {"first_reading_after_load", 0, 65536 - 250, 1000000, true, 250.0f},
    {"no_pulse", 1000, 1000, 1000000, false, 0.0f},
    {"clock_stood_still", 1000, 900, 0, false, 0.0f},
    {"clock_stepped_back", 1000, 900, -1000000, false, 0.0f},
    // more than 2^32 microseconds between two readings
    {"hours_apart", 1000, 0, 5000LL * 1000000, true, 0.2f},
};

class Frequency : public ::testing::TestWithParam<FreqCase> {};

TEST_P(Frequency, PulsesOverElapsedTime) {
  const FreqCase& c = GetParam();
  LumFreqState s;
  const timeval t0 = at(10LL * 24 * 3600 * 1000000);  // ten days after the epoch
  lum_freq_start(&s, c.pre, &t0);
  const timeval t1 = at(10LL * 24 * 3600 * 1000000 + c.elapsed_us);
  float hz = -1.0f;
  EXPECT_EQ(lum_freq_update(&s, c.current, &t1, &hz), c.reading ? 1 : 0);
  if (c.reading) {
    EXPECT_FLOAT_EQ(hz, c.hz);
    EXPECT_EQ(s.precount, c.current);
    EXPECT_EQ(s.pretick.tv_sec, t1.tv_sec);
    EXPECT_EQ(s.pretick.tv_usec, t1.tv_usec);
  } else {
    EXPECT_EQ(hz, -1.0f);  // not written
    EXPECT_EQ(s.precount, c.pre);
    EXPECT_EQ(s.pretick.tv_sec, t0.tv_sec);
    EXPECT_EQ(s.pretick.tv_usec, t0.tv_usec);
  }
}

INSTANTIATE_TEST_SUITE_P(Counter, Frequency, ::testing::ValuesIn(kFreqs),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ pulse divisors

struct DivisorCase {
  const char* name;
  float period;
  float clock;
  INT32U max;
  bool ok;
  INT32U divisor;
};

const float kInf = std::numeric_limits<float>::infinity();

const DivisorCase kDivisors[] = {
    {"one_ms_1mhz", 0.001f, 1e6f, 65536, true, 1000},
    {"one_us_1mhz", 0.000001f, 1e6f, 65536, false, 0},
    {"largest_1mhz", 0.065536f, 1e6f, 65536, true, 65536},
    {"too_long_1mhz", 0.07f, 1e6f, 65536, false, 0},
    {"ten_ms_100khz", 0.01f, 1e5f, 65536, true, 1000},
    {"too_long_100khz", 0.7f, 1e5f, 65536, false, 0},
    {"half_rounds_up", 2.5f, 1.0f, 65536, true, 3},
    {"lowest_product", 1.5f, 1.0f, 65536, true, 2},
    {"just_below_lowest", 1.4999f, 1.0f, 65536, false, 0},
    {"highest_product", 65536.49f, 1.0f, 65536, true, 65536},
    {"just_above_highest", 65536.5f, 1.0f, 65536, false, 0},
    {"sixteen_bit_limit", 65535.6f, 1.0f, 65535, false, 0},
    {"nan", std::numeric_limits<float>::quiet_NaN(), 1e6f, 65536, false, 0},
    {"infinite", kInf, 1e6f, 65536, false, 0},
    {"huge", 1e30f, 1e6f, 65536, false, 0},
    {"negative", -0.001f, 1e6f, 65536, false, 0},
};

class PulseDivisor : public ::testing::TestWithParam<DivisorCase> {};

TEST_P(PulseDivisor, RoundedHalfUpWithinLimits) {
  const DivisorCase& c = GetParam();
  INT32U divisor = 77;
  EXPECT_EQ(lum_pulse_divisor(c.period, c.clock, c.max, &divisor), c.ok ? 1 : 0);
  EXPECT_EQ(divisor, c.ok ? c.divisor : 77u);
}

INSTANTIATE_TEST_SUITE_P(Counter, PulseDivisor, ::testing::ValuesIn(kDivisors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

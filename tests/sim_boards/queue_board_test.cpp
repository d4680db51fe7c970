// The queue + FIFO converter as a part, and the Dravel board model built on it: scan order,
// FIFO timing, codes, the output latch and the acquisition hooks.
#include <gtest/gtest.h>

#include <climits>

#include "dravel_model.h"

namespace {

using lumsim::DravelModel;
using lumsim::QueueConverter;

const double kFs[32] = {5, 2.5, 1.25, 0.625, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        10, 5, 2.5, 1.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST(QueueConverter, ScanSkipsTheOddInputOfADifferentialEntryAndWraps) {
  QueueConverter q({16, 1024, 16, kFs});
  q.set_start(14);
  q.set_stop(14);
  q.write_range(0x20);  // 14/15 differential
  q.set_start(0);
  q.set_stop(0);
  q.write_range(0x10);
  q.set_start(14);
  q.set_stop(0);
  EXPECT_EQ(q.next_channel(14), 0u);  // 15 is the pair's second input
  EXPECT_EQ(q.next_channel(0), 14u);  // past the stop: back to the start
  q.set_voltage(14, 3.0);
  q.set_voltage(15, 1.0);
  q.set_voltage(0, 5.0);
  EXPECT_EQ(q.convert_next(), 32768 + 13107);  // 2 V on +-5 V
  EXPECT_EQ(q.convert_next(), 65535u / 2 + 1);  // 5 V on 0-10 V
}

TEST(QueueConverter, LatencyAndExternalPolls) {
  QueueConverter q({16, 4, 16, kFs});
  q.set_latency(2);
  q.software_trigger();
  EXPECT_TRUE(q.poll_empty());
  EXPECT_TRUE(q.poll_empty());
  EXPECT_FALSE(q.poll_empty());
  q.set_latency(0);
  for (int i = 0; i < 6; ++i) q.software_trigger();
  EXPECT_EQ(q.fifo_count(), 4u);  // the FIFO holds no more than its depth
  q.reset_scan();
  q.set_external_reads(UINT_MAX);
  q.arm_external(true);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(q.poll_empty());
  q.set_external_reads(1);
  q.arm_external(false);
  q.arm_external(true);
  EXPECT_TRUE(q.poll_empty());
  EXPECT_FALSE(q.poll_empty());
}

TEST(QueueConverter, TagModeShowsChannelAndIndex) {
  QueueConverter q({16, 1024, 16, kFs});
  q.set_start(3);
  q.set_stop(4);
  q.set_tag(true);
  EXPECT_EQ(q.convert_next(), 0x3000u);
  EXPECT_EQ(q.convert_next(), 0x4001u);
  EXPECT_EQ(q.convert_next(), 0x3002u);
}

TEST(DravelModel, SyncLatchAndStrobe) {
  DravelModel m(lumsim::dravel_variants()[0], 0xC306u);
  m.write(0x0E, 2, 0x0001);  // channel 0: 10 V bipolar, immediate
  m.write(0x0A, 2, 49152);
  EXPECT_NEAR(m.ao_volts(0), 5.0, 1e-9);
  m.write(0x0E, 2, 0x0809);  // synchronous
  m.write(0x0A, 2, 16384);
  m.write(0x0C, 2, 1);
  EXPECT_EQ(m.ao_code(0), 49152);
  (void)m.read(0x0A, 4);
  EXPECT_EQ(m.ao_code(0), 16384);
  EXPECT_EQ(m.ao_code(1), 1);
  EXPECT_NEAR(m.ao_volts(0), -5.0, 1e-9);
}

TEST(DravelModel, ControlStatusAndAcquisition) {
  DravelModel m(lumsim::dravel_variants()[0], 0xC306u);
  EXPECT_EQ(m.read(0x07, 1) & 1u, 1u);  // FIFO empty
  m.write(0x06, 2, 0x8041);
  m.write(0x00, 1, 1);
  EXPECT_EQ(m.read(0x06, 2) & 0x100u, 0u);  // a sample waits: bit 8 clear
  (void)m.read(0x00, 2);
  EXPECT_EQ(m.read(0x06, 2), 0x8141u);
  lumsim::AcqStart a;
  a.divisor1 = 10;
  a.divisor2 = 10;
  m.acquisition_started(a);
  EXPECT_EQ(m.control() & 7u, 2u);
  EXPECT_EQ(m.control() & 0x8040u, 0x8040u);  // the other bits stay
  EXPECT_DOUBLE_EQ(m.pacer_rate_hz(), 100000.0);
  m.acquisition_stopped(false);
  EXPECT_EQ(m.control() & 7u, 0u);
  m.write(0x00, 1, 1);  // not in software mode: no conversion
  EXPECT_EQ(m.adc().fifo_count(), 0u);
}

}  // namespace

namespace {
// one software conversion of the model's programmed entry
unsigned Convert(DravelModel& m) {
  m.write(0x00, 2, 0);
  (void)m.read(0x06, 2);
  return m.read(0x00, 2);
}
double Average(DravelModel& m, unsigned n) {
  double sum = 0;
  for (unsigned i = 0; i < n; ++i) sum += Convert(m);
  return sum / n;
}
}  // namespace

TEST(DravelModel, CalibrationSourcesAndTrimsMoveTheReadings) {
  DravelModel m(lumsim::dravel_variants()[0], 0xC306u);
  m.write(0x06, 2, 0x8001);  // calibration sources, software trigger
  m.write(0x04, 2, 0x0000);  // channel 0: 0 V
  m.write(0x02, 1, 0);
  EXPECT_NEAR(Average(m, 1000), 32768.0, 0.01) << "trims at their centres: an ideal board";
  m.trim_path().term(0).centre = 100;  // bipolar offset: a quarter code per step
  EXPECT_NEAR(Average(m, 1000), 32768.0 + 0.25 * 28, 0.01);
  m.write(0x12, 2, 0x0000 + 100);
  EXPECT_NEAR(Average(m, 1000), 32768.0, 0.01);
  EXPECT_EQ(m.trim(0), 100);

  m.write(0x04, 2, 0x0202);  // channel 2: the 5 V reference on 0-10 V
  m.write(0x02, 1, 16);
  EXPECT_NEAR(Average(m, 1000), 32768.0, 0.01);
  m.trim_path().term(3).centre = 120;  // gain: half a code at full scale per step
  EXPECT_NEAR(Average(m, 1000), 32768.0 * (1 + 0.25 / 32768 * 8), 0.01);

  m.write(0x0E, 2, 0x0003);  // output 0: 0-10 V, looped back to channel 4
  m.write(0x0A, 2, 32768);
  m.trim_path().term(3).centre = 128;
  m.write(0x04, 2, 0x0404);
  m.write(0x02, 1, 16);
  EXPECT_NEAR(Average(m, 1000), 32768.0, 0.01);
  m.trim_path().term(7).centre = 100;  // unipolar offset falls as the trim rises
  EXPECT_LT(m.ao_volts(0), 5.0);
  EXPECT_NEAR(m.ao_volts(0), 5.0 - 28 * 5.0 / 65536, 1e-9);

  m.write(0x06, 2, 0x0001);  // normal mode: the channel's own input, no dither
  m.adc().set_voltage(4, 1.0);
  m.write(0x02, 1, 0);
  EXPECT_EQ(Convert(m), 39322u);
}

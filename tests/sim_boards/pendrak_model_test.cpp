// The Pendrak module model as a plain object: conversion and multiplexer stepping, the status
// register, the outputs, the strobe, the DMA enable and which acquisitions wait in the kernel.
#include <gtest/gtest.h>

#include <cerrno>

#include "lumdevice.h"
#include "pendrak_model.h"

namespace {

using lumsim::PendrakModel;

struct Pendrak {
  explicit Pendrak(uint32_t type = 109) : m(*lumsim::pendrak_variant(type)) {}
  void w(uint32_t off, uint32_t v) { m.write(off, 1, v); }
  uint32_t r(uint32_t off, unsigned width = 1) { return m.read(off, width); }
  uint16_t sample() { return uint16_t(r(0x01) << 8 | r(0x00)); }
  PendrakModel m;
};

TEST(PendrakModel, ConvertsTheMultiplexersChannelAndStepsThroughTheScan) {
  Pendrak p;
  p.m.set_voltage(15, 2.5);   // +-5 V: 2048 + 1024
  p.m.set_voltage(0, -5.0);   // bottom of the range
  p.m.set_voltage(1, 10.0);   // beyond: clamped
  p.w(0x02, 0xFF);
  p.w(0x01, 0);
  p.w(0x02, 0x11);
  p.w(0x01, 0);
  p.w(0x02, 0x1F);            // 15 .. 1, through 0
  p.w(0x00, 0);
  EXPECT_EQ(p.sample(), 0xC00F);
  EXPECT_EQ(p.sample(), 0xC00F);  // stays until the next conversion
  p.w(0x00, 0);
  EXPECT_EQ(p.sample(), 0x0000);
  p.w(0x00, 0);
  EXPECT_EQ(p.sample(), 0xFFF1);
  EXPECT_EQ(p.m.current_channel(), 15u);  // back to the start
  p.m.set_differential(true);
  p.w(0x02, 0x17);            // 7 .. 1: wraps at 8 inputs
  p.w(0x00, 0);
  EXPECT_EQ(p.m.current_channel(), 0u);
}

TEST(PendrakModel, UnipolarCodesAndTheLModulesSecondTable) {
  Pendrak h;
  h.m.set_voltage(2, 5.0);
  h.w(0x02, 0x22);
  h.w(0x01, 4);  // 0-10 V
  h.w(0x00, 0);
  EXPECT_EQ(h.sample() >> 4, 2048);
  Pendrak l(33);
  l.m.set_voltage(0, 5.0);
  l.w(0x01, 0);  // +-10 V, or +-5 V on the second table
  l.w(0x00, 0);
  EXPECT_EQ(l.sample() >> 4, 3072);
  l.m.set_l_table(1);
  l.w(0x00, 0);
  EXPECT_EQ(l.sample() >> 4, 4095);
}

TEST(PendrakModel, StatusIsBusyForTheSetReadsAtAnyWidth) {
  Pendrak p;
  p.m.set_busy_reads(2);
  p.w(0x00, 0);
  EXPECT_EQ(p.r(0x08, 4), 0x80u);
  EXPECT_EQ(p.r(0x08, 1), 0x80u);
  EXPECT_EQ(p.r(0x08, 2), 0x00u);
}

TEST(PendrakModel, OutputsCommitOnTheHighByte) {
  Pendrak h;
  h.w(0x04, 0xC0);
  EXPECT_EQ(h.m.ao_writes(0), 0u);
  h.w(0x05, 0xAB);
  EXPECT_EQ(h.m.ao_code(0), 0xABC);
  h.w(0x06, 0x30);
  h.w(0x07, 0x12);
  EXPECT_EQ(h.m.ao_code(1), 0);  // no second output on the H module
  Pendrak two(55);
  two.w(0x06, 0x30);
  two.w(0x07, 0x12);
  EXPECT_EQ(two.m.ao_code(1), 0x123);
  EXPECT_EQ(two.r(0x0A, 4), 0u);
  EXPECT_EQ(two.m.sync_strobes(), 1u);
}

TEST(PendrakModel, DmaNeedsTheEnableBitAndWaitsInTheKernel) {
  Pendrak p;
  lumsim::AcqStart dma;
  dma.code = LUM_IOC_DMA_START;
  EXPECT_EQ(p.m.refuse_start(dma), EINVAL);
  p.w(0x0A, 1);
  EXPECT_EQ(p.m.refuse_start(dma), 0);
  lumsim::AcqStart irq;
  irq.code = LUM_IOC_INT_START;
  EXPECT_EQ(p.m.refuse_start(irq), 0);
  EXPECT_TRUE(p.m.deferred_transfer_for(LUM_IOC_DMA_START));
  EXPECT_FALSE(p.m.deferred_transfer_for(LUM_IOC_INT_START));
}

TEST(PendrakModel, PacerRateFromTheKernelsDivisors) {
  Pendrak p;
  lumsim::AcqStart a;
  a.code = LUM_IOC_INT_START;
  a.divisor1 = 2;
  a.divisor2 = 50;
  p.m.acquisition_started(a);
  EXPECT_DOUBLE_EQ(p.m.pacer_rate_hz(), 10000.0);
}

TEST(PendrakModel, CountersCountTheirInputsOrThe100kHzClock) {
  Pendrak p;
  p.w(0x0F, 0x30);  // counter 0, mode 0
  p.w(0x0C, 0xFF);
  p.w(0x0C, 0xFF);
  p.m.pulses(0, 5);
  p.w(0x0F, 0x00);  // latch
  EXPECT_EQ(p.r(0x0C) | p.r(0x0C) << 8, 0xFFFAu);
  p.w(0x0A, 2);
  p.m.pulses(0, 5);  // ignored: the counter takes the internal clock
  p.m.time_advanced(0, 1000);  // 1 ms: 100 pulses
  p.w(0x0F, 0x00);
  EXPECT_EQ(p.r(0x0C) | p.r(0x0C) << 8, 0xFFFAu - 100);
}

}  // namespace

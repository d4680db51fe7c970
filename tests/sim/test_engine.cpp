// The acquisition engine in stepped mode, with the plain board behind the node.
#include <errno.h>

#include <cstring>

#include "sim_test.h"

namespace simtest {
namespace {

const char* const kNode = "/dev/lumdaq0";

// Each test starts with one open descriptor on a plain board and 64 samples preset to 0xFFFF. The
// board produces a ramp from 0, so in these short runs 0xFFFF marks a sample that was not written.
class EngineTest : public SimTest {
 protected:
  void SetUp() override {
    // The base step resets the simulator, so it has to come before the configuration.
    SimTest::SetUp();
    configure("/dev/lumdaq0=plain");
    fd = open_node();
    // A failed assertion inside configure() returns only from that helper. The missing node then
    // shows up here and ends the setup.
    ASSERT_GE(fd, 0);
    // The loop walks the numbers between the two constants, so each number in that range must be
    // an event the node accepts. Enabling counts for this descriptor alone.
    for (uint32_t t = EVT_AI_TERMINATED; t <= EVT_AI_HIGH_HALF_READY; ++t) {
      PT_EnableEvent e{t, 1, 1};
      ASSERT_EQ(ioctl(fd, LUM_IOC_ENABLE_EVENT, &e), 0);
    }
  }
  // Builds a start record that is valid as it stands. An intrcount of 1 delivers sample by sample;
  // an intrcount equal to half_fifo delivers blocks of that size. n counts samples unless the
  // board's bytes switch is set.
  lum_int_user request(uint32_t n, bool cyclic, uint16_t intrcount = 1, uint16_t half_fifo = 4) {
    lum_int_user u;
    std::memset(&u, 0, sizeof u);
    u.cyclic = cyclic;
    u.intrcount = intrcount;
    u.samplerate = 1000;
    u.bufsize = n;
    u.userptr = buf.data();
    u.half_fifo_size = half_fifo;
    u.divisor1 = 2;
    u.divisor2 = 5000;
    return u;
  }
  // A negative f stands for the fixture's own descriptor; passing another one makes that
  // descriptor the owner of the run.
  int start(uint32_t n, bool cyclic, uint16_t intrcount = 1, int f = -1) {
    lum_int_user u = request(n, cyclic, intrcount);
    return ioctl(f < 0 ? fd : f, LUM_IOC_INT_SCAN_START, &u);
  }
  PT_FAICheck status() {
    PT_FAICheck c;
    // Filled with 0xEE so that a field the request fails to write cannot pass for a small expected
    // value.
    std::memset(&c, 0xEE, sizeof c);
    EXPECT_EQ(ioctl(fd, LUM_IOC_FAI_CHECK, &c), 0);
    return c;
  }
  // Drains the queue from the oldest event until EVT_NONE, so the next call returns only what was
  // raised since.
  std::vector<uint32_t> events() {
    std::vector<uint32_t> out;
    for (;;) {
      PT_CheckEvent c{0, 0};
      EXPECT_EQ(ioctl(fd, LUM_IOC_CHECK_EVENT, &c), 0);
      if (c.EventType == EVT_NONE) return out;
      out.push_back(c.EventType);
    }
  }
  // Clearing a half-ready flag tells the engine that the half was taken. Writing into a half whose
  // flag is still set latches an overrun.
  void clear_flag(uint32_t flag) { ASSERT_EQ(ioctl(fd, LUM_IOC_CLEAR_FLAG, &flag), 0); }
  int fd = -1;
  std::vector<uint16_t> buf = std::vector<uint16_t>(64, 0xFFFF);
};

TEST_F(EngineTest, StartIsValidated) {
  struct Case {
    const char* what;
    // The lambdas below capture nothing, which is what lets them convert to this plain function
    // pointer.
    void (*spoil)(lum_int_user&);
    int err;
  };
  const Case cases[] = {
      {"null buffer", [](lum_int_user& u) { u.userptr = nullptr; }, EFAULT},
      {"odd buffer address", [](lum_int_user& u) { u.userptr = static_cast<char*>(u.userptr) + 1; }, EFAULT},
      {"empty buffer", [](lum_int_user& u) { u.bufsize = 0; }, EINVAL},
      {"odd length", [](lum_int_user& u) { u.bufsize = 7; }, EINVAL},
      {"interrupt count neither 1 nor a FIFO half", [](lum_int_user& u) { u.intrcount = 3; }, EINVAL},
      {"no interrupt count", [](lum_int_user& u) { u.intrcount = 0; }, EINVAL},
  };
  // Each round spoils one field of a valid record. The refusal must come before the acquisition is
  // marked running and before the board sees a start. The loop issues LUM_IOC_INT_START, while
  // start() uses LUM_IOC_INT_SCAN_START with the same record.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lum_int_user u = request(8, false);
    c.spoil(u);
    errno = 0;
    EXPECT_EQ(ioctl(fd, LUM_IOC_INT_START, &u), -1);
    EXPECT_EQ(errno, c.err);
    EXPECT_FALSE(lumsim::acquisition(kNode).running);
  }
  EXPECT_TRUE(plain().starts.empty());

  ASSERT_EQ(start(8, false), 0);
  errno = 0;
  EXPECT_EQ(start(8, false), -1);
  EXPECT_EQ(errno, EBUSY);

  // DMA starts need no interrupt count.
  ASSERT_EQ(ioctl(fd, LUM_IOC_FAI_STOP, 0), 0);
  lum_dma_user d;
  std::memset(&d, 0, sizeof d);
  d.userptr = buf.data();
  d.datacnt = 16;
  d.half_fifo_size = 4;
  ASSERT_EQ(ioctl(fd, LUM_IOC_DMA_START, &d), 0);
  // The block size comes from half_fifo_size here, because the DMA record in this test sets no
  // interrupt count.
  EXPECT_EQ(lumsim::acquisition(kNode).block, 4u);
  EXPECT_EQ(lumsim::acquisition(kNode).start_code, LUM_IOC_DMA_START);
}

// Eight samples make two halves of four. HalfReady is a bit mask: sample 4 sets bit 0 and moves
// ActiveBuf to 1, sample 8 sets bit 1 and gives 3. Reading the status clears neither bit.
TEST_F(EngineTest, NonCyclicRunFillsBothHalvesAndEnds) {
  ASSERT_EQ(start(8, false), 0);
  ASSERT_EQ(plain().starts.size(), 1u);
  EXPECT_EQ(plain().starts[0].code, LUM_IOC_INT_SCAN_START);
  EXPECT_EQ(plain().starts[0].divisor2, 5000u);
  EXPECT_TRUE(plain().source_bits);

  EXPECT_EQ(lumsim::advance(kNode, 3), 3u);
  PT_FAICheck c = status();
  EXPECT_EQ(c.ActiveBuf, 0u);
  EXPECT_EQ(c.stopped, 0u);
  EXPECT_EQ(c.retrieved, 3u);
  EXPECT_EQ(c.overrun, 0u);
  EXPECT_EQ(c.HalfReady, 0u);
  EXPECT_EQ(buf[2], 2u);
  EXPECT_EQ(buf[3], 0xFFFFu);

  lumsim::advance(kNode, 1);
  c = status();
  EXPECT_EQ(c.ActiveBuf, 1u);
  EXPECT_EQ(c.HalfReady, 1u);
  EXPECT_EQ(events(), (std::vector<uint32_t>{EVT_AI_LOW_HALF_READY}));

  // Ten samples are asked for but only four places are left, and the return value counts what was
  // really produced.
  EXPECT_EQ(lumsim::advance(kNode, 10), 4u) << "production stops at the end of the buffer";
  c = status();
  EXPECT_EQ(c.stopped, 1u);
  EXPECT_EQ(c.retrieved, 8u);
  EXPECT_EQ(c.HalfReady, 3u);
  EXPECT_EQ(events(), (std::vector<uint32_t>{EVT_AI_HIGH_HALF_READY, EVT_AI_TERMINATED}));
  for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(buf[i], i);
  EXPECT_EQ(buf[8], 0xFFFFu) << "nothing written past the buffer";
  // The natural end stops the board by itself, without a stop request from the caller.
  EXPECT_EQ(plain().stops, 1);
  EXPECT_FALSE(plain().source_bits);

  uint8_t busy = 0xEE;
  ASSERT_EQ(ioctl(fd, LUM_IOC_INT_SCAN_BUSY, &busy), 0);
  EXPECT_EQ(busy, 0u);
}

// With intrcount 4 the engine holds samples back until a block is complete: three are produced,
// yet retrieved stays 0 until the fourth arrives.
TEST_F(EngineTest, BlocksReachTheBufferOneFifoHalfAtATime) {
  ASSERT_EQ(start(16, false, 4), 0);
  EXPECT_EQ(lumsim::advance(kNode, 3), 3u);
  EXPECT_EQ(status().retrieved, 0u);
  EXPECT_EQ(buf[0], 0xFFFFu);
  lumsim::advance(kNode, 1);
  EXPECT_EQ(status().retrieved, 4u);
  EXPECT_EQ(buf[3], 3u);
}

// After 8 samples the position is back at 0 with both halves flagged. The ninth sample, value 8,
// then overwrites buf[0] while the low half is still marked ready, and that latches the overrun.
TEST_F(EngineTest, CyclicRunWrapsAndLatchesOverrun) {
  ASSERT_EQ(start(8, true), 0);
  lumsim::advance(kNode, 8);
  EXPECT_EQ(events(), (std::vector<uint32_t>{EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY}));
  PT_FAICheck c = status();
  EXPECT_EQ(c.stopped, 0u);
  EXPECT_EQ(c.ActiveBuf, 0u);
  EXPECT_EQ(c.HalfReady, 3u);

  // The low half was not taken: writing into it again is an overrun.
  lumsim::advance(kNode, 1);
  EXPECT_EQ(buf[0], 8u);
  c = status();
  EXPECT_EQ(c.overrun, 1u);
  // In a cyclic run the count keeps growing past the buffer size instead of wrapping with the
  // position.
  EXPECT_EQ(c.retrieved, 9u);
  EXPECT_EQ(events(), (std::vector<uint32_t>{EVT_AI_OVERRUN}));

  // The high half is taken in time: no second overrun.
  clear_flag(EVT_AI_HIGH_HALF_READY);
  clear_flag(EVT_AI_OVERRUN);
  // Samples 10 to 12 fill the rest of the low half and sample 13 enters the high half, whose flag
  // was just cleared. The low flag was not cleared, so HalfReady stays 1.
  lumsim::advance(kNode, 4);
  c = status();
  EXPECT_EQ(c.overrun, 0u);
  EXPECT_EQ(c.HalfReady, 1u);
  EXPECT_EQ(c.ActiveBuf, 1u);

  // A stop from another descriptor of the board ends it; stopping again is harmless.
  int other = open_node();
  ASSERT_EQ(ioctl(other, LUM_IOC_FAI_STOP, 0), 0);
  ASSERT_EQ(ioctl(other, LUM_IOC_FAI_STOP, 0), 0);
  EXPECT_EQ(status().stopped, 1u);
  EXPECT_EQ(lumsim::advance(kNode, 4), 0u);
}

// A 4-sample buffer has halves of two, so the fifth sample overruns the low half. The request
// clears the latch and drops the queued overrun event but keeps both half-ready events.
TEST_F(EngineTest, OverrunClearedByRequest0x6903) {
  ASSERT_EQ(start(4, true), 0);
  lumsim::advance(kNode, 5);
  ASSERT_EQ(status().overrun, 1u);
  ASSERT_EQ(ioctl(fd, LUM_IOC_CLEAR_OVERRUN, 0), 0);
  EXPECT_EQ(status().overrun, 0u);
  EXPECT_EQ(events(), (std::vector<uint32_t>{EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY}));
}

// The neighbouring bytes act as guards: the request may write one byte and no more.
TEST_F(EngineTest, BusyByteWhileRunning) {
  uint8_t bytes[3] = {0xEE, 0xEE, 0xEE};
  ASSERT_EQ(ioctl(fd, LUM_IOC_INT_BUSY, &bytes[1]), 0);
  EXPECT_EQ(bytes[1], 0u);
  ASSERT_EQ(start(8, false), 0);
  ASSERT_EQ(ioctl(fd, LUM_IOC_INT_BUSY, &bytes[1]), 0);
  EXPECT_EQ(bytes[1], 1u);
  EXPECT_EQ(bytes[0], 0xEE);
  EXPECT_EQ(bytes[2], 0xEE);
}

// An engine that has not run yet already reports stopped as 1, and a stop request then does not
// reach the board.
TEST_F(EngineTest, StopWhenIdleSucceedsAndTouchesNothing) {
  EXPECT_EQ(ioctl(fd, LUM_IOC_FAI_STOP, 0), 0);
  EXPECT_EQ(plain().stops, 0);
  PT_FAICheck c = status();
  EXPECT_EQ(c.stopped, 1u);
  EXPECT_EQ(c.retrieved, 0u);
  EXPECT_EQ(c.HalfReady, 0u);
}

// The run belongs to the descriptor that started it, here the second one. Closing the fixture's
// own descriptor first must therefore change nothing.
TEST_F(EngineTest, ClosingTheStartingDescriptorStopsTheAcquisition) {
  int other = open_node();
  ASSERT_EQ(start(8, true, 1, other), 0);
  close_fd(fd);
  fd = other;
  EXPECT_TRUE(lumsim::acquisition(kNode).running) << "only the starting descriptor's close stops it";
  close_fd(other);
  fd = -1;
  EXPECT_FALSE(lumsim::acquisition(kNode).running);
  EXPECT_EQ(plain().stops, 1);
  EXPECT_FALSE(plain().source_bits);
  EXPECT_EQ(lumsim::advance(kNode, 8), 0u);
  EXPECT_EQ(buf[0], 0xFFFFu);
}

// The switch affects only the natural end. The later stop request still clears the bits, although
// the run is already over by then.
TEST_F(EngineTest, SourceBitsCanOutliveANaturalEnd) {
  lumsim::keep_source_bits_after_end(kNode, true);
  ASSERT_EQ(start(4, false), 0);
  lumsim::advance(kNode, 4);
  EXPECT_EQ(status().stopped, 1u);
  EXPECT_TRUE(plain().source_bits);
  ASSERT_EQ(ioctl(fd, LUM_IOC_FAI_STOP, 0), 0);
  EXPECT_FALSE(plain().source_bits);
}

// Five samples in a 4-sample cyclic buffer leave an overrun, half-ready flags and queued events,
// all of which outlast the stop. The next start has to wipe them.
TEST_F(EngineTest, ANewStartForgetsTheLastRun) {
  ASSERT_EQ(start(4, true), 0);
  lumsim::advance(kNode, 5);
  ASSERT_EQ(ioctl(fd, LUM_IOC_FAI_STOP, 0), 0);
  ASSERT_FALSE(lumsim::pending_events(kNode).empty());
  ASSERT_EQ(start(4, false), 0);
  EXPECT_TRUE(lumsim::pending_events(kNode).empty());
  PT_FAICheck c = status();
  EXPECT_EQ(c.overrun, 0u);
  EXPECT_EQ(c.HalfReady, 0u);
  EXPECT_EQ(c.retrieved, 0u);
}

TEST_F(EngineTest, RealTimeModeFollowsTheVirtualClock) {
  plain().pacer_hz = 1000.0;
  // The virtual clock is switched on before the run starts, otherwise the sample counts would
  // depend on real time.
  lumsim::use_virtual_clock(true);
  lumsim::set_realtime(true);
  ASSERT_EQ(start(64, false), 0);
  lumsim::advance_clock(10000);  // 10 ms at 1000 samples per second
  EXPECT_EQ(lumsim::acquisition(kNode).total, 10u);
  // One sample falls due every 1000 microseconds, so 22 more join the first 10. An intercepted
  // sleep drives the engine just as advance_clock does.
  usleep(22000);
  EXPECT_EQ(lumsim::acquisition(kNode).total, 32u);
  EXPECT_EQ(buf[31], 31u);
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

// The output counterpart of EngineTest. The wave holds 0x3000 to 0x3007, so each value shows which
// position it left.
class OutputEngineTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    configure("/dev/lumdaq0=plain");
    fd = open_node();
    ASSERT_GE(fd, 0);
    // As the tests below show, 0x2007 follows the low half, 0x2006 the high half, 0x2005 an
    // underrun and 0x2004 the end of the waveform.
    for (uint32_t t = 0x2004; t <= 0x2007; ++t) {
      PT_EnableEvent e{t, 1, 1};
      ASSERT_EQ(ioctl(fd, LUM_IOC_ENABLE_EVENT, &e), 0);
    }
    for (uint16_t i = 0; i < wave.size(); ++i) wave[i] = uint16_t(0x3000 + i);
  }
  std::vector<uint32_t> events() {
    std::vector<uint32_t> out;
    for (PT_CheckEvent c{0, 0}; ioctl(fd, LUM_IOC_CHECK_EVENT, &c) == 0 && c.EventType != EVT_NONE;) out.push_back(c.EventType);
    return out;
  }
  PT_FAOCheck status() {
    PT_FAOCheck c;
    std::memset(&c, 0xEE, sizeof c);
    EXPECT_EQ(ioctl(fd, LUM_IOC_FAO_CHECK, &c), 0);
    return c;
  }
  int fd = -1;
  std::vector<uint16_t> wave = std::vector<uint16_t>(8);
};

// Traced with halves of four: samples 1 to 4 empty the low half, 5 to 8 the high half, and 9
// re-enters the low half, whose flag was cleared. Samples 10 to 12 finish it, and 13 enters the
// high half, still flagged, so the underrun follows the second 0x2007.
TEST_F(OutputEngineTest, WaveformLeavesTheBufferAndAsksForReloads) {
  lum_dma_user d;
  std::memset(&d, 0, sizeof d);
  d.userptr = wave.data();
  d.datacnt = 8;
  d.cyclic = 1;
  ASSERT_EQ(ioctl(fd, LUM_IOC_FAO_START, &d), 0);
  EXPECT_TRUE(lumsim::acquisition(kNode).output);

  lumsim::advance(kNode, 4);
  EXPECT_EQ(plain().written, (std::vector<uint16_t>{0x3000, 0x3001, 0x3002, 0x3003}));
  EXPECT_EQ(events(), (std::vector<uint32_t>{0x2007}));
  PT_FAOCheck c = status();
  EXPECT_EQ(c.CurrentCount, 4u);
  EXPECT_EQ(c.HalfReady, 1u);
  EXPECT_EQ(c.ActiveBuf, 1u);
  EXPECT_EQ(c.stopped, 0u);

  uint16_t reloaded = 0x2007;  // a 16-bit flag variable, as the output plug-in passes it
  ASSERT_EQ(ioctl(fd, LUM_IOC_CLEAR_FLAG, &reloaded), 0);
  lumsim::advance(kNode, 5);  // the high half was not reloaded: wrapping into the low half is fine
  EXPECT_EQ(events(), (std::vector<uint32_t>{0x2006}));
  lumsim::advance(kNode, 4);  // then entering the high half again without a reload: underrun
  EXPECT_EQ(events(), (std::vector<uint32_t>{0x2007, 0x2005}));
  // For output the overrun field carries the underrun.
  EXPECT_EQ(status().overrun, 1u);

  ASSERT_EQ(ioctl(fd, LUM_IOC_FAI_STOP, 0), 0);
  EXPECT_TRUE(lumsim::acquisition(kNode).running) << "an input stop leaves the output running";
  ASSERT_EQ(ioctl(fd, LUM_IOC_FAO_STOP, 0), 0);
  EXPECT_EQ(status().stopped, 1u);
}

// The 4-sample waveform has halves of two. Each half is played once, so no reload is due and no
// underrun appears before the end event.
TEST_F(OutputEngineTest, NonCyclicWaveformEnds) {
  lum_dma_user d;
  std::memset(&d, 0, sizeof d);
  d.userptr = wave.data();
  d.datacnt = 4;
  ASSERT_EQ(ioctl(fd, LUM_IOC_FAO_START, &d), 0);
  EXPECT_EQ(lumsim::advance(kNode, 10), 4u);
  EXPECT_EQ(events(), (std::vector<uint32_t>{0x2007, 0x2006, 0x2004}));
  EXPECT_EQ(status().stopped, 1u);
}

TEST_F(EngineTest, DeferredBoardsHandSamplesOverOnRequest) {
  // Both switches are set before the start: deferred keeps samples away from the caller until a
  // transfer request, and bytes makes bufsize count bytes.
  plain().deferred = true;
  plain().bytes = true;
  lum_int_user u = request(16, false);  // 16 bytes: 8 samples
  ASSERT_EQ(ioctl(fd, LUM_IOC_INT_SCAN_START, &u), 0);
  EXPECT_EQ(lumsim::acquisition(kNode).bufsize, 8u);
  lumsim::advance(kNode, 6);
  EXPECT_EQ(buf[0], 0xFFFFu) << "nothing reaches the caller before the transfer request";

  PT_FAITransfer t;
  std::memset(&t, 0, sizeof t);
  // start and count are in samples, and the copy lands at the same positions in the caller's
  // buffer: 1 to 3 are filled, while 0 and 4 stay untouched.
  t.start = 1;
  t.count = 3;
  ASSERT_EQ(ioctl(fd, LUM_IOC_FAI_TRANSFER, &t), 0);
  EXPECT_EQ(buf[0], 0xFFFFu);
  EXPECT_EQ(buf[1], 1u);
  EXPECT_EQ(buf[3], 3u);
  EXPECT_EQ(buf[4], 0xFFFFu);

  // 6 + 3 = 9 is more than the 8 samples of the buffer.
  t.start = 6;
  t.count = 3;
  errno = 0;
  EXPECT_EQ(ioctl(fd, LUM_IOC_FAI_TRANSFER, &t), -1) << "window past the buffer";
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
}  // namespace simtest

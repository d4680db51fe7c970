// The three acquisition starts, terminate and transfer of drv_kalvor on the simulated board.
#include <cerrno>

#include "kalvor.h"

namespace kalvor {
namespace {

using lumsim::Fault;

// Runs acquisitions on the simulated board through three starts: DMA, single-channel interrupt and
// interrupt scan. A start checks its arguments against the control register and the limits,
// programs the pacer and channel queue, and then issues one kernel request. The transfer tests
// then let advance() produce samples and have transfer() scale them into the caller's array. SetUp
// opens the board for each test, and an accepted start is ended with call 65 before another one,
// since trigger bits left in the control register make a start fail.
class KalvorFai : public KalvorTest {
 protected:
  void SetUp() override {
    KalvorTest::SetUp();
    open();
  }
  uint16_t control() const { return kal().control(); }
};

// ------------------------------------------------------------------ check order, DMA start

struct DmaCase {
  const char* name;
  uint16_t busy;  // trigger bits the control register reads
  Dma d;
  INT32S expect;
};

// Each row changes only what it names in an otherwise valid start. Row 1024 with three channels is
// a multiple of 512 but not of 3, while 1536 = 3 x 512 satisfies both. 0x100200 is 512 above the
// limit of 0x100000, so only the upper bound can refuse it. Gains 0 and 16 mix polarities, which
// lowers the rate limit; 16 and 17 are both unipolar and still pass at 300000.
std::vector<DmaCase> dma_cases() {
  std::vector<DmaCase> c = {
      {"accepted", 0, {}, 0},
      {"acquisition running", 2, {}, 43},
      {"counter source", 1, {}, 50},
      {"rate 153", 0, {.rate = 153}, 22},
      {"rate 154", 0, {.rate = 154}, 0},
      {"rate 1000000 one channel", 0, {.rate = 1000000}, 0},
      {"rate 1000001", 0, {.rate = 1000001}, 22},
      {"clock source 2", 0, {.clock = 2}, 51},
      {"clock source before trigger mode", 0, {.clock = 2, .trig_mode = 1}, 51},
      {"trigger mode 1", 0, {.trig_mode = 1}, 27},
      {"no channels", 0, {.gains = {}}, 7},
      {"seventeen channels", 0, {.gains = std::vector<INT16U>(17, 0)}, 7},
      {"start 16", 0, {.start = 16}, 7},
      {"count 0", 0, {.count = 0}, 34},
      {"count not a multiple of 512", 0, {.count = 1000}, 34},
      {"count not a multiple of the channels", 0, {.gains = {0, 0, 0}, .count = 1024}, 34},
      {"three channels, 1536", 0, {.gains = {0, 0, 0}, .count = 1536}, 0},
      {"count 0x100200", 0, {.count = 0x100200}, 34},
      {"two channels at 1000000", 0, {.gains = {0, 0}, .rate = 1000000}, 22},
      {"two channels at 800000", 0, {.gains = {0, 0}, .rate = 800000}, 0},
      {"mixed ranges at 300000", 0, {.gains = {0, 16}, .rate = 300000}, 22},
      {"mixed ranges at 250000", 0, {.gains = {0, 16}, .rate = 250000}, 0},
      {"unipolar only at 300000", 0, {.gains = {16, 17}, .rate = 300000}, 0},
      {"gain code 5", 0, {.gains = {5}}, 8},
  };
  return c;
}

TEST_F(KalvorFai, DmaStartChecksInTheBoardsOrder) {
  for (const DmaCase& c : dma_cases()) {
    SCOPED_TRACE(c.name);
    lumsim::clear_logs();
    // Puts the trigger bits into what the control register reads, so the busy answers can be
    // tested without a running acquisition.
    kal().force_control_bits(c.busy);
    EXPECT_EQ(dma(c.d), c.expect);
    // A refused start must not reach the kernel; an accepted one reaches it exactly once.
    EXPECT_EQ(count_requests(LUM_IOC_DMA_START), c.expect == 0 ? 1u : 0u);
    if (c.expect == 0) {
      // Ends the accepted start so that the next row does not find it running.
      ASSERT_EQ(call_null(65), 0);
    }
    kal().force_control_bits(0);
  }
}

TEST_F(KalvorFai, DmaBusyIsAnsweredBeforeTheMissingTable) {
  kal().force_control_bits(2);
  EXPECT_EQ(call_null(101), 43);
  kal().force_control_bits(0);
  EXPECT_EQ(call_null(101), 10);
}

TEST_F(KalvorFai, DmaBufferMustBeThereAndEven) {
  // Samples are two bytes wide, and one byte past an aligned buffer is an odd address, which gets
  // the same code as a null buffer.
  EXPECT_EQ(dma({.buffer = reinterpret_cast<INT16U*>(reinterpret_cast<char*>(buf.data()) + 1)}), 59);
  PT_FAIDmaExStart r{};
  r.NumChans = 1;
  r.count = 1024;
  r.SampleRate = 1000;
  INT16U g = 0;
  r.GainList = &g;
  EXPECT_EQ(call(101, &r), 59);
  r.buffer0 = buf.data();
  r.GainList = nullptr;
  EXPECT_EQ(call(101, &r), 59);
  EXPECT_EQ(count_requests(LUM_IOC_DMA_START), 0u);
}

TEST_F(KalvorFai, DmaOfAnotherTypeIsRefused) {
  // SetUp has already opened the default type, so the board is closed and the simulator reset
  // before another type can be set up.
  close_board();
  lumsim::reset();
  open(0xC343);
  EXPECT_EQ(dma({}), 24);
}

// the mixed-polarity refusal comes after the board has been programmed
TEST_F(KalvorFai, MixedPolarityIsCheckedAfterTheQueueIsProgrammed) {
  EXPECT_EQ(dma({.start = 3, .gains = {0, 16}, .rate = 300000}), 22);
  // For each channel, registers 4 and 5 both get the channel number and register 2 its gain code:
  // channel 3 with 0x00, channel 4 with 0x10. The last two writes set the scan limits, first
  // channel 3 and last channel 4. A refused start therefore still leaves the queue changed.
  EXPECT_EQ(writes({4, 5, 2}), (std::vector<Write>{{4, 3}, {5, 3}, {2, 0x00}, {4, 4}, {5, 4}, {2, 0x10}, {4, 3}, {5, 4}}));
  EXPECT_EQ(count_requests(LUM_IOC_DMA_START), 0u);
}

// ------------------------------------------------------------------ control register and record

TEST_F(KalvorFai, DmaControlWritesForNormalAndHighRate) {
  // Presets 0x9FC0, with many bits set so that the masks show: 0x9FC0 & 0x9040 is 0x9040, and
  // dropping 0x1000 leaves 0x8040. The low three bits stay clear because a trigger bit there would
  // make the start answer busy.
  set_control(0x9FC7 & ~7);
  ASSERT_EQ(dma({.rate = 800000}), 0);
  auto w = writes({kControl});
  ASSERT_GE(w.size(), 3u);
  EXPECT_EQ(w[0], (Write{6, 0x9040}));
  EXPECT_EQ(w[1], (Write{6, 0x8040}));  // high-rate bit cleared
  EXPECT_EQ(w[2], (Write{6, 0x40}));    // the queue's byte write keeps the high byte
  EXPECT_EQ(control() & 0xFF00, 0x8000);
  ASSERT_EQ(call_null(65), 0);

  // Starts with the high-rate bit clear this time, so that seeing 0x1000 in the second write
  // proves the start set it.
  set_control(0x8040);
  lumsim::clear_logs();
  ASSERT_EQ(dma({.rate = 1000000}), 0);
  w = writes({kControl});
  EXPECT_EQ(w[0], (Write{6, 0x8040}));
  EXPECT_EQ(w[1].val & 0xF0FF, 0x9040u);  // high-rate mode (bit 8, the FIFO status, read back)
  EXPECT_TRUE(kal().warp());
}

TEST_F(KalvorFai, DmaRecordCarriesTheClockSourceAsTriggerSource) {
  ASSERT_EQ(dma({.start = 2, .gains = {0, 1}, .count = 2048, .rate = 100000, .clock = 1, .cyclic = 1}), 0);
  auto reqs = lumsim::requests(LUM_IOC_DMA_START);
  ASSERT_EQ(reqs.size(), 1u);
  const lum_dma_user u = reqs[0].as<lum_dma_user>();
  EXPECT_EQ(u.trig_src, 1);
  EXPECT_EQ(u.clocksrc, 0);
  EXPECT_EQ(u.datacnt, 2048u);
  EXPECT_EQ(u.cyclic, 1);
  EXPECT_EQ(u.samplerate, 100000u);
  EXPECT_EQ(u.half_fifo_size, 512);
  // A product of 100 at 100000 samples per second means the divisors work from a 10 MHz clock.
  EXPECT_EQ(u.divisor1 * u.divisor2, 100);
  // The scan starts at channel 2 with two gains, yet these fields stay empty: the scan reaches the
  // board through its queue registers, not through this record.
  EXPECT_EQ(u.startchan, 0);
  EXPECT_EQ(u.numchan, 0);
  EXPECT_EQ(u.gainlist, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(u.userptr), reinterpret_cast<uintptr_t>(buf.data()));
}

// the control-register word writes between the parked pacer and the queue
std::vector<uint32_t> masks_before_queue(const std::vector<lumsim::RegAccess>& log) {
  std::vector<uint32_t> out;
  bool parked = false;
  for (const auto& a : log) {
    if (!a.write) continue;
    if (a.offset == 0x1C) {
      parked = true;
      // Each further write to 0x1C discards what was gathered, so only control writes after the
      // last of them, and before the first channel write, are returned.
      out.clear();
    } else if (a.offset == 4 && parked) {
      break;
    } else if (a.offset == kControl && a.width == 2 && parked) {
      // The width test leaves out the byte writes that the queue makes to the same register.
      out.push_back(a.value);
    }
  }
  return out;
}

TEST_F(KalvorFai, InterruptStartsMaskTheControlRegister) {
  ASSERT_EQ(start_single(0, 0, 1024), 0);
  // Together the two masks keep at most 0x8040, since 0x9040 & 0x80FF = 0x8040; the scan start's
  // single mask keeps at most 0x40.
  EXPECT_EQ(masks_before_queue(log()).size(), 2u);  // AND 0x9040, then AND 0x80FF
  ASSERT_EQ(call_null(65), 0);
  lumsim::clear_logs();
  ASSERT_EQ(start_scan(0, {0, 0}, 1024), 0);
  EXPECT_EQ(masks_before_queue(log()).size(), 1u);  // AND 0x40
}

// ------------------------------------------------------------------ check order, interrupt starts

TEST_F(KalvorFai, InterruptStartsCheckInTheBoardsOrder) {
  struct Case {
    const char* name;
    uint16_t busy;
    bool scan;
    INT32U rate;
    INT16U chan;
    INT32U count;
    INT32S expect;
  };
  // The row with rate 250001 and channel 16 breaks two rules and gets 22, so the rate is checked
  // first. A running acquisition gives 43 from the single start but 50 from the scan, so the two
  // codes must not be merged.
  const Case cases[] = {
      {"single accepted", 0, false, 1000, 0, 1024, 0},
      {"single, acquisition running", 2, false, 1000, 0, 1024, 43},
      {"scan, acquisition running", 2, true, 1000, 0, 1024, 50},
      {"single, counter source", 1, false, 1000, 0, 1024, 50},
      {"rate 250000", 0, false, 250000, 0, 1024, 0},
      {"rate 250001", 0, false, 250001, 0, 1024, 22},
      {"rate before channel", 0, false, 250001, 16, 1024, 22},
      {"channel 16", 0, false, 1000, 16, 1024, 7},
      {"count 1000", 0, false, 1000, 0, 1000, 34},
      {"scan channel 16", 0, true, 1000, 16, 1024, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumsim::clear_logs();
    kal().force_control_bits(c.busy);
    INT32S rc = c.scan ? start_scan(c.chan, {0, 0}, c.count, c.rate) : start_single(c.chan, 0, c.count, c.rate);
    EXPECT_EQ(rc, c.expect);
    // no status request: the control register alone tells
    EXPECT_EQ(count_requests(LUM_IOC_INT_BUSY) + count_requests(LUM_IOC_INT_SCAN_BUSY), 0u);
    kal().force_control_bits(0);
    if (rc == 0) {
      ASSERT_EQ(call_null(65), 0);
    }
  }
  PT_FAIIntStart r{};
  // Rate and count are values accepted above, which leaves the trigger source as the reason for
  // 55.
  r.TrigSrc = 2;
  r.SampleRate = 1000;
  r.buffer = buf.data();
  r.count = 1024;
  EXPECT_EQ(call(57, &r), 55);
}

// an interrupt acquisition has no upper count limit, a DMA one has
TEST_F(KalvorFai, CountLimitOfTheDmaStartOnly) {
  // 0x200000 is a multiple of 512, so the DMA start can refuse it only for its size; 0x100000 is
  // the largest count it takes.
  std::vector<INT16U> big(0x200000);
  ASSERT_EQ(start_single(0, 0, 0x200000, 1000, 0, big.data()), 0);
  ASSERT_EQ(call_null(65), 0);
  EXPECT_EQ(dma({.count = 0x200000, .buffer = big.data()}), 34);
  EXPECT_EQ(dma({.count = 0x100000, .buffer = big.data()}), 0);
}

// ------------------------------------------------------------------ request failures

TEST_F(KalvorFai, RefusedRequestsMapErrnoAndGiveTheLockBack) {
  struct Case {
    int err;
    INT32S expect;
  };
  // EFAULT and EINVAL have codes of their own; EIO and EBUSY stand for the errors that fall to
  // 101.
  const Case cases[] = {{EFAULT, 67}, {EINVAL, 10}, {EIO, 101}, {EBUSY, 101}};
  const unsigned long codes[] = {LUM_IOC_DMA_START, LUM_IOC_INT_START, LUM_IOC_INT_SCAN_START};
  for (unsigned long code : codes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(code) + " errno " + std::to_string(c.err));
      lumsim::clear_faults();
      Fault f;
      f.code = code;
      f.err = c.err;
      lumsim::inject(f);
      // Picks the start that issues the request being failed; with another one the fault would not
      // be hit.
      INT32S rc = code == LUM_IOC_DMA_START ? dma({}) : code == LUM_IOC_INT_START ? start_single(0, 0, 1024)
                                                                                 : start_scan(0, {0}, 1024);
      EXPECT_EQ(rc, c.expect);
      // The lock count is compared only where the simulator can account for locks.
      if (lumsim::lock_accounting()) {
      EXPECT_EQ(locked(), 0);
    }
    }
  }
}

// ------------------------------------------------------------------ terminate

TEST_F(KalvorFai, TerminateIsCarriedOutOnAFreshHandle) {
  EXPECT_EQ(call_null(65), 0);
  EXPECT_EQ(count_requests(LUM_IOC_FAI_STOP), 1u);
  // Register 0x1E is written before the two zero bytes of each counter, first for 0x1A and then
  // for 0x1C. This happens even though nothing was started.
  EXPECT_EQ(writes({0x1E, 0x1A, 0x1C}),
            (std::vector<Write>{{0x1E, 0x79}, {0x1A, 0}, {0x1A, 0}, {0x1E, 0xB9}, {0x1C, 0}, {0x1C, 0}}));
  lumsim::clear_logs();
  EXPECT_EQ(call_null(129), 0);
  EXPECT_EQ(count_requests(LUM_IOC_FAI_STOP), 1u);
}

TEST_F(KalvorFai, RefusedStopChangesNothingElse) {
  ASSERT_EQ(dma({}), 0);
  // Drops the start's own entries, so the empty logs below speak only for the refused stop.
  lumsim::clear_logs();
  Fault f;
  f.code = LUM_IOC_FAI_STOP;
  lumsim::inject(f);
  EXPECT_EQ(call_null(65), 101);
  EXPECT_TRUE(lumsim::reg_log(node).empty());
  EXPECT_TRUE(lumsim::lock_log().empty());
  lumsim::clear_faults();
  // Because the refused stop left the lock in place, a second stop can still finish the job and
  // release it.
  EXPECT_EQ(call_null(65), 0);
  if (lumsim::lock_accounting()) {
      EXPECT_EQ(locked(), 0);
    }
}

// ------------------------------------------------------------------ transfer

TEST_F(KalvorFai, TransferScalesEachSampleWithItsChannelsRange) {
  // channels 14, 15, 0, 1 (the scan wraps) on four different ranges
  kal().adc().set_voltage(14, 1.0);
  kal().adc().set_voltage(15, 2.0);
  kal().adc().set_voltage(0, -1.5);
  kal().adc().set_voltage(1, 0.5);
  ASSERT_EQ(dma({.start = 14, .gains = {0, 16, 1, 17}, .count = 2048, .rate = 10000}), 0);
  // 1024 samples are half of the 2048 requested, so just the first half is ready, and the transfer
  // clears just the low-half event.
  ASSERT_EQ(lumsim::advance(node, 1024), 1024u);
  std::vector<float> v(1024);
  ASSERT_EQ(transfer(0, 1024, 1, v.data()), 0);
  const float expect[4] = {1.0f, 2.0f, -1.5f, 0.5f};
  // Sample i belongs to scan position i modulo 4. The tolerance is a little over one step of the
  // 0-10 V range, 10 / 65536 = 1.53e-4.
  for (size_t i = 0; i < 16; i++) EXPECT_NEAR(v[i], expect[i % 4], 2e-4) << i;
  EXPECT_EQ(cleared_flags(), (std::vector<uint32_t>{EVT_AI_LOW_HALF_READY}));
}

// with a pair, sample k belongs to the k-th logical channel of the scan
TEST_F(KalvorFai, TransferFollowsTheScanOverADifferentialPair) {
  // Joins channels 0 and 1 into one logical channel, so the second gain applies to channel 2. The
  // first sample is 2.0 - 0.5 = 1.5 V.
  ASSERT_EQ(sd_mask(0x0003), 0);
  kal().adc().set_voltage(0, 2.0);
  kal().adc().set_voltage(1, 0.5);
  kal().adc().set_voltage(2, 7.0);
  ASSERT_EQ(dma({.start = 0, .gains = {1, 16}, .count = 1024, .rate = 10000}), 0);
  ASSERT_EQ(lumsim::advance(node, 512), 512u);
  std::vector<float> v(512);
  ASSERT_EQ(transfer(0, 512, 1, v.data()), 0);
  EXPECT_NEAR(v[0], 1.5f, 2e-4);  // 0 - 1 on +-2.5 V
  EXPECT_NEAR(v[1], 7.0f, 2e-4);  // channel 2 on 0-10 V
}

TEST_F(KalvorFai, TransferBeforeAnyStartIsRefused) {
  std::vector<INT16U> out(512);
  EXPECT_EQ(transfer(0, 512, 1, out.data()), 59);
  // a refused start leaves no acquisition behind to transfer from
  EXPECT_EQ(dma({.rate = 1}), 22);
  EXPECT_EQ(transfer(0, 512, 1, out.data()), 59);
}

}  // namespace
}  // namespace kalvor

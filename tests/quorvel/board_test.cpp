// drv_quorvel's entry (the frame operations it serves), event counting, pulse output, the
// frequency outputs and the counter reset, through the exports on the simulated block.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "quorvel_fixture.h"

namespace {

using quorveltest::ops;
using quorveltest::Quorvel;
constexpr uint32_t kStrobe = 0x20;
uint32_t mode_reg(unsigned c) { return 8 * c; }
uint32_t load_reg(unsigned c) { return 8 * c + 2; }
uint32_t cmd_reg(unsigned c) { return 8 * c + 6; }

TEST_F(Quorvel, EntryServesOnlyTheFrameOperations) {
  for (INT32U fid : {2u, 3u, 30u, 31u, 32u, 33u, 34u, 35u, 118u, 146u}) EXPECT_EQ(call_null(fid), 27) << fid;
  // digital I/O: input port at 0x01, output at 0x00 (a byte write), read back from the register
  model().set_digital_input(0x5A);
  INT8U buf[2] = {0, 0};
  lum_struct io{};
  io.portstart = 0;
  io.portcount = 1;
  io.buffer = buf;
  ASSERT_EQ(call(134, &io), 0);
  EXPECT_EQ(buf[0], 0x5A);
  buf[0] = 0xC3;
  ASSERT_EQ(call(135, &io), 0);
  EXPECT_EQ(model().digital_output(), 0xC3);
  EXPECT_EQ(writes(0x00, 1), std::vector<uint32_t>{0xC3});
  buf[0] = 0;
  ASSERT_EQ(call(136, &io), 0);
  EXPECT_EQ(buf[0], 0xC3);
  io.portcount = 0;  // nothing to move: success
  EXPECT_EQ(call(135, &io), 0);
  io.portcount = 1;
  io.buffer = nullptr;
  EXPECT_EQ(call(134, &io), 10);
  io.buffer = buf;
  io.portstart = 1;
  EXPECT_EQ(call(134, &io), 64);
}

TEST_F(Quorvel, OpenFailuresGiveBackWhatTheyTook) {
  close_board();
  const std::string path = "/dev/lumdaq1";
  std::string error;
  ASSERT_TRUE(lumsim::configure(path + "=quorvel", &error)) << error;
  auto open = [&] {
    PTR_T h = 0;
    const INT32S rc = plug->entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>(path.c_str()));
    EXPECT_EQ(h, 0u);  // no handle from a failed open
    return rc;
  };
  lumsim::fail_allocations(1);
  EXPECT_EQ(open(), 1);
  lumsim::fail_open(path, ENOENT);
  EXPECT_EQ(open(), 10);  // the record allocated first is freed again (the leak check sees it)
  lumsim::reset();
  ASSERT_TRUE(lumsim::configure(path + "=quorvel", &error)) << error;
  lumsim::Fault info;
  info.code = 0x6A04;
  lumsim::inject(info);
  EXPECT_EQ(open(), 101);
  EXPECT_EQ(lumsim::open_descriptors(path), 0);
  lumsim::clear_faults();
}

TEST_F(Quorvel, EventsAndTheDeviceTypeOfTheDigitalPorts) {
  PT_EnableEvent enable{114, 1, 1};
  EXPECT_EQ(call(77, &enable), 0);
  PT_EnableEvent other{EVT_AI_GENERAL, 1, 1};
  EXPECT_EQ(call(77, &other), 40);
  lumsim::raise_event(node, 114);
  PT_CheckEvent check{0, 100};
  ASSERT_EQ(call(78, &check), 0);
  EXPECT_EQ(check.EventType, 114u);
  EXPECT_EQ(call_null(118), 27);  // no flag to clear
  // digital I/O compares the low 16 bits of the device type
  close_board();
  lumsim::reset();
  open_board("drv_quorvel", "quorvel,type=0x1E625");
  INT8U b = 0;
  lum_struct io{};
  io.portcount = 1;
  io.buffer = &b;
  EXPECT_EQ(call(134, &io), 0);
  close_board();
  lumsim::reset();
  open_board("drv_quorvel", "quorvel,type=0x1234");
  EXPECT_EQ(call(134, &io), 24);
}

TEST_F(Quorvel, Properties) {
  struct Case {
    INT16U id;
    INT32S rc;
    INT32U value;
  };
  const Case cases[] = {{PROP_IO_BASE, 0, 0xE800}, {PROP_IRQ, 0, 11},         {PROP_DI_CHAN_COUNT, 0, 8},
                        {PROP_DO_CHAN_COUNT, 0, 8}, {PROP_DI_PORT_COUNT, 0, 1}, {PROP_DO_PORT_COUNT, 0, 1},
                        {PROP_PACER_RATE, 62, 0}};
  for (const Case& c : cases) {
    INT32U v = 0, len = 4;
    PT_DeviceGetParam g{c.id, &len, &v};
    EXPECT_EQ(call(109, &g), c.rc) << c.id;
    if (c.rc == 0) {
      EXPECT_EQ(v, c.value) << c.id;
    }
  }
  INT32U len = 0;
  PT_DeviceGetParam size_query{PROP_IO_BASE, &len, nullptr};
  EXPECT_EQ(call(109, &size_query), 0);
  EXPECT_EQ(len, 4u);
  PT_DeviceGetParam no_length{PROP_IO_BASE, nullptr, nullptr};
  EXPECT_EQ(call(109, &no_length), 10);
  INT32U v = 1;
  PT_DeviceSetParam s{};
  s.nID = PROP_IO_BASE;
  s.Length = 4;
  EXPECT_EQ(call(108, &s), 59);
  s.pData = &v;
  EXPECT_EQ(call(108, &s), 62);
}

TEST_F(Quorvel, CountsEvents) {
  ASSERT_EQ(event_start(3), 0);
  EXPECT_EQ(writes(mode_reg(3)), std::vector<uint32_t>{0x0218});
  EXPECT_EQ(writes(load_reg(3)), std::vector<uint32_t>{1});
  EXPECT_EQ(writes(cmd_reg(3), 1), (std::vector<uint32_t>{1, 4}));
  model().add_pulses(3, 1234);
  INT32U count = 0;
  ASSERT_EQ(event_read(3, &count), 0);
  EXPECT_EQ(count, 1234u);
  // an input signal keeps counting on the virtual clock
  model().set_input(3, 1000.0);
  lumsim::advance_clock(500000);
  ASSERT_EQ(event_read(3, &count), 0);
  EXPECT_EQ(count, 1734u);
}

TEST_F(Quorvel, BusyEventStartChangesNothing) {
  ASSERT_EQ(event_start(2), 0);
  lumsim::clear_logs();
  EXPECT_EQ(event_start(2), 50);
  EXPECT_EQ(accesses(), 0u);
  EXPECT_EQ(event_start(8), 7);
  INT32U count = 0;
  PT_CounterEventRead no_count{2, nullptr, nullptr};
  EXPECT_EQ(ops().event_read(handle, &no_count), 59);
  EXPECT_EQ(event_read(8, &count), 7);
  EXPECT_EQ(ops().event_start(handle, nullptr), 10);
  EXPECT_EQ(ops().event_start(0, nullptr), 3);
}

TEST_F(Quorvel, ConfigurationKeptByTheNextEventStart) {
  PT_CounterConfig bad{5, 0, 0x10, 0, 0, 0, 0, 0x0C00, 0, 0};
  EXPECT_EQ(ops().config(handle, &bad), 10);
  PT_CounterConfig cfg{5, 100, 0x10, 0x01, 0x02, 0, 0, 0x0C00, 0, 0};
  ASSERT_EQ(ops().config(handle, &cfg), 0);
  // the counter is reset with its own strobe bit only
  EXPECT_EQ(writes(kStrobe, 1), std::vector<uint32_t>{0x20});
  EXPECT_EQ(model().counter(5).mode, 0x0C13);
  EXPECT_EQ(model().counter(5).load, 100);
  EXPECT_EQ(model().counter(5).hold, 100);
  lumsim::clear_logs();
  ASSERT_EQ(event_start(5), 0);
  EXPECT_TRUE(writes(mode_reg(5)).empty());  // configuration kept
  ASSERT_EQ(reset(5), 0);
  // the flag was consumed: the next start programs the default again
  lumsim::clear_logs();
  ASSERT_EQ(event_start(5), 0);
  EXPECT_EQ(writes(mode_reg(5)), std::vector<uint32_t>{0x0218});
}

TEST_F(Quorvel, RefusedConfigurationLeavesNoFlag) {
  PT_CounterConfig bad{1, 0, 0x10, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ops().config(handle, &bad), 10);
  ASSERT_EQ(event_start(1), 0);
  EXPECT_EQ(writes(mode_reg(1)), std::vector<uint32_t>{0x0218});
}

TEST_F(Quorvel, PulseOutputRows) {
  struct Case {
    FP32 period;
    uint16_t fout;  // frequency output register (0: master clock, no output)
    uint16_t load;
  };
  const Case cases[] = {
      {0.001f, 0, 10000}, {0.01f, 0x1301, 25000}, {0.05f, 0x1400, 25000}, {0.2f, 0x1404, 20000},
      {1.0f, 0x1501, 25000}, {5.0f, 0x1600, 25000}, {50.0f, 0x1604, 50000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    ASSERT_EQ(reset(1), 0);
    ASSERT_EQ(pulse(1, c.period), 0);
    const auto k = model().counter(1);
    EXPECT_EQ(k.load, c.load);
    EXPECT_EQ(k.hold, c.load);
    EXPECT_TRUE(k.running);
    EXPECT_EQ(model().freq_output_reg(1), c.fout);
    // a divided clock is counted from output 1; the square wave has the period asked for
    EXPECT_EQ(k.mode, c.fout ? 0x0516 : 0x0016);
    EXPECT_NEAR(model().pulse_period_s(1), c.period, c.period * 1e-4);
  }
  EXPECT_EQ(pulse(1, 0.0009f), 32);
  EXPECT_EQ(pulse(1, 51.0f), 32);
  EXPECT_EQ(pulse(8, 1.0f), 7);
}

TEST_F(Quorvel, FrequencyOutputs) {
  PT_FreqOutStart out{2, 5, 0x0400};
  ASSERT_EQ(ops().freq_out_start(handle, &out), 0);
  EXPECT_EQ(model().freq_output_reg(2), 0x1404);
  EXPECT_DOUBLE_EQ(model().freq_output_hz(2), 200000.0);
  // the clock code is the shifted form only: an unshifted code would land in the divider bits
  PT_FreqOutStart unshifted{2, 5, 4};
  EXPECT_EQ(ops().freq_out_start(handle, &unshifted), 10);
  PT_FreqOutStart divider0{2, 0, 0x0400}, divider17{2, 17, 0x0400}, code8{2, 1, 0x0800}, chan4{4, 1, 0x0400};
  EXPECT_EQ(ops().freq_out_start(handle, &divider0), 10);
  EXPECT_EQ(ops().freq_out_start(handle, &divider17), 10);
  EXPECT_EQ(ops().freq_out_start(handle, &code8), 10);
  EXPECT_EQ(ops().freq_out_start(handle, &chan4), 7);
  EXPECT_EQ(model().freq_output_reg(2), 0x1404);
  EXPECT_EQ(ops().freq_out_reset(handle, 2), 0);
  EXPECT_EQ(model().freq_output_reg(2), 0);
  EXPECT_EQ(ops().freq_out_reset(handle, 8), 7);
}

TEST_F(Quorvel, ResetStopsWhatTheCounterStarted) {
  // a pulse on counter 5 (its clock on output 5) beside a measurement on pair 4 (gate clock on
  // output 6 = 4 + 5/2): resetting the pulse stops output 5 and leaves the other pair's clock
  ASSERT_EQ(pulse(5, 1.0f), 0);
  model().set_input(4, 100000.0);
  FP32 f = 0;
  ASSERT_EQ(freq_read(4, &f), 0);
  ASSERT_NE(model().freq_output_reg(5), 0);
  const uint16_t gate_clock = model().freq_output_reg(6);
  ASSERT_EQ(gate_clock, 0x1500);
  lumsim::clear_logs();
  ASSERT_EQ(reset(5), 0);
  EXPECT_EQ(writes(cmd_reg(5), 1), (std::vector<uint32_t>{0, 7}));
  EXPECT_EQ(writes(kStrobe, 1), std::vector<uint32_t>{0x20});
  EXPECT_FALSE(model().counter(5).running);
  EXPECT_EQ(model().freq_output_reg(5), 0);
  EXPECT_EQ(model().freq_output_reg(6), gate_clock);
  // the measurement of pair 4 resets both counters and its gate clock
  lumsim::clear_logs();
  ASSERT_EQ(reset(4), 0);
  EXPECT_EQ(writes(kStrobe, 1), (std::vector<uint32_t>{0x10, 0x20}));
  EXPECT_EQ(model().freq_output_reg(6), 0);
  // an odd counter has no partner: no write for a counter beyond it
  model().set_input(6, 100000.0);
  ASSERT_EQ(freq_read(6, &f), 0);
  lumsim::clear_logs();
  ASSERT_EQ(reset(7), 0);
  EXPECT_EQ(writes(kStrobe, 1), std::vector<uint32_t>{0x80});
  EXPECT_EQ(reset(8), 7);
  // the counters can be used again
  EXPECT_EQ(event_start(5), 0);
  EXPECT_EQ(pulse(4, 1.0f), 0);
}

}  // namespace

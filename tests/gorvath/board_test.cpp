// drv_gorvath's properties, counter 0, digital ports and output events on the simulated board.
#include <cmath>
#include <cstring>
#include <limits>

#include "gorvath.h"

namespace gorvtest {
namespace {

constexpr uint32_t kPacer1 = 0x32, kPacer2 = 0x34, kTimerCtrl = 0x36, kCounter0 = 0x30;

// Keeps the order of the accesses, which matters because control word and counter bytes form a
// sequence. The range test works because counter 0 has the lowest of the four offsets and the
// control register the highest.
std::vector<Access> timer_writes(const std::vector<Access>& all) {
  std::vector<Access> out;
  for (const Access& a : all)
    if (a.off >= kCounter0 && a.off <= kTimerCtrl) out.push_back(a);
  return out;
}

// ------------------------------------------------------------------ output clock (14)

TEST_F(Gorvath, FixedOutputClocksLeaveThePacerAlone) {
  open();
  // Bits 5 and 6 choose the output clock: 0x20 is 5 MHz and 0x40 is 10 MHz. The seeded 0x1B
  // belongs to other functions in the same register and must survive both changes.
  model().write(kClock, 2, 0x001B);
  lumsim::clear_logs();
  float rate = 5e6f;
  ASSERT_EQ(set_prop(PROP_AO_CLOCK_RATE, &rate, 4), 0);
  // The complete list is compared, so a write to one of the pacer counters would fail here.
  EXPECT_EQ(writes(), (std::vector<Access>{{kClock, 2, 0x003B}}));
  float got = 0;
  INT32U len = 4;
  ASSERT_EQ(get_prop(PROP_AO_CLOCK_RATE, &got, &len), 0);
  EXPECT_EQ(got, 5e6f);
  rate = 1e7f;
  ASSERT_EQ(set_prop(PROP_AO_CLOCK_RATE, &rate, 4), 0);
  EXPECT_EQ(model().clock_reg(), 0x005B);
  ASSERT_EQ(get_prop(PROP_AO_CLOCK_RATE, &got, &len), 0);
  EXPECT_EQ(got, 1e7f);
}

TEST_F(Gorvath, PacedOutputClockLoadsBothCounters) {
  open();
  // Starts with the 10 MHz clock selected, so that the change to the pacer has to clear bit 6.
  model().write(kClock, 2, 0x0047);
  lumsim::clear_logs();
  float rate = 1000.0f;
  ASSERT_EQ(set_prop(PROP_AO_CLOCK_RATE, &rate, 4), 0);
  // Each counter gets its control word, then the low and the high byte of its divisor. The
  // divisors are 2 and 0x1388 = 5000, and 10 MHz / (2 * 5000) gives 1000 Hz.
  std::vector<Access> want = {{kTimerCtrl, 2, 0x76}, {kPacer1, 2, 2},    {kPacer1, 2, 0},
                              {kTimerCtrl, 2, 0xB6}, {kPacer2, 2, 0x88}, {kPacer2, 2, 0x13}};
  EXPECT_EQ(timer_writes(writes()), want);
  EXPECT_EQ(model().clock_reg(), 0x0007);
  float got = 0;
  INT32U len = 4;
  ASSERT_EQ(get_prop(PROP_AO_CLOCK_RATE, &got, &len), 0);
  EXPECT_EQ(got, 1000.0f);
  rate = 255.0f;  // a rate like any other: its own divisors
  lumsim::clear_logs();
  ASSERT_EQ(set_prop(PROP_AO_CLOCK_RATE, &rate, 4), 0);
  // 10 MHz / 255 is 39215.7, rounded to 39216. The product is compared, so the split between the
  // two counters is left open.
  EXPECT_EQ(model().timer().loaded(1) * model().timer().loaded(2), 39216u);
}

TEST_F(Gorvath, OutputClockRefusals) {
  open();
  // 3 MHz is neither one of the two fixed clocks nor a rate the pacer accepts. NaN needs a case of
  // its own because it compares false with every limit.
  for (float bad : {3e6f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 5e9f}) {
    EXPECT_EQ(set_prop(PROP_AO_CLOCK_RATE, &bad, 4), 32) << bad;
  }
  float rate = 1000.0f;
  EXPECT_EQ(set_prop(PROP_AO_CLOCK_RATE, &rate, 3), 10);
  EXPECT_EQ(set_prop(PROP_AO_CLOCK_RATE, nullptr, 4), 59);
  EXPECT_TRUE(writes().empty());
  // Both select bits set matches neither a fixed clock nor the pacer, so the getter must refuse
  // rather than report a rate.
  model().force_read(kClock, 0x0060);
  INT32U len = 4;
  EXPECT_EQ(get_prop(PROP_AO_CLOCK_RATE, &rate, &len), 10);
}

// ------------------------------------------------------------------ ranges, directions, figures

TEST_F(Gorvath, RangeTableAndChannelRangeRoundTrip) {
  open();
  AORANGESET table[6];
  // On input the length is the buffer size, on output the bytes filled: 6 entries of 16 bytes make
  // 96.
  INT32U len = sizeof table;
  ASSERT_EQ(get_prop(PROP_AO_RANGE_LIST, table, &len), 0);
  EXPECT_EQ(len, 96u);
  // Maximum first, then minimum, as in AORANGESET; the last two rows are the current ranges.
  const float want[6][2] = {{5, 0}, {10, 0}, {5, -5}, {10, -10}, {20, 0}, {20, 4}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(table[i].usGainCount, 6);
    EXPECT_EQ(table[i].usAOType, i < 4 ? 0 : 1);
    EXPECT_EQ(table[i].fAOMax, want[i][0]);
    EXPECT_EQ(table[i].fAOMin, want[i][1]);
  }
  // One byte short of the table: the call is refused and the length stays as passed.
  len = 95;
  EXPECT_EQ(get_prop(PROP_AO_RANGE_LIST, table, &len), 10);
  EXPECT_EQ(len, 95u);

  AORANGESET set{0, 0, 1, 2, 20.0f, 4.0f};
  ASSERT_EQ(set_prop(PROP_AO_CHAN_RANGE, &set, 16), 0);
  AORANGESET got{};
  // The channel is an input even when reading: the getter looks it up in the caller's record.
  got.usChan = 2;
  len = 16;
  ASSERT_EQ(get_prop(PROP_AO_CHAN_RANGE, &got, &len), 0);
  EXPECT_EQ(got.usGainCount, 6);
  EXPECT_EQ(got.usAOType, 1);
  EXPECT_EQ(got.fAOMin, 4.0f);
  got.usChan = 4;
  EXPECT_EQ(get_prop(PROP_AO_CHAN_RANGE, &got, &len), 7);
  len = 15;
  EXPECT_EQ(get_prop(PROP_AO_CHAN_RANGE, &got, &len), 10);
  AORANGESET bad{0, 0, 1, 2, 25.0f, 0.0f};
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &bad, 16), 32);
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &set, 15), 10);
}

// Both directions live in register 0x2A, next to the clock bits. The value 0x00 makes a port an
// input and sets its bit, 3 for port 0 and 4 for port 1; 0xFF makes it an output and clears the
// bit. 0x7F is neither and is refused, without undoing the port already handled.
TEST_F(Gorvath, PortDirectionsAreAppliedPortByPort) {
  open();
  INT8U dir[2] = {0x00, 0x7F};
  EXPECT_EQ(set_prop(PROP_DIO_PORT_DIR, dir, 2), 10);
  EXPECT_EQ(model().clock_reg(), 0x0008) << "port 0 was applied before port 1 was refused";
  INT8U got[2] = {9, 9};
  INT32U len = 2;
  ASSERT_EQ(get_prop(PROP_DIO_PORT_DIR, got, &len), 0);
  EXPECT_EQ(got[0], 0x00);
  EXPECT_EQ(got[1], 0x00);
  INT8U swap[2] = {0xFF, 0x00};
  ASSERT_EQ(set_prop(PROP_DIO_PORT_DIR, swap, 2), 0);
  EXPECT_EQ(model().clock_reg(), 0x0010);
  for (const Access& a : writes()) EXPECT_EQ(a.width, 1u) << "byte read-modify-write of 0x2A";
  lumsim::clear_logs();
  // One byte cannot describe two ports, so the length is refused before port 0 is touched.
  EXPECT_EQ(set_prop(PROP_DIO_PORT_DIR, swap, 1), 10);
  EXPECT_TRUE(writes().empty());
}

TEST_F(Gorvath, FiguresAndIdentity) {
  open();
  struct Want {
    INT16U id;
    INT32U value;
  };
  for (Want w : {Want{PROP_IO_BASE, 0xE800}, Want{PROP_IRQ, 11}, Want{PROP_PCI_BUS, 1}, Want{PROP_PCI_SLOT, 5},
                 Want{PROP_DI_CHAN_COUNT, 16}, Want{PROP_DO_CHAN_COUNT, 16}, Want{PROP_DI_PORT_COUNT, 2},
                 Want{PROP_DO_PORT_COUNT, 2}, Want{PROP_FEATURE_FLAGS, 33}}) {
    INT32U v = 0, len = 4;
    ASSERT_EQ(get_prop(w.id, &v, &len), 0) << w.id;
    EXPECT_EQ(v, w.value) << w.id;
  }
  float rate = 0;
  INT32U len = 4;
  ASSERT_EQ(get_prop(PROP_MAX_AI_RATE, &rate, &len), 0);
  EXPECT_EQ(rate, 1e7f);
  // 62 answers an unknown id as well as an attempt to set a property that can just be read. A null
  // data pointer gives 59, a null length pointer 10.
  EXPECT_EQ(get_prop(99, &rate, &len), 62);
  EXPECT_EQ(get_prop(PROP_IO_BASE, nullptr, &len), 59);
  EXPECT_EQ(get_prop(PROP_IO_BASE, &rate, nullptr), 10);
  EXPECT_EQ(set_prop(PROP_IO_BASE, &rate, 4), 62);
}

// ------------------------------------------------------------------ counter 0

TEST_F(Gorvath, EventCountingCountsPulsesAndRestartsFromZero) {
  open();
  PT_CounterEventStart st{0, 0};
  ASSERT_EQ(call(30, &st), 0);
  // The counter is loaded with 0xFFFF, low and high byte, between two control words. Bit 6 of the
  // register at 0x06 is set last.
  std::vector<Access> want = {{kClock, 1, 0x03}, {kTimerCtrl, 1, 0x30}, {kCounter0, 1, 0xFF},
                              {kCounter0, 1, 0xFF}, {kTimerCtrl, 1, 0x00}, {0x06, 1, 0x40}};
  EXPECT_EQ(writes(), want);
  model().pulse_counter(10);
  INT16U ovf = 9;
  INT32U count = 0;
  PT_CounterEventRead rd{0, &ovf, &count};
  ASSERT_EQ(call(31, &rd), 0);
  EXPECT_EQ(count, 10u);
  // Reading again without new pulses must give the same total, so a read neither restarts the
  // counter nor adds the old count twice.
  ASSERT_EQ(call(31, &rd), 0);
  EXPECT_EQ(count, 10u);
  for (int i = 0; i < 7; ++i) {  // through the first wrap, read more often than every 65536 pulses
    model().pulse_counter(10000);
    ASSERT_EQ(call(31, &rd), 0);
  }
  // 70010 is 65536 + 4474. The 16-bit counter alone could show no more than the remainder, so the
  // driver has to add the wrap it noticed between two reads.
  EXPECT_EQ(count, 70010u);
  EXPECT_EQ(ovf, 0);
  ASSERT_EQ(call(30, &st), 0);
  model().pulse_counter(3);
  ASSERT_EQ(call(31, &rd), 0);
  EXPECT_EQ(count, 3u) << "a new start counts from zero";
  PT_CounterEventRead nul{0, nullptr, &count};
  EXPECT_EQ(call(31, &nul), 59);
  // The board offers counter 0 alone; number 1 is refused with 7.
  PT_CounterEventStart other{1, 0};
  EXPECT_EQ(call(30, &other), 7);
}

struct PulseCase {
  float period;
  INT32S rc;
  // Divisor expected in counter 0; not looked at in the rows that are refused.
  INT32U divisor;
};

TEST_F(Gorvath, PulseOutputDivisorsAndTheirBounds) {
  open();
  // The divisor is the period times 10 MHz: 1 ms gives 10000. It has to fit 16 bits, so 6.5535 ms
  // with 65535 is the longest period and 65536 is refused. At the low end 2 is accepted, while
  // 1.4e-7 s gives 1.4 and is refused.
  for (PulseCase c : {PulseCase{2e-7f, 0, 2}, PulseCase{1e-3f, 0, 10000}, PulseCase{6.5535e-3f, 0, 65535},
                      PulseCase{6.5536e-3f, 32, 0}, PulseCase{1.4e-7f, 32, 0}}) {
    // The seeds set the event counting state: the low two bits must change from 01 to 10 with 0x0C
    // kept, and bit 6 at 0x06 must be cleared with bit 0 kept.
    model().write(kClock, 1, 0x0D);
    model().write(0x06, 1, 0x41);
    lumsim::clear_logs();
    PT_CounterPulseStart p{};
    p.counter = 0;
    p.period = c.period;
    EXPECT_EQ(call(34, &p), c.rc) << c.period;
    // Checked for refused periods too: the clock source and the counter input are already switched
    // when the divisor is found out of bounds.
    EXPECT_EQ(model().clock_reg() & 0xFF, 0x0E) << "internal clock selected first";
    EXPECT_EQ(model().counter_select(), 0x01);
    auto t = timer_writes(writes());
    if (c.rc == 0) {
      // Low byte before high byte: 10000 is 0x2710, so 0x10 is written and then 0x27.
      EXPECT_EQ(t, (std::vector<Access>{{kTimerCtrl, 1, 0x36}, {kCounter0, 1, c.divisor & 0xFF},
                                        {kCounter0, 1, c.divisor >> 8}}));
    } else {
      EXPECT_TRUE(t.empty());
    }
  }
  lumsim::clear_logs();
  // Periods that are not positive numbers are refused with 10 before the first register write,
  // unlike the out-of-bounds ones above.
  for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    PT_CounterPulseStart p{};
    p.period = bad;
    EXPECT_EQ(call(34, &p), 10);
  }
  EXPECT_TRUE(writes().empty());
}

// The count of 4 is read before the reset. The 100 pulses sent afterwards must not show, so a read
// after the reset returns the kept total. FID 35 takes the counter number by value, not a record.
TEST_F(Gorvath, ResetParksTheCounterAndFreezesTheCount) {
  open();
  PT_CounterEventStart st{0, 0};
  ASSERT_EQ(call(30, &st), 0);
  model().pulse_counter(4);
  INT16U ovf = 0;
  INT32U count = 0;
  PT_CounterEventRead rd{0, &ovf, &count};
  ASSERT_EQ(call(31, &rd), 0);
  lumsim::clear_logs();
  ASSERT_EQ(call(35, PTR_T(0)), 0);
  EXPECT_EQ(writes(), (std::vector<Access>{{kTimerCtrl, 1, 0x39}, {kCounter0, 1, 0}, {kCounter0, 1, 0}}));
  model().pulse_counter(100);
  ASSERT_EQ(call(31, &rd), 0);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(call(35, PTR_T(1)), 7);
}

// ------------------------------------------------------------------ digital ports

TEST_F(Gorvath, DigitalPortsShareOneWordRegister) {
  open();
  lum_struct s{};
  // Port 0 is the low byte of the word at 0x3E and port 1 the high byte, so {0x12, 0x34} becomes
  // 0x3412. Both ports travel in a single driver request.
  INT8U both[2] = {0x12, 0x34};
  s.portstart = 0;
  s.portcount = 2;
  s.buffer = both;
  ASSERT_EQ(call(135, &s), 0);
  EXPECT_EQ(writes(), (std::vector<Access>{{0x3E, 2, 0x3412}}));
  auto dio = lumsim::requests(LUM_IOC_DIO);
  ASSERT_EQ(dio.size(), 1u);
  EXPECT_EQ(dio[0].as<lum_struct>().type, DIO_WRITE_DO_PORTS);
  INT8U one = 0x56;
  s.portstart = 1;
  s.portcount = 1;
  s.buffer = &one;
  lumsim::clear_logs();
  ASSERT_EQ(call(135, &s), 0);
  // Writing port 1 alone still writes the whole word, so port 0's last output 0x12 has to be
  // merged in.
  EXPECT_EQ(writes(), (std::vector<Access>{{0x3E, 2, 0x5612}}));
  INT8U rb[2] = {0, 0};
  s.portstart = 0;
  s.portcount = 2;
  s.buffer = rb;
  // FID 136 returns what was last output to the ports.
  ASSERT_EQ(call(136, &s), 0);
  EXPECT_EQ(rb[0], 0x12);
  EXPECT_EQ(rb[1], 0x56);
  INT8U dir[2] = {0x00, 0xFF};  // port 0 input
  ASSERT_EQ(set_prop(PROP_DIO_PORT_DIR, dir, 2), 0);
  model().set_input(0, 0xA5);
  INT8U in[2] = {0, 0};
  s.buffer = in;
  // Port 0, now an input, returns the level applied from outside; port 1, still an output, returns
  // the 0x56 written earlier.
  ASSERT_EQ(call(134, &s), 0);
  EXPECT_EQ(in[0], 0xA5);
  EXPECT_EQ(in[1], 0x56);
  s.portcount = 0;
  EXPECT_EQ(call(134, &s), 64);
  s.portcount = 1;
  s.buffer = nullptr;
  EXPECT_EQ(call(135, &s), 59);
}

// ------------------------------------------------------------------ open and raw ports

TEST_F(Gorvath, RawPortsStayInsideTheRegisterWindow) {
  open();
  INT16U w = 0;
  // The window is 64 bytes long: a word at 62 ends on its last byte, while one at 63 would reach
  // past it. The 64 expected below is a result code, not an offset.
  PT_ReadPortWord rd{62, &w};
  EXPECT_EQ(call(29, &rd), 0);
  rd.port = 63;
  EXPECT_EQ(call(29, &rd), 64);
  PT_WritePortWord wr{0x12, 0x0005};
  EXPECT_EQ(call(27, &wr), 0);
  EXPECT_EQ(model().control(), 0x0005);
  // The port is still 63 here, so the answer 59 shows that the result pointer is checked before
  // the window.
  rd.WordData = nullptr;
  EXPECT_EQ(call(29, &rd), 59);
  EXPECT_EQ(call_null(29), 10);
}

// Calls the plug-in's entry directly because the fixture's open is meant for opens that succeed.
// The three failures come at successive stages: no such node, no memory, and a refused device
// information request. The later two must close the descriptor again, and the handle variable
// stays 0 throughout.
TEST_F(Gorvath, OpenFailuresReleaseWhatTheyTook) {
  std::string error;
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq1=gorvath", &error)) << error;
  const lumtest::Plugin& p = lumtest::plugin("drv_gorvath");
  PTR_T h = 0;
  EXPECT_EQ(p.entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq9")), 3);
  lumsim::fail_allocations(1);
  EXPECT_EQ(p.entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq1")), 1);
  EXPECT_EQ(lumsim::open_descriptors("/dev/lumdaq1"), 0) << "the node is closed again";
  lumsim::Fault f;
  f.code = LUM_IOC_DEVINFO;
  lumsim::inject(f);
  EXPECT_EQ(p.entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq1")), 101);
  EXPECT_EQ(lumsim::open_descriptors("/dev/lumdaq1"), 0);
  EXPECT_EQ(h, 0u);
}

// ------------------------------------------------------------------ events

TEST_F(Gorvath, OutputEventFamily) {
  open();
  PT_EnableEvent en{0x1234, 1, 1};
  EXPECT_EQ(call(77, &en), 0) << "any type may be enabled";
  // The event type decides the answer: 0x1004 is refused with 40, while 0x2004 can be checked.
  // Clearing has its own rule, as FID 118 refuses 0x2004 but takes 0x2005.
  PT_CheckEvent chk{0x1004, 0};
  EXPECT_EQ(call(78, &chk), 40);
  chk.EventType = 0x2004;
  EXPECT_EQ(call(78, &chk), 0);
  EXPECT_EQ(call(118, PTR_T(0x2004)), 40);
  EXPECT_EQ(call(118, PTR_T(0x2005)), 0);
  struct ErrCase {
    int err;
    INT32S rc;
  };
  // The errno of a failed request selects the result: EINVAL gives 40, EFAULT 67 and EIO 101.
  // Enabling and clearing must translate it alike.
  for (ErrCase e : {ErrCase{EINVAL, 40}, ErrCase{EFAULT, 67}, ErrCase{EIO, 101}}) {
    // Drops the faults of the previous round, which would otherwise still be in place for the same
    // request codes.
    lumsim::clear_faults();
    lumsim::Fault f;
    f.code = LUM_IOC_ENABLE_EVENT;
    f.err = e.err;
    lumsim::inject(f);
    EXPECT_EQ(call(77, &en), e.rc) << e.err;
    f.code = LUM_IOC_CLEAR_FLAG;
    lumsim::inject(f);
    EXPECT_EQ(call(118, PTR_T(0x2006)), e.rc) << e.err;
  }
  lumsim::clear_faults();
}

}  // namespace
}  // namespace gorvtest

// drv_kalvor's frame rows and counters: open, register failures, digital ports, events, counter 0.
#include <cerrno>

#include "kalvor.h"

namespace kalvor {
namespace {

using lumsim::Fault;

// Drives the simulated board through the plugin's numbered calls and compares return codes,
// printed messages, register writes and model state. Apart from the open-failure case, each test
// opens the board, fills a parameter struct, passes it to call() and then looks at the outputs or
// the model. raw_open bypasses the fixture's open, because that case needs the code and handle of
// an open that fails. Injected faults make chosen kernel requests fail.
class KalvorBoard : public KalvorTest {};

INT32S raw_open(const lumtest::Plugin& p, PTR_T* h, const char* path) {
  return p.entry(0, reinterpret_cast<PTR_T>(h), reinterpret_cast<PTR_T>(path));
}

// a board that does not answer the information request is not opened
TEST_F(KalvorBoard, OpenFailuresReleaseEverything) {
  const lumtest::Plugin& p = lumtest::plugin("drv_kalvor");
  std::string error;
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=kalvor", &error)) << error;
  Fault f;
  f.code = LUM_IOC_DEVINFO;
  lumsim::inject(f);
  PTR_T h = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(raw_open(p, &h, "/dev/lumdaq0"), 101);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DeviceInit Error!\n");
  EXPECT_EQ(h, 0u);
  // The device itself opened here and only the information request failed, so a count of 0 shows
  // the descriptor was closed on the way out.
  EXPECT_EQ(lumsim::open_descriptors(), 0);
  lumsim::clear_faults();

  lumsim::fail_open("/dev/lumdaq0", ENOENT);
  testing::internal::CaptureStdout();
  EXPECT_EQ(raw_open(p, &h, "/dev/lumdaq0"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DLL_DeviceOpen Error!\n");
  EXPECT_EQ(h, 0u);
}

TEST_F(KalvorBoard, RefusedRegisterAccessPrintsAndReadsAllOnes) {
  open();
  Fault f;
  f.code = LUM_IOC_PORT_READ;
  lumsim::inject(f);
  PT_ReadPortWord r{6, nullptr};
  INT16U v = 0;
  r.WordData = &v;
  testing::internal::CaptureStdout();
  // The call still reports success, so the printed line and 0xFFFF are the only signs of the
  // refused read.
  EXPECT_EQ(call(29, &r), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "uInpw Error!\n");
  EXPECT_EQ(v, 0xFFFF);
}

TEST_F(KalvorBoard, DigitalOutputsGoThroughTheKernel) {
  open();
  INT8U out[2] = {0x5A, 0xA5};
  lum_struct s{};
  s.portstart = 0;
  s.portcount = 2;
  s.buffer = out;
  ASSERT_EQ(call(135, &s), 0);
  EXPECT_EQ(kal().do_latch(0), 0x5A);
  EXPECT_EQ(kal().do_latch(1), 0xA5);
  kal().set_di(1, 0x33);
  INT8U in[1] = {0};
  s.portstart = 1;
  s.portcount = 1;
  s.buffer = in;
  ASSERT_EQ(call(134, &s), 0);
  EXPECT_EQ(in[0], 0x33);
  // Ports are 0 and 1, so a start of 2 is one past the end.
  s.portstart = 2;
  EXPECT_EQ(call(134, &s), 64);
}

TEST_F(KalvorBoard, RefusedEventCheckAnswersTheRequestsValue) {
  open();
  PT_EnableEvent en{EVT_AI_GENERAL, 1, 1};
  ASSERT_EQ(call(77, &en), 0);
  // With the event enabled and raised, the -5 below can only come from the refused request.
  lumsim::raise_event(node, EVT_AI_GENERAL);
  Fault f;
  f.code = LUM_IOC_CHECK_EVENT;
  f.ret = -5;
  lumsim::inject(f);
  PT_CheckEvent e{};
  e.EventType = EVT_AI_GENERAL;
  e.Milliseconds = 0;
  EXPECT_EQ(call(78, &e), -5);
  EXPECT_EQ(call(118, static_cast<PTR_T>(EVT_AI_LOW_HALF_READY)), 40);
}

TEST_F(KalvorBoard, CounterZeroCountsAndPulses) {
  open();
  PT_CounterEventStart s{0, 0};
  ASSERT_EQ(call(30, &s), 0);
  kal().pulses(10);
  INT32U count = 0;
  // Starts at 9 so that the 0 expected below must have been written by the read.
  INT16U ovf = 9;
  PT_CounterEventRead r{0, &ovf, &count};
  ASSERT_EQ(call(31, &r), 0);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(ovf, 0);
  s.counter = 1;
  EXPECT_EQ(call(30, &s), 7);

  PT_CounterPulseStart p{};
  p.period = 0.01f;
  lumsim::clear_logs();
  ASSERT_EQ(call(34, &p), 0);
  // 10000 is 0x2710, sent low byte 0x10 first, then 0x27.
  EXPECT_EQ(writes({0x1E, 0x18}), (std::vector<Write>{{0x1E, 0x36}, {0x18, 0x10}, {0x18, 0x27}}));  // 10000 at 1 MHz
  // NaN compares false with every limit, so a plain range comparison could let it through.
  p.period = std::nanf("");
  EXPECT_EQ(call(34, &p), 10);
  EXPECT_EQ(call_null(34), 10);
}

TEST_F(KalvorBoard, PulseChecksTheBoardResetDoesNot) {
  open(0xC341);
  PT_CounterPulseStart p{};
  p.period = 0.01f;
  EXPECT_EQ(call(34, &p), 24);
  EXPECT_EQ(call(35, static_cast<PTR_T>(0)), 0);
  EXPECT_EQ(call(35, static_cast<PTR_T>(1)), 7);
}

}  // namespace
}  // namespace kalvor

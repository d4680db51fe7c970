// drv_jexil analog input: 16-bit samples and scaling, the polled conversion without any
// per-type delay, and the interrupt acquisition with the Jexil's FIFO and rate limit.
#include <cmath>
#include <cstring>
#include <vector>

#include "jexil.h"

namespace {

using jexil::JexilTest;

// ------------------------------------------------------------------ scaling (FID 6)

struct ScaleCase {
  const char* name;
  INT16U raw;
  float max_volt;
  INT16U offset;
  float volts;
};

// The expected volts are (raw - offset) * max_volt / 32768 for bipolar rows and raw * max_volt /
// 65536 for unipolar ones. For example, 0xC000 at 10 V is (49152 - 32768) * 10 / 32768 = 5 V, and
// 0x4000 unipolar is 16384 * 10 / 65536 = 2.5 V.
const ScaleCase kScales[] = {
    {"bipolar_zero", 0x8000, 5.0f, 32768, 0.0f},
    {"bipolar_top", 0xFFFF, 5.0f, 32768, 4.99985f},
    {"bipolar_bottom", 0x0000, 5.0f, 32768, -5.0f},
    {"bipolar_half", 0xC000, 10.0f, 32768, 5.0f},
    {"top_bits_are_sample", 0xF800, 5.0f, 32768, 4.6875f},  // no 12-bit mask
    {"unipolar_top", 0xFFFF, 10.0f, 0, 9.99985f},
    {"unipolar_quarter", 0x4000, 10.0f, 0, 2.5f},
};

class AiScale : public JexilTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(AiScale, ScalesOver65536CodesWhateverMaxCountSays) {
  const ScaleCase& c = GetParam();
  open();
  // Using either value as the divisor would give a wrong result: 4096 is the 12-bit code count,
  // and 0 would divide by zero.
  for (INT16U max_count : {INT16U(4096), INT16U(0)}) {
    float v = -99.0f;
    PT_AIScale r{c.raw, c.max_volt, max_count, c.offset, &v};
    ASSERT_EQ(call(6, &r), 0);
    // The tolerance covers the table's rounding to five decimals.
    EXPECT_NEAR(v, c.volts, 5e-6) << "MaxCount " << max_count;
  }
  EXPECT_TRUE(lumsim::requests().empty());  // scaling does not touch the board
}

INSTANTIATE_TEST_SUITE_P(Jexil, AiScale, ::testing::ValuesIn(kScales),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ polled input

TEST_F(JexilTest, VoltageInReadsTheWhole16BitWordAndScalesIt) {
  open();
  // On the +-5 V range, 2.5 V is 32768 + 2.5 / 5 * 32768 = 49152, the 0xC000 expected below.
  model().set_voltage(3, 2.5);
  PT_AIConfig cfg{3, 0};  // channel 3, +-5 V
  ASSERT_EQ(call(3, &cfg), 0);
  EXPECT_EQ(model().range_byte(3), 0x00);
  // Drops the accesses made by the configuration, so the checks on offsets 8 and 9 see the two
  // conversions alone.
  lumsim::clear_logs();

  INT16U raw = 0;
  PT_AIBinaryIn bin{3, 0, &raw};
  ASSERT_EQ(call(5, &bin), 0);
  EXPECT_EQ(raw, 0xC000);

  float v = 0.0f;
  PT_AIVoltageIn in{3, 0, 0, &v};
  ASSERT_EQ(call(7, &in), 0);
  EXPECT_FLOAT_EQ(v, 2.5f);

  // no settling reads of offset 8 and no write to 9 before a conversion
  EXPECT_EQ(reads(8), 0u);
  EXPECT_EQ(writes_to(9), 0u);
  // One trigger for the binary read and one for the voltage read.
  EXPECT_EQ(model().triggers(), 2u);
}

TEST_F(JexilTest, UnipolarRangeUsesNoOffset) {
  open();
  model().set_voltage(5, 7.5);
  PT_AIConfig cfg{5, 16};  // 0 to 10 V
  ASSERT_EQ(call(3, &cfg), 0);
  EXPECT_EQ(model().range_byte(5), 0x10);
  float v = 0.0f;
  PT_AIVoltageIn in{5, 16, 0, &v};
  ASSERT_EQ(call(7, &in), 0);
  // Allows an error of one code, about 0.00015 V. The sample is 7.5 / 10 * 65536 = 49152, and
  // subtracting a bipolar offset from it would miss by far more.
  EXPECT_NEAR(v, 7.5f, 10.0 / 65536);
}

// ------------------------------------------------------------------ interrupt acquisition

class JexilFai : public JexilTest {
 protected:
  void SetUp() override {
    JexilTest::SetUp();
    // Holds more samples than the largest count started in these tests, 2048.
    buf.assign(8192, 0);
  }
  // The samples arrive in buf after this call has returned, which is why buf belongs to the
  // fixture and not to the helper.
  INT32S start_single(INT32U rate, INT32U count, INT16U chan = 0) {
    PT_FAIIntStart r{};
    r.SampleRate = rate;
    r.chan = chan;
    r.gain = 0;
    r.buffer = buf.data();
    r.count = count;
    r.IntrCount = 1;
    return call(57, &r);
  }
  INT32S start_scan(INT32U rate, INT16U nchan, INT32U count) {
    // Every channel gets gain 0. Keeping the list in a member leaves GainList valid after the
    // helper returns.
    gains.assign(nchan, 0);
    PT_FAIIntScanStart r{};
    r.SampleRate = rate;
    r.NumChans = nchan;
    r.StartChan = 0;
    r.GainList = gains.data();
    r.buffer = buf.data();
    r.count = count;
    r.IntrCount = 1;
    return call(58, &r);
  }
  std::vector<INT16U> buf, gains;
};

struct StartCase {
  const char* name;
  bool scan;
  INT16U nchan;
  INT32U rate;
  INT32U count;
  INT32S rc;
};

// A count must be a multiple of the 512-sample half FIFO: 1536 is three halves, while 1000 gives
// 34. A scan count must also divide by the channels, and 1024 / 3 leaves 1. The scan rows apply
// the 200000 limit to SampleRate as passed, not multiplied by the two channels.
const StartCase kStarts[] = {
    {"rate_at_limit", false, 1, 200000, 1024, 0},
    {"rate_above_limit", false, 1, 200001, 1024, 22},
    {"count_three_halves", false, 1, 1000, 1536, 0},
    {"count_one_half", false, 1, 1000, 512, 0},
    {"count_not_half_fifo_multiple", false, 1, 1000, 1000, 34},
    {"count_taviro_half_ok", false, 1, 1000, 2048, 0},
    {"scan_at_limit", true, 2, 200000, 1024, 0},
    {"scan_above_limit", true, 2, 200001, 1024, 22},
    {"scan_count_not_multiple_of_channels", true, 3, 1000, 1024, 34},
    {"scan_no_channels", true, 0, 1000, 1024, 7},
};

class FaiStart : public JexilFai, public ::testing::WithParamInterface<StartCase> {};

TEST_P(FaiStart, AsksTheKernelNoBusyQuestionAndUsesHalfFifo512) {
  const StartCase& c = GetParam();
  open();
  INT32S rc = c.scan ? start_scan(c.rate, c.nchan, c.count) : start_single(c.rate, c.count);
  EXPECT_EQ(rc, c.rc);
  EXPECT_TRUE(lumsim::requests(LUM_IOC_INT_BUSY).empty());
  EXPECT_TRUE(lumsim::requests(LUM_IOC_INT_SCAN_BUSY).empty());
  auto starts = lumsim::requests(c.scan ? LUM_IOC_INT_SCAN_START : LUM_IOC_INT_START);
  if (c.rc != 0) {
    // A refused start must fail in the plug-in, before any request reaches the kernel.
    EXPECT_TRUE(starts.empty());
    return;
  }
  ASSERT_EQ(starts.size(), 1u);
  auto rq = starts[0].as<lum_int_user>();
  EXPECT_EQ(rq.half_fifo_size, 512);
  EXPECT_EQ(rq.bufsize, c.count);
  EXPECT_EQ(rq.samplerate, c.rate);
  // Stops the accepted acquisition, so none is still running when the test ends.
  EXPECT_EQ(call_null(129), 0);
}

INSTANTIATE_TEST_SUITE_P(Jexil, FaiStart, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JexilFai, StartWithConverterBusyReturns50) {
  open();
  // Makes the converter look busy through the control register, with no acquisition started by
  // this handle.
  model().force_control_bits(0x02);
  EXPECT_EQ(start_single(1000, 1024), ERR_COUNTER_BUSY);
  EXPECT_TRUE(lumsim::requests(LUM_IOC_INT_START).empty());
}

// the stop request and the counter writes of a terminate: mode 4, BCD, count 0 on counters 1, 2
const std::vector<jexil::Write> kStopWrites = {{30, 0x79}, {26, 0}, {26, 0}, {30, 0xB9}, {28, 0}, {28, 0}};

TEST_F(JexilFai, TerminateOnAFreshHandleStillStops) {
  open();
  EXPECT_EQ(call_null(129), 0);
  EXPECT_EQ(lumsim::requests(LUM_IOC_FAI_STOP).size(), 1u);
  // The writes are compared in order: each counter gets its control word at offset 30, then two
  // zero bytes for its count.
  EXPECT_EQ(writes({26, 28, 30}), kStopWrites);
  // Without this the second stop, through the other identifier, would be counted together with the
  // first.
  lumsim::clear_logs();
  EXPECT_EQ(call_null(65), 0);
  EXPECT_EQ(lumsim::requests(LUM_IOC_FAI_STOP).size(), 1u);
}

// The injected fault makes the kernel reject the stop request. The counters may be written only
// after that request succeeds, so none of their offsets may show a write.
TEST_F(JexilFai, RefusedStopReturns101WithoutCounterWrites) {
  open();
  lumsim::Fault f;
  f.code = LUM_IOC_FAI_STOP;
  lumsim::inject(f);
  EXPECT_EQ(call_null(129), ERR_DRIVER_IO);
  EXPECT_TRUE(writes({26, 28, 30}).empty());
}

TEST_F(JexilFai, TransferOfAHalfScalesSixteenBitSamples) {
  open();
  model().set_voltage(0, -2.5);
  ASSERT_EQ(start_single(1000, 1024), 0);
  // 512 samples fill the first half of the 1024-sample buffer, the part that the transfer below
  // converts.
  ASSERT_EQ(lumsim::advance(node, 512), 512u);
  // The 99 V filler exposes any element that the transfer leaves unwritten.
  std::vector<float> volts(512, 99.0f);
  INT16U overrun = 0;
  PT_FAITransfer t{0, volts.data(), 1, 0, 512, &overrun};
  ASSERT_EQ(call(64, &t), 0);
  // -2.5 V on +-5 V is 32768 - 16384 = 16384, or 0x4000.
  EXPECT_EQ(buf[0], 0x4000);
  for (size_t i = 0; i < volts.size(); ++i) ASSERT_FLOAT_EQ(volts[i], -2.5f) << i;
  EXPECT_EQ(call_null(129), 0);
}

}  // namespace

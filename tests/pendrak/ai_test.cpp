// drv_pendrak open and polled input: the reset at open, each variant's ranges, settling reads,
// the conversion and its time-out, channel wrap, scaling and the null checks.
#include <cmath>

#include "pendrak.h"

namespace {

using pendrak::PendrakTest;
using pendrak::Write;

// Calls entry 0 directly and compares the whole write log, so an additional, missing or reordered
// register write at open fails the test.
TEST_F(PendrakTest, OpenResetsTheControlRegistersWithoutAskingTheKernel) {
  plug = &lumtest::plugin("drv_pendrak");
  std::string error;
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=pendrak_h", &error)) << error;
  node = "/dev/lumdaq0";
  ASSERT_EQ(plug->entry(0, reinterpret_cast<PTR_T>(&handle), reinterpret_cast<PTR_T>(node.c_str())), 0);
  EXPECT_EQ(writes(), (std::vector<Write>{{0x00, 0}, {0x02, 0}, {0x08, 0}, {0x09, 0}, {0x0A, 0}}));
  EXPECT_TRUE(reqs(LUM_IOC_DEVINFO).empty());
}

TEST_F(PendrakTest, FailedOpenPrintsAndLeavesTheHandle) {
  plug = &lumtest::plugin("drv_pendrak");
  std::string error;
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=pendrak_h", &error)) << error;
  lumsim::fail_open("/dev/lumdaq0", ENOENT);
  // A marker value: a failed open must leave the caller's handle untouched, so it is compared
  // after both failures.
  PTR_T h = 0x5A5A;
  testing::internal::CaptureStdout();
  INT32S rc = plug->entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq0"));
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DLL_DeviceOpen Error!\n");
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(h, 0x5A5Au);

  // The second way to fail is a refused allocation. The descriptor count then shows that neither
  // failed open has left the device open.
  lumsim::fail_allocations(1);
  EXPECT_EQ(plug->entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq0")), -1);
  EXPECT_EQ(h, 0x5A5Au);
  EXPECT_EQ(lumsim::open_descriptors(), 0);
}

// Runs the test below once for each variant, with the variant as its parameter.
class Ranges : public PendrakTest, public testing::WithParamInterface<pendrak::Variant> {};

// every code of the variant converts a voltage at half its full scale back to that voltage; the
// next code is refused
TEST_P(Ranges, EveryCodeOfTheVariantScalesItsOwnFullScale) {
  const pendrak::Variant& v = GetParam();
  open(v.model, v.type);
  const lumsim::PendrakVariant* hw = lumsim::pendrak_variant(v.type);
  ASSERT_NE(hw, nullptr);
  for (INT16U code = 0; code <= v.highest_code; ++code) {
    const double fs = hw->full_scale[code];
    model().set_voltage(3, fs / 2);
    ASSERT_EQ(ai_config(3, code), 0) << code;
    FP32 volts = 0;
    ASSERT_EQ(ai_volts(3, code, &volts), 0) << code;
    // On a bipolar 12-bit range one code is 2 * fs / 4096 = fs / 2048, so the reading may be off
    // by one code: about 2.4 mV at 5 V.
    EXPECT_NEAR(volts, fs / 2, fs / 2048 + 1e-6) << "code " << code;
  }
  // The configuration and the voltage read each check the code themselves, so both have to refuse
  // it.
  EXPECT_EQ(ai_config(3, INT16U(v.highest_code + 1)), ERR_INVALID_GAIN);
  FP32 volts = 0;
  EXPECT_EQ(ai_volts(3, INT16U(v.highest_code + 1), &volts), ERR_INVALID_GAIN);
}

INSTANTIATE_TEST_SUITE_P(Pendrak, Ranges, testing::ValuesIn(pendrak::variants()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PendrakTest, ConfigWritesMuxBeforeCheckingAndSettlesByVariant) {
  open("pendrak_hg", 34);
  // The fifth entry repeats the first because only the two low bits of the code select the delay:
  // 4 & 3 = 0.
  const INT16U expected[] = {24, 24, 139, 1299, 24};  // wDelayPendrakHG[code & 3] - 1
  for (INT16U code = 0; code < 5; ++code) {
    lumsim::clear_logs();
    ASSERT_EQ(ai_config(5, code), 0);
    EXPECT_EQ(reads(0x08, 4), expected[code]) << code;
    // The channel goes into both halves of the multiplexer byte, so input 5 is written as 0x55,
    // followed by the range code.
    EXPECT_EQ(writes(), (std::vector<Write>{{0x02, 0x55}, {0x01, code}, {0x08, 0}}));
  }
  lumsim::clear_logs();
  EXPECT_EQ(ai_config(5, 12), ERR_INVALID_GAIN);
  // The multiplexer has already moved to input 5 when the range is refused, so a failed
  // configuration still changes the hardware.
  EXPECT_EQ(writes(), (std::vector<Write>{{0x02, 0x55}}));  // the multiplexer first

  ASSERT_EQ(set_variant(109), 0);
  lumsim::clear_logs();
  ASSERT_EQ(ai_config(5, 3), 0);
  // Code 3 takes 29 reads on this variant, against 1299 on variant 34: the delay depends on the
  // variant as well as on the code.
  EXPECT_EQ(reads(0x08, 4), 29u);
}

// the module needs its settling reads after a range change: fewer would show as an error
TEST_F(PendrakTest, ConversionsFollowTheSettlingReads) {
  struct Row {
    const char* model;
    uint32_t variant;
    INT16U code;
    unsigned reads;  // status reads the range needs
  } rows[] = {{"pendrak_hg", 34, 2, 139}, {"pendrak_hg", 34, 3, 1299}, {"pendrak_h", 109, 2, 29}};
  for (const Row& r : rows) {
    open(r.model, r.variant);
    const double fs = lumsim::pendrak_variant(r.variant)->full_scale[r.code];
    model().set_voltage(1, fs / 4);
    // The model now needs exactly the number of reads the driver makes, so the first reading has
    // to be correct.
    model().set_settling(r.reads, 100);
    ASSERT_EQ(ai_config(1, r.code), 0);
    FP32 v = 0;
    ASSERT_EQ(ai_volts(1, r.code, &v), 0);
    EXPECT_NEAR(v, fs / 4, fs / 2048 + 1e-9) << r.model << " code " << r.code;
    model().set_settling(r.reads + 1, 100);  // one read short: the error shows
    ASSERT_EQ(ai_config(1, r.code), 0);
    ASSERT_EQ(ai_volts(1, r.code, &v), 0);
    // The error has to exceed fs / 40, about 50 times the tolerance used above, so a rounding
    // difference cannot pass for missing settling.
    EXPECT_GT(std::fabs(v - fs / 4), fs / 40) << r.model << " code " << r.code;
    // Each row names its own model and variant, so the board is closed and the simulator reset
    // before the next one is opened.
    close_board();
    lumsim::reset();
  }
}

TEST_F(PendrakTest, ScanConfigSettlesEveryConversionForItsSlowestRange) {
  open("pendrak_hg", 34);
  // Input 0 gets the slow code 3 and input 1 the fast code 0. The slow one comes first, so a
  // driver that kept the delay of the last input would be caught.
  INT16U gains[] = {3, 0};
  PT_MAIConfig mc{2, 0, gains};
  ASSERT_EQ(call(9, &mc), 0);
  model().set_busy_reads(1);
  lumsim::clear_logs();
  INT16U word = 0;
  PT_AIBinaryIn in{0, 0, &word};
  ASSERT_EQ(call(5, &in), 0);
  EXPECT_EQ(reads(0x08, 1), 2u + 1299u);  // busy, ready, then the settling reads of code 3
}

TEST_F(PendrakTest, ConversionTimesOutButStoresTheSample) {
  open();
  model().set_voltage(6, 0.0);
  ASSERT_EQ(ai_config(6, 0), 0);
  INT16U word = 0;
  PT_AIBinaryIn in{6, 0, &word};
  // One busy read more than the 2048 polls the driver makes before it gives up.
  model().set_busy_reads(2049);
  lumsim::clear_logs();
  EXPECT_EQ(call(5, &in), ERR_TIMEOUT);
  // The sample sits above the 4-bit channel number: 0x800 << 4 | 6 = 0x8006. It is stored even
  // though the call reports a time-out.
  EXPECT_EQ(word, 0x8006);  // data 0x800, channel 6
  EXPECT_EQ(writes({0x09, 0x00}), (std::vector<Write>{{0x09, 0}, {0x00, 0}}));
  // All 2048 polls are used up and the 29 settling reads still follow, 2077 in total.
  EXPECT_EQ(reads(0x08, 1), 2048u + 29u);

  model().set_busy_reads(1);
  word = 0;
  EXPECT_EQ(call(5, &in), 0);
  EXPECT_EQ(word, 0x8006);
  // Any other field is as in the successful call above, so the trigger mode alone causes the
  // refusal.
  in.TrigMode = 1;
  EXPECT_EQ(call(5, &in), ERR_FUNCTION_NOT_SUPPORTED);
  FP32 v = 1;
  model().set_busy_reads(2049);
  EXPECT_EQ(ai_volts(6, 0, &v), ERR_TIMEOUT);
  // The binary read keeps its sample on a time-out, but the voltage read leaves the caller's value
  // alone.
  EXPECT_EQ(v, 1.0f);  // no voltage from an unfinished conversion
}

TEST_F(PendrakTest, ConversionBeforeAnyConfigurationTakesNoSettlingReads) {
  open();
  INT16U word = 0;
  PT_AIBinaryIn in{0, 0, &word};
  ASSERT_EQ(call(5, &in), 0);
  EXPECT_EQ(reads(0x08), 2u);  // busy once, then ready; no count below zero
}

TEST_F(PendrakTest, ScanConfigWrapsPastTheLastInputAndKeepsTheInputCount) {
  open();
  INT16U gains[] = {0, 1, 2, 3};
  PT_MAIConfig mc{4, 14, gains};
  ASSERT_EQ(call(9, &mc), 0);
  // Each input is selected and given its range in turn: 14, 15, then 0 and 1 after the wrap at 16.
  // The last write sets the scan limits, the final input in the high half and the first in the low
  // half, hence 0x1E.
  EXPECT_EQ(writes({0x02, 0x01}), (std::vector<Write>{{0x02, 0xEE}, {0x01, 0}, {0x02, 0xFF}, {0x01, 1},
                                                      {0x02, 0x00}, {0x01, 2}, {0x02, 0x11}, {0x01, 3},
                                                      {0x02, 0x1E}}));
  // readings follow the multiplexer: 14, 15, 0, 1
  INT16U words[4] = {};
  PT_MAIBinaryIn mb{4, 14, 0, words};
  ASSERT_EQ(call(10, &mb), 0);
  // The low four bits of each word hold the input it was taken from.
  EXPECT_EQ((std::vector<int>{words[0] & 0xF, words[1] & 0xF, words[2] & 0xF, words[3] & 0xF}),
            (std::vector<int>{14, 15, 0, 1}));
  EXPECT_EQ(ai_config(15, 0), 0);  // still 16 inputs
}

TEST_F(PendrakTest, DifferentialModeAllowsEightInputs) {
  open();
  ASSERT_EQ(set_prop(PROP_AI_CHAN_CONFIG, {1}), 0);
  // The property changes only the driver's view, so the simulated module has to be switched
  // separately to match.
  model().set_differential(true);
  EXPECT_EQ(ai_config(8, 0), ERR_INVALID_CHANNEL);
  EXPECT_EQ(ai_config(7, 0), 0);
  INT16U gains[] = {0, 0, 0, 0};
  PT_MAIConfig mc{4, 6, gains};
  ASSERT_EQ(call(9, &mc), 0);
  // Four inputs from 6 wrap at 8 and end at 1, so the limits are 0x16. With 16 inputs the scan
  // would have ended at 9.
  EXPECT_EQ(writes({0x02}).back(), (Write{0x02, 0x16}));
  // The gain array has only four entries, so a count of nine must be refused before the list is
  // read.
  PT_MAIConfig too_many{9, 0, gains};
  EXPECT_EQ(call(9, &too_many), ERR_INVALID_CHANNEL);
  ASSERT_EQ(set_prop(PROP_AI_CHAN_CONFIG, {0}), 0);
  EXPECT_EQ(ai_config(15, 0), 0);
}

// One call of the scaling function. The voltage is compared only when the expected result is 0.
struct ScaleCase {
  INT16U reading;
  FP32 max_volt;
  INT16U max_count, offset;
  INT32S rc;
  FP32 volts;
};

TEST_F(PendrakTest, ScaleTable) {
  open();
  // The channel bits are dropped first, then volts = (code - offset) * max_volt / (max_count + 1 -
  // offset). 0xFFF0 gives code 4095 and 2047 * 10 / 2048 = 9.9951. The last row has a zero
  // denominator, 2047 + 1 - 2048; the row before it is refused because count and offset are equal.
  const ScaleCase cases[] = {
      {0x8005, 5.0f, 4095, 2048, 0, 0.0f},     {0x0000, 5.0f, 4095, 2048, 0, -5.0f},
      {0xFFF0, 10.0f, 4095, 2048, 0, 9.9951f}, {0x8000, 10.0f, 4095, 0, 0, 5.0f},
      {0x8000, 5.0f, 2048, 2048, ERR_INVALID_SCALE, 0}, {0x8000, 5.0f, 2047, 2048, ERR_INVALID_SCALE, 0},
  };
  for (const ScaleCase& c : cases) {
    FP32 v = 0;
    PT_AIScale r{c.reading, c.max_volt, c.max_count, c.offset, &v};
    EXPECT_EQ(call(6, &r), c.rc) << c.reading;
    if (c.rc == 0) {
      EXPECT_NEAR(v, c.volts, 1e-3) << c.reading;
    }
  }
  PT_AIScale no_result{0x8000, 5.0f, 4095, 2048, nullptr};
  EXPECT_EQ(call(6, &no_result), ERR_INVALID_PARAM);
}

TEST_F(PendrakTest, NullRecordsAndResultsAreRefused) {
  open();
  // The handle is valid here, so the missing record alone leads to the error.
  for (INT32U fid : {3u, 5u, 6u, 7u, 9u, 10u, 11u, 14u, 15u, 16u, 17u, 30u, 31u, 32u, 33u, 34u, 57u, 58u, 59u, 60u,
                     63u, 64u, 77u, 78u, 108u, 109u})
    EXPECT_EQ(call_null(fid), ERR_INVALID_PARAM) << "FID " << fid;
  PT_AIBinaryIn bin{0, 0, nullptr};
  EXPECT_EQ(call(5, &bin), ERR_INVALID_PARAM);
  PT_AIVoltageIn vin{0, 0, 0, nullptr};
  EXPECT_EQ(call(7, &vin), ERR_INVALID_PARAM);
  // These two ids also get a null record, yet the answer is that the function is not supported.
  EXPECT_EQ(plug->entry(65, handle, 0), ERR_FUNCTION_NOT_SUPPORTED);
  EXPECT_EQ(plug->entry(146, handle, 0), ERR_FUNCTION_NOT_SUPPORTED);

  // a null handle: 3, before any register is touched
  PT_AIConfig cfg{0, 0};
  lumsim::clear_logs();
  for (INT32U fid : {3u})
    EXPECT_EQ(plug->entry(fid, 0, reinterpret_cast<PTR_T>(&cfg)), ERR_INVALID_HANDLE);
  // Handle and argument are both zero, and the handle error is the one reported.
  for (INT32U fid : {118u, 129u}) EXPECT_EQ(plug->entry(fid, 0, 0), ERR_INVALID_HANDLE);
  PT_FAICheck chk{};
  EXPECT_EQ(plug->entry(63, 0, reinterpret_cast<PTR_T>(&chk)), ERR_INVALID_HANDLE);
  // The log was cleared before the null-handle calls, so an empty log shows that none of them
  // reached the device.
  EXPECT_TRUE(lumsim::requests().empty());
}

}  // namespace

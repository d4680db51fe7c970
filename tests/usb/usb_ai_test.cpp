// Polled analog input of drv_mirsk and drv_nevrel: gain codes, channel pairs and the scan
// walk, single and block readings, the firmware's own codes, scaling.
#include <cmath>

#include "usb_fixture.h"

namespace usbtest {
namespace {

// Runs the analog input calls of both USB drivers against a simulated firmware that records each
// transfer and supplies the answers. A test opens one form of a module, sets the channel pairs and
// gains, then reads codes or volts and compares the results with the payload words sent. Requests
// 1 and 6 carry the gains of one input and of a scan, 2 and 4 ask for one reading and for a block.
// The pair mask is kept by the driver and shapes later requests, so it must be set before them.
// Tests that count transfers clear the record first.
class Input : public UsbTest, public ::testing::WithParamInterface<Form> {
 protected:
  INT32S config(INT16U chan, INT16U gain) const {
    PT_AIConfig r{chan, gain};
    return call(3, &r);
  }
  INT32S read(INT16U chan, INT16U trig, INT16U* out) const {
    PT_AIBinaryIn r{chan, trig, out};
    return call(5, &r);
  }
  INT32S scan_gains(INT16U start, INT16U num, std::vector<INT16U> gains) const {
    PT_MAIConfig r{num, start, gains.data()};
    return call(9, &r);
  }
};

TEST_P(Input, GainCodesOfTheModuleAreAcceptedAndNoOthers) {
  open_form(GetParam());
  // Codes 0 to 4 hold for both modules and 16 to 19 for the Nevrel alone; the loop runs past them
  // to catch the gap and the upper end. A refused code must not reach the module.
  for (INT16U code = 0; code <= 40; ++code) {
    const bool valid = code <= 4 || (form.nevrel && code >= 16 && code <= 19);
    fw().clear_transfers();
    EXPECT_EQ(config(0, code), valid ? 0 : ERR_INVALID_GAIN) << "gain " << code;
    EXPECT_EQ(fw().transfers(2, 1).size(), valid ? 1u : 0u) << "gain " << code;
    if (valid) {
      EXPECT_EQ(fw().input_gain(0), code);
    }
    EXPECT_EQ(scan_gains(0, 1, {code}), valid ? 0 : ERR_INVALID_GAIN) << "scan gain " << code;
  }
  EXPECT_EQ(config(16, 0), ERR_INVALID_CHANNEL);
  expect_lock_free();
}

// Naming either input of a pair marks both: 0x0002 becomes 0x0003 and 0x8000 becomes 0xC000. Bits
// above 15 are dropped, so 0x10001 also ends as 0x0003.
TEST_P(Input, ChannelPairsCompleteAndReachTheModuleWithTheNextRange) {
  open_form(GetParam());
  if (!form.pairs) {
    EXPECT_EQ(set_prop32(PROP_AI_CHAN_CONFIG, 3), ERR_PROPERTY_NOT_SUPPORTED);
    return;
  }
  const std::pair<uint32_t, uint16_t> cases[] = {{0x0002, 0x0003}, {0x8000, 0xC000}, {0x5555, 0xFFFF},
                                                  {0x10001, 0x0003}};
  for (auto [set, stored] : cases) {
    fw().clear_transfers();
    ASSERT_EQ(set_prop32(PROP_AI_CHAN_CONFIG, set), 0);
    EXPECT_TRUE(fw().transfers().empty()) << "nothing is sent when the property is set";
    std::vector<uint8_t> v;
    ASSERT_EQ(get_prop(PROP_AI_CHAN_CONFIG, &v, 4), 0);
    EXPECT_EQ(v[0] | v[1] << 8, stored);
  }
  ASSERT_EQ(set_prop32(PROP_AI_CHAN_CONFIG, 0x000C), 0);  // inputs 2 and 3 differential
  // The stored mask travels as the third word of the next gain request, here 0x000C, and the
  // firmware takes it over from there.
  ASSERT_EQ(config(3, 1), 0);
  auto p = last_payload(2, 1);
  EXPECT_EQ(w16(p, 0), 2) << "the odd input of a pair is sent as the even one";
  EXPECT_EQ(w16(p, 4), 0x000C);
  EXPECT_EQ(fw().chan_config(), 0x000C);
  INT16U r = 0;
  // A single reading needs the same mapping, otherwise it would ask for the negative side of the
  // pair.
  ASSERT_EQ(read(3, 0, &r), 0);
  EXPECT_EQ(w16(last_payload(2, 2), 0), 2);
}

TEST_P(Input, TheFirstFormSendsTheOddInputItself) {
  open_form(GetParam());
  ASSERT_EQ(config(3, 1), 0);
  EXPECT_EQ(w16(last_payload(2, 1), 0), 3);
  // The mask word is what makes the request 6 bytes long; a form without pairs sends 4.
  EXPECT_EQ(last_payload(2, 1).size(), form.pairs ? 6u : 4u);
}

struct Walk {
  uint16_t mask;
  uint16_t start, num;
  INT32S rc;
  // Physical first and last input of the request. The last can be lower than the first when the
  // scan wraps; for refused scans neither is compared.
  uint16_t start_sent, stop_sent;
};

// A pair counts as one channel and is addressed by its even input. With mask 0xFFFF, start 5 and 8
// channels the walk is 4, 6, 8, 10, 12, 14, 0, 2, so 4 and 2 are sent. Mask 0x0003 leaves 15
// channels, which is why a scan of 16 is refused.
TEST_P(Input, AScanWalksLogicalChannelsAndWrapsAtInput15) {
  open_form(GetParam());
  if (!form.pairs) GTEST_SKIP() << "no pairs on the first form";
  const Walk walks[] = {
      {0x0003, 1, 2, 0, 0, 2},    {0x0003, 0, 15, 0, 0, 15}, {0x0003, 0, 16, ERR_INVALID_CHANNEL, 0, 0},
      {0x0000, 14, 4, 0, 14, 1},  {0xC000, 13, 2, 0, 13, 14}, {0x0000, 16, 1, ERR_INVALID_CHANNEL, 0, 0},
      {0xFFFF, 5, 8, 0, 4, 2},    {0x0000, 0, 16, 0, 0, 15},
  };
  for (const Walk& w : walks) {
    SCOPED_TRACE(::testing::Message() << "mask " << w.mask << " start " << w.start << " num " << w.num);
    ASSERT_EQ(set_prop32(PROP_AI_CHAN_CONFIG, w.mask), 0);
    fw().clear_transfers();
    // All 16 gains are nonzero, so a gain copied from beyond the scan length would be seen in the
    // payload, where those words must be 0.
    EXPECT_EQ(scan_gains(w.start, w.num, std::vector<INT16U>(16, 1)), w.rc);
    std::vector<INT16U> readings(16, 0xEEEE);
    PT_MAIBinaryIn in{w.num, w.start, 0, readings.data()};
    EXPECT_EQ(call(10, &in), w.rc);
    if (w.rc != 0) {
      EXPECT_TRUE(fw().transfers().empty());
      continue;
    }
    auto gains = last_payload(2, 6);
    EXPECT_EQ(w16(gains, 0), w.start_sent);
    EXPECT_EQ(w16(gains, 6), w.stop_sent);
    for (unsigned k = w.num; k < 16; ++k) EXPECT_EQ(w16(gains, 8 + 2 * k), 0) << "gain beyond the scan";
    auto ask = last_payload(2, 4);
    EXPECT_EQ(w16(ask, 0), w.start_sent);
    EXPECT_EQ(w16(ask, 6), w.stop_sent);
  }
  ASSERT_EQ(set_prop32(PROP_AI_CHAN_CONFIG, 0), 0);
}

TEST_P(Input, BlockReadingsComeInScanOrder) {
  open_form(GetParam());
  // Every input gets its own voltage, so a block returned in the order of input numbers would not
  // match.
  for (unsigned i = 0; i < 16; ++i) fw().set_input(i, 0.25 * i);
  ASSERT_EQ(scan_gains(14, 4, {0, 0, 0, 0}), 0);
  std::vector<INT16U> readings(4, 0);
  PT_MAIBinaryIn in{4, 14, 0, readings.data()};
  ASSERT_EQ(call(10, &in), 0);
  const unsigned inputs[] = {14, 15, 0, 1};
  for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(readings[k], fw().convert(inputs[k], 0)) << k;
  EXPECT_EQ(last_payload(2, 4).size(), form.pairs ? 8u : 6u);
  // These codes differ from the ranges set above on purpose. Input 15 carries 3.75 V and was
  // converted with code 0; scaled with code 4, twice the range, it comes out near 7.5 V.
  std::vector<INT16U> gains = {0, 4, 1, 0};
  std::vector<FP32> volts(4, 0);
  PT_MAIVoltageIn vin{4, 14, gains.data(), 0, volts.data()};
  ASSERT_EQ(call(11, &vin), 0);
  // each position is scaled with its own code of the call, whatever the module's ranges are
  const double span = form.nevrel ? 65536.0 : 2048.0, mid = form.nevrel ? 32768.0 : 2048.0;
  // Full-scale volts of the four codes passed in, in scan order.
  const double full[] = {5.0, 10.0, 2.5, 5.0};
  for (unsigned k = 0; k < 4; ++k)
    EXPECT_NEAR(volts[k], (readings[k] - mid) * full[k] / (form.nevrel ? span / 2 : span), 1e-4) << k;
  expect_lock_free();
}

TEST_P(Input, ChecksComeInTheirOrderAndSendNothing) {
  open_form(GetParam());
  testing::internal::CaptureStdout();
  // Each call breaks several rules at once, and the code returned tells which is checked first.
  // For a single reading that is the pointer, then the channel, then the trigger mode.
  EXPECT_EQ(read(20, 2, nullptr), form.nevrel ? ERR_NULL_POINTER : ERR_INVALID_PARAM);
  INT16U r = 0;
  EXPECT_EQ(read(20, 2, &r), ERR_INVALID_CHANNEL);
  EXPECT_EQ(read(0, 2, &r), ERR_INVALID_TRIGGER_MODE);
  // The text may still sit in the stdio buffer and would be missing from the capture. It is
  // expected once: the call with the null pointer fails before the channel is reported.
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), form.nevrel ? "Lumetric: chan: 20\n" : "");
  PT_MAIBinaryIn none{0, 0, 2, &r};
  EXPECT_EQ(call(10, &none), ERR_INVALID_CHANNEL) << "count before the trigger mode";
  PT_MAIBinaryIn trig{1, 0, 2, &r};
  EXPECT_EQ(call(10, &trig), ERR_INVALID_TRIGGER_MODE);
  PT_MAIConfig nogains{1, 0, nullptr};
  EXPECT_EQ(call(9, &nogains), form.nevrel ? ERR_NULL_POINTER : ERR_BAD_ADDRESS);
  INT16U gain0 = 0;
  PT_MAIConfig one{1, 0, &gain0};
  lumsim::fail_allocations(1);
  EXPECT_EQ(call(9, &one), ERR_MEMORY_ALLOC) << "the working copy of the gains";
  FP32 volts = 0;
  PT_MAIVoltageIn vin{1, 0, &gain0, 0, &volts};
  lumsim::fail_allocations(1, 1);
  EXPECT_EQ(call(11, &vin), ERR_MEMORY_ALLOC) << "the readings";
  EXPECT_EQ(call_null(3), ERR_INVALID_PARAM);
  EXPECT_EQ(call_null(5), ERR_INVALID_PARAM);
  // The gain is judged before the result pointer, which is null here as well.
  PT_AIVoltageIn badgain{0, 5, 0, nullptr};
  EXPECT_EQ(call(7, &badgain), ERR_INVALID_GAIN);
  PT_AIVoltageIn novolts{0, 0, 0, nullptr};
  EXPECT_EQ(call(7, &novolts), ERR_NULL_POINTER);
  // Covers every call above, so the failed allocations also happen before anything is sent.
  EXPECT_TRUE(fw().transfers().empty());
}

// A nonzero code in the answer becomes the return value of the call, and the caller's reading
// stays untouched. For the block, 0x00010005 is cut to 5.
TEST_P(Input, TheFirmwaresOwnCodeIsTheResult) {
  open_form(GetParam());
  INT16U r = 0x5555;
  fw().inject(fault(2, 3, 1, 0, -1, 7, -1, 0));
  EXPECT_EQ(read(0, 0, &r), 7);
  EXPECT_EQ(r, 0x5555) << "no reading on a refused conversion";
  fw().inject(fault(2, 5, 1, 0, -1, 0x00010005, -1, 0));
  PT_MAIBinaryIn in{1, 0, 0, &r};
  EXPECT_EQ(call(10, &in), 5) << "the low 16 bits of the block's code";
  // a reading wider than the converter keeps its converter's bits
  std::vector<uint8_t> wide(8, 0);
  // The reading sits at byte 4 of the answer and is wider than either converter. The Mirsk masks
  // it to 12 bits, 0x0FFF, while the Nevrel keeps 16.
  fw().wire().put32(wide.data(), 4, 0xFFFF);
  fw().inject(fault(2, 3, 1, 0, -1, -1, -1, 0, wide));
  ASSERT_EQ(read(0, 0, &r), 0);
  EXPECT_EQ(r, form.nevrel ? 0xFFFF : 0x0FFF);
  expect_lock_free();
}

TEST_P(Input, VoltsOfAnInputFollowTheGainOfTheCall) {
  open_form(GetParam());
  fw().set_input(2, 2.5);
  ASSERT_EQ(config(2, 0), 0);
  FP32 v = 0;
  PT_AIVoltageIn in{2, 0, 0, &v};
  ASSERT_EQ(call(7, &in), 0);
  EXPECT_NEAR(v, 2.5, 0.003);
  if (form.nevrel) {
    ASSERT_EQ(config(2, 16), 0);
    PT_AIVoltageIn uni{2, 16, 0, &v};
    ASSERT_EQ(call(7, &uni), 0);
    EXPECT_NEAR(v, 2.5, 0.001);
  }
}

TEST_P(Input, AnOutputWiredToAnInputIsMeasured) {
  open_form(GetParam());
  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);
  ASSERT_EQ(ao_volts(0, 4.0f), 0);
  fw().wire_loopback(0, 5);
  ASSERT_EQ(config(5, 4), 0);
  FP32 v = 0;
  PT_AIVoltageIn in{5, 4, 0, &v};
  ASSERT_EQ(call(7, &in), 0);
  // The metered output is the closer reference: one 12-bit step of the 10 V range is about 0.0049
  // V. The nominal 4 V gets more room, since the output has its own error.
  EXPECT_NEAR(v, fw().meter(0), 0.006);
  EXPECT_NEAR(v, 4.0, 0.01);
}

struct ScaleCase {
  const char* name;
  // The result pointer is null in the table; the loop points it at its own variable.
  PT_AIScale rec;
  INT32S rc;
  float volts;  // expected, or the untouched value
};

// Volts are (count - offset) * range / (maximum + 1 - offset). For the bipolar case that is 1024 *
// 5 / 2048 = 2.5. A maximum of 2048 with offset 2049 makes the divisor 0 and is refused, and so is
// a maximum equal to the offset.
TEST_P(Input, ScalingCodesToVolts) {
  open_form(GetParam());
  const bool nev = form.nevrel;
  const ScaleCase cases[] = {
      {"bipolar", {3072, 5.0f, 4095, 2048, nullptr}, 0, 2.5f},
      {"unipolar", {32768, 10.0f, 65535, 0, nullptr}, 0, nev ? 5.0f : 0.0f},  // Mirsk keeps 12 bits: 0
      {"masked", {0xFFFF, 5.0f, 4095, 2048, nullptr}, 0, nev ? 75.0f : 2047.0f * 5.0f / 2048.0f},
      {"count_is_offset", {100, 5.0f, 2048, 2048, nullptr}, ERR_INVALID_SCALE, -42.0f},
      {"zero_denominator", {100, 5.0f, 2048, 2049, nullptr}, ERR_INVALID_SCALE, -42.0f},
  };
  for (ScaleCase c : cases) {
    SCOPED_TRACE(c.name);
    // A refused scale must leave this value in place, which the comparison at the end of the loop
    // checks.
    FP32 out = -42.0f;
    c.rec.voltage = &out;
    EXPECT_EQ(call(6, &c.rec), c.rc);
    if (std::string(c.name) == "unipolar" && !nev) {
      EXPECT_EQ(out, 0.0f);
      continue;
    }
    // The Nevrel keeps all 16 bits and does not clamp: 63487 * 5 / 2048 is about 155 V, far
    // outside the range. The expected value is computed here, not taken from the table.
    if (std::string(c.name) == "masked" && nev) {
      EXPECT_NEAR(out, (65535.0 - 2048.0) * 5.0 / 2048.0, 1e-3);
      continue;
    }
    EXPECT_NEAR(out, c.volts, 1e-5);
  }
  PT_AIScale novolts{0, 5.0f, 4095, 2048, nullptr};
  EXPECT_EQ(call(6, &novolts), ERR_NULL_POINTER);
}

INSTANTIATE_TEST_SUITE_P(Forms, Input, ::testing::ValuesIn(all_forms()), form_name);

}  // namespace
}  // namespace usbtest

// drv_pendrak outputs, counters, properties, digital I/O and raw ports on the simulated module.
#include <cmath>
#include <functional>
#include <limits>

#include "pendrak.h"

namespace {

using pendrak::PendrakTest;
using pendrak::Write;

// ---------------------------------------------------------------- outputs

TEST_F(PendrakTest, BinaryOutputSplitsTheCodeIntoNibbleAndByte) {
  open();
  EXPECT_EQ(ao_binary(0, 0x0ABC), 0);
  // 0x0ABC is split with its low nibble C in the upper half of register 0x04 and its upper eight
  // bits, 0xAB, in 0x05. The vectors are compared in order, so writing the high part first would
  // fail too.
  EXPECT_EQ(writes(), (std::vector<Write>{{0x04, 0xC0}, {0x05, 0xAB}}));
  EXPECT_EQ(model().ao_code(0), 0xABC);
  EXPECT_EQ(ao_binary(0, 0xFABC), 0);  // bits 12-15 dropped
  EXPECT_EQ(model().ao_code(0), 0xABC);
  EXPECT_EQ(ao_binary(1, 0x123), 4103);  // one output on the H module

  // Switching the variant makes output 1 valid on the handle that is already open. The log is
  // cleared afterwards so that the exact comparison sees nothing but this output's two writes.
  ASSERT_EQ(set_variant(55), 0);
  lumsim::clear_logs();
  EXPECT_EQ(ao_binary(1, 0x123), 0);
  EXPECT_EQ(writes(), (std::vector<Write>{{0x06, 0x30}, {0x07, 0x12}}));
}

TEST_F(PendrakTest, TwoOutputModuleHasBothOutputs) {
  open("pendrak", 55);
  EXPECT_EQ(ao_binary(1, 0x800), 0);
  EXPECT_EQ(model().ao_code(1), 0x800);
  // 0x800 is 2048 of 4096 codes, half of a span of about 10 V. One code is about 0.0024 V, so the
  // tolerance allows roughly four codes.
  EXPECT_NEAR(model().ao_volts(1), 5.0, 0.01);
  EXPECT_EQ(ao_binary(2, 0), 4103);
}

struct CodeStyle {
  const char* op;
  std::function<INT32S(PendrakTest&)> call;
  INT32S rc;
};

// which operations answer a bad channel or counter in the device-numbered form
TEST_F(PendrakTest, ResultStylePerOperation) {
  open();
  INT16U code = 0;
  INT16U ovf = 0;
  INT32U cnt = 0;
  FP32 freq = 0;
  // The record is taken by value and passed by address, so each operation works on its own copy.
  // Results still arrive in ovf, cnt and freq because the copy holds pointers to them.
  const auto rec = [this](INT32U fid, auto r) { return call(fid, &r); };
  const std::vector<std::pair<const char*, INT32S>> got = {
      {"AOConfig", ao_config(1, 0, 10, 0)},
      {"AOBinaryOut", ao_binary(1, 0)},
      {"AOVoltageOut", ao_volts(1, 0)},
      {"AOScale", ao_scale(16, 0, &code)},
      {"CounterEventStart", rec(30, PT_CounterEventStart{3, 0})},
      {"CounterEventRead", rec(31, PT_CounterEventRead{3, &ovf, &cnt})},
      {"CounterFreqStart", rec(32, PT_CounterFreqStart{3, 0, 0})},
      {"CounterFreqRead", rec(33, PT_CounterFreqRead{3, &freq})},
      {"CounterPulseStart", rec(34, PT_CounterPulseStart{3, 0.01f, 0, 0, 0})},
      {"CounterReset", call(35, PTR_T(3))},
  };
  // The same mistake has three answers: 7 for a bad channel, 4103, which is 7 plus 0x1000, and the
  // general 10. Callers may compare against these numbers, so the mix has to stay as it is for
  // each operation.
  const std::vector<std::pair<const char*, INT32S>> want = {
      {"AOConfig", 7},          {"AOBinaryOut", 4103},      {"AOVoltageOut", 7}, {"AOScale", 7},
      {"CounterEventStart", 4103}, {"CounterEventRead", 4103}, {"CounterFreqStart", 4103},
      {"CounterFreqRead", 10},  {"CounterPulseStart", 10},   {"CounterReset", 10},
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(plug->entry(35, 0, 3), ERR_INVALID_PARAM);  // the counter before the handle
  // Counter 0 is valid, so the same null handle now gets as far as the handle check.
  EXPECT_EQ(plug->entry(35, 0, 0), ERR_INVALID_HANDLE);
  // All the refusals above have to come before the first register access.
  EXPECT_TRUE(writes().empty());
}

TEST_F(PendrakTest, VoltageOutputChecksTheConfiguredRange) {
  open();
  EXPECT_EQ(ao_volts(0, 0.0f), 0);  // never configured: only 0.0 passes, as code 0
  EXPECT_EQ(model().ao_writes(0), 1u);
  EXPECT_EQ(model().ao_code(0), 0);
  EXPECT_EQ(ao_volts(0, 0.1f), ERR_OUTPUT_OUT_OF_RANGE);

  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);
  EXPECT_EQ(ao_volts(0, 10.0f), 0);
  // The code is volts / upper limit * 4095, so the upper limit itself gives 4095. Below, 2.5 V of
  // 5 V gives 2047.5, which is truncated to 2047.
  EXPECT_EQ(model().ao_code(0), 4095);
  EXPECT_EQ(ao_volts(0, 10.5f), ERR_OUTPUT_OUT_OF_RANGE);
  // NaN compares false with both limits, so a test written as "below the minimum or above the
  // maximum" would let it through. It needs a check that fails for NaN.
  EXPECT_EQ(ao_volts(0, std::numeric_limits<float>::quiet_NaN()), ERR_OUTPUT_OUT_OF_RANGE);
  ASSERT_EQ(ao_config(0, 0, 5.0f, 0.0f), 0);
  EXPECT_EQ(ao_volts(0, 2.5f), 0);
  EXPECT_EQ(model().ao_code(0), 2047);

  // a bipolar range: no offset term, and a negative value is held at 0, not wrapped
  ASSERT_EQ(ao_config(0, 0, 10.0f, -10.0f), 0);
  // -1 / 10 * 4095 is -409.5, truncated to -409. That is inside the configured range, so the call
  // succeeds, and the code is then raised to 0. The output held 2047 before, so reading 0 also
  // proves that a write took place.
  EXPECT_EQ(ao_volts(0, -1.0f), 0);
  EXPECT_EQ(model().ao_code(0), 0);
  INT16U code = 0;
  // The scaling call does not hold the code at 0 as the output call does. It returns -409 in 16
  // bits, which is 65536 - 409 = 65127.
  EXPECT_EQ(ao_scale(0, -1.0f, &code), 0);
  EXPECT_EQ(code, 0xFE67);  // -409 as 16 bits
  EXPECT_EQ(ao_scale(0, 5.0f, nullptr), ERR_INVALID_PARAM);
}

TEST_F(PendrakTest, SyncUpdateNeedsTheTwoOutputModule) {
  open();
  auto enable = plug->sym<INT32S (*)(PTR_T, INT32U)>("DLL_EnableSyncAO");
  auto strobe = plug->sym<INT32S (*)(PTR_T)>("DLL_WriteSyncAO");
  ASSERT_NE(enable, nullptr);
  ASSERT_NE(strobe, nullptr);
  // A flag other than 0 or 1 is refused before the module type is looked at; with a valid flag the
  // same module answers that it is not supported.
  EXPECT_EQ(enable(handle, 2), ERR_INVALID_PARAM);
  EXPECT_EQ(enable(handle, 1), ERR_BOARD_NOT_SUPPORTED);
  EXPECT_EQ(strobe(handle), ERR_BOARD_NOT_SUPPORTED);
  // The handle is checked before the module type, since the type can't be known without a device.
  EXPECT_EQ(strobe(0), ERR_INVALID_HANDLE);
  ASSERT_EQ(set_variant(55), 0);
  EXPECT_EQ(enable(handle, 1), 0);
  EXPECT_EQ(strobe(handle), 0);
  EXPECT_EQ(model().sync_strobes(), 1u);
  // Enable and strobe together leave one read at 0x0A in the log, so the update is triggered by a
  // read and not by a write.
  EXPECT_EQ(reads(0x0A, 4), 1u);

  auto range_set = plug->sym<INT32S (*)(PTR_T, PT_AOConfig*)>("user_ao_range_set");
  PT_AOConfig bad{16, 0, 5, 0};
  // The exported range call has its own answers: channel 16 is refused as a channel, and an upper
  // limit of 12 V on a valid channel is refused as a value.
  EXPECT_EQ(range_set(handle, &bad), ERR_INVALID_CHANNEL);
  PT_AOConfig wide{0, 0, 12, 0};
  EXPECT_EQ(range_set(handle, &wide), ERR_VALUE_OUT_OF_RANGE);
  PT_AOConfig ok{0, 1, 5, 0};
  EXPECT_EQ(range_set(handle, &ok), 0);
}

// ---------------------------------------------------------------- counters

TEST_F(PendrakTest, EventStartLoadsAndLatchesTheCounter) {
  open();
  PT_CounterEventStart r{2, 0};
  ASSERT_EQ(call(30, &r), 0);
  // The order is what makes the load work. The control byte 0xB0 comes first, then 0xFFFF as low
  // and high byte, and 0x80 latches the count last, so that the start has a value to measure later
  // readings from.
  EXPECT_EQ(writes(), (std::vector<Write>{{0x0A, 0}, {0x0F, 0xB0}, {0x0E, 0xFF}, {0x0E, 0xFF}, {0x0F, 0x80}}));
  EXPECT_EQ(model().timer().mode(2), 0u);
}

// pulses is the number added in this step, while count is the total expected since the start.
struct EventStep {
  uint64_t pulses;
  INT32U count;
  INT16U overflow;  // 7: left untouched
};
struct EventCase {
  const char* name;
  uint64_t before_latch;  // pulses between the load and the start's latch
  std::vector<EventStep> steps;
};

class EventReads : public PendrakTest, public testing::WithParamInterface<EventCase> {};

TEST_P(EventReads, FollowTheCounter) {
  const EventCase& c = GetParam();
  open();
  // This has to be set before the start, because load and latch both happen inside that one call.
  model().pulses_before_latch(0, c.before_latch);
  PT_CounterEventStart s{0, 0};
  ASSERT_EQ(call(30, &s), 0);
  for (const EventStep& st : c.steps) {
    model().pulses(0, st.pulses);
    // Set again for each step, so that a value left from an earlier step can't hide a missing
    // write.
    INT16U ovf = 7;
    INT32U count = 0;
    PT_CounterEventRead r{0, &ovf, &count};
    ASSERT_EQ(call(31, &r), 0);
    EXPECT_EQ(count, st.count) << "after " << st.pulses;
    EXPECT_EQ(ovf, st.overflow) << "after " << st.pulses;
  }
}

// The counter runs down from 0xFFFF. In "wraps", 5 pulses leave 0xFFFA, and 65536 - 0xFFFA = 6.
// After 65535 pulses it stands at 0, giving 65536 with no wrap yet. The next pulse takes it to
// 0xFFFF, higher than the last reading, so a wrap is counted: 65536 + 1 = 65537. Back at 0 the sum
// is 65536 + 65536 = 131072, where an OR would give 65536.
const EventCase kEventCases[] = {
    // measured from the start value; the overflow flag is not written in the first phase
    {"from_0xFFFE", 1, {{0, 0, 7}, {5, 5, 7}, {3, 8, 7}}},
    {"from_0xFFFF", 0, {{5, 6, 0}}},
    // past the wraps: 65536 per wrap seen, added (not OR-ed) to the distance from the top
    {"wraps", 0, {{5, 6, 0}, {65529, 65535, 0}, {1, 65536, 0}, {1, 65537, 0}, {65535, 131072, 0}}},
};
// GoogleTest accepts letters, digits and underscores in these names and needs them to be unique,
// which limits what the name field may hold.
INSTANTIATE_TEST_SUITE_P(Pendrak, EventReads, testing::ValuesIn(kEventCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PendrakTest, FrequencyFromCountsOverVirtualTime) {
  open();
  model().set_input_frequency(1, 1000.0);
  PT_CounterFreqStart s{1, 0, 0};
  ASSERT_EQ(call(32, &s), 0);
  // 1000 Hz for 0.5 s is 500 counts, and 500 / 0.5 s gives the 1000 Hz expected below.
  lumsim::advance_clock(500000);
  FP32 f = -1;
  PT_CounterFreqRead r{1, &f};
  ASSERT_EQ(call(33, &r), 0);
  EXPECT_FLOAT_EQ(f, 1000.0f);
  model().set_input_frequency(1, 0);
  lumsim::advance_clock(100000);
  // Set back to -1 so that the 0.0 must have been written by this call.
  f = -1;
  ASSERT_EQ(call(33, &r), 0);
  EXPECT_EQ(f, 0.0f);  // no new counts
  model().set_input_frequency(1, 2000.0);
  lumsim::advance_clock(400000);  // the last reading's time is kept: 800 counts in 0.5 s
  ASSERT_EQ(call(33, &r), 0);
  // 2000 Hz for 0.4 s is 800 counts. Dividing by those 0.4 s alone would give 2000, so 1600 shows
  // that the idle 0.1 s is part of the interval.
  EXPECT_FLOAT_EQ(f, 1600.0f);
}

struct PulseCase {
  const char* name;
  float period;
  INT8U low, high;
};

TEST_F(PendrakTest, PulseDivisorsOfThe100kHzClock) {
  open();
  // The divisor is the period times 100000, sent low byte first. One second gives 100000 =
  // 0x186A0, of which the low 16 bits, 0x86A0, are written as 0xA0 and 0x86. A huge period is held
  // at 0xFFFF and NaN becomes 0.
  const PulseCase cases[] = {
      {"1ms", 0.001f, 100, 0}, {"largest", 0.65535f, 0xFF, 0xFF}, {"one_second", 1.0f, 0xA0, 0x86},
      {"nan", std::numeric_limits<float>::quiet_NaN(), 0, 0}, {"huge", 1e30f, 0xFF, 0xFF},
  };
  for (const PulseCase& c : cases) {
    lumsim::clear_logs();
    PT_CounterPulseStart r{1, c.period, 0.5f, 0, 0};
    ASSERT_EQ(call(34, &r), 0) << c.name;
    EXPECT_EQ(writes(), (std::vector<Write>{{0x0A, 2}, {0x0F, 0x76}, {0x0D, c.low}, {0x0D, c.high}})) << c.name;
  }
  lumsim::clear_logs();
  // This operation takes the counter number itself as its argument, where the others take the
  // address of a record.
  ASSERT_EQ(call(35, PTR_T(2)), 0);
  EXPECT_EQ(writes(), (std::vector<Write>{{0x0F, 0xB9}, {0x0E, 0}, {0x0E, 0}}));
}

// ---------------------------------------------------------------- properties

TEST_F(PendrakTest, LocalPropertiesAnswerFourBytes) {
  open();
  INT32U v = 0, len = 100;
  EXPECT_EQ(get_prop(PROP_DI_CHAN_COUNT, &v, &len), 0);
  EXPECT_EQ(v, 16u);
  EXPECT_EQ(len, 4u);
  // len is the buffer size on the way in and the needed size on the way out. With 2 the call fails
  // but still reports 4, so a caller can retry with the right size.
  len = 2;
  EXPECT_EQ(get_prop(PROP_DO_PORT_COUNT, &v, &len), ERR_INVALID_PARAM);
  EXPECT_EQ(len, 4u);
  len = 4;
  EXPECT_EQ(get_prop(PROP_DI_PORT_COUNT, &v, &len), 0);
  EXPECT_EQ(v, 2u);
  EXPECT_EQ(get_prop(PROP_AI_CHAN_CONFIG, &v, &len), 0);
  EXPECT_EQ(v, 0u);
  ASSERT_EQ(set_prop(PROP_AI_CHAN_CONFIG, {1}), 0);
  EXPECT_EQ(get_prop(PROP_AI_CHAN_CONFIG, &v, &len), 0);
  // The setting is not stored as given: 1 reads back with all sixteen bits set.
  EXPECT_EQ(v, 0xFFFFu);
  EXPECT_EQ(set_prop(PROP_AI_CHAN_CONFIG, {}), ERR_INVALID_PARAM);
  EXPECT_EQ(get_prop(PROP_DI_CHAN_COUNT, nullptr, &len), ERR_INVALID_PARAM);
  EXPECT_EQ(get_prop(PROP_DI_CHAN_COUNT, &v, nullptr), ERR_INVALID_PARAM);
  EXPECT_TRUE(lumsim::requests().empty());
}

TEST_F(PendrakTest, OtherPropertiesGoToTheKernel) {
  open();
  lumsim::set_kernel_property(node, PROP_IRQ, {5, 0, 0, 0});
  INT32U v = 0, len = 4;
  EXPECT_EQ(get_prop(PROP_IRQ, &v, &len), 0);
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(reqs(LUM_IOC_GET_PARAM).size(), 1u);

  testing::internal::CaptureStdout();
  EXPECT_EQ(get_prop(PROP_IO_BASE, &v, &len), -EINVAL);  // not served by this kernel
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DLL_DeviceGetProperty Error!\n");
  // The error number of a failed request is fetched by a second request. When that fails as well
  // there is no number to negate, and the answer is -1.
  fail(LUM_IOC_LAST_ERROR, EIO, 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(get_prop(PROP_IO_BASE, &v, &len), -1);
  (void)testing::internal::GetCapturedStdout();

  EXPECT_EQ(set_prop(PROP_IO_BASE, {1, 2}), 0);  // refused by the kernel, answered 0
  EXPECT_EQ(reqs(LUM_IOC_SET_PARAM).size(), 1u);
}

TEST_F(PendrakTest, BoardTypeSelectsTheVariantForEveryOperation) {
  open("pendrak");
  EXPECT_EQ(set_variant(0x0F), ERR_INVALID_PARAM);  // no variant has this nibble
  EXPECT_EQ(set_prop(PROP_BOARD_TYPE, {}), ERR_INVALID_PARAM);
  ASSERT_EQ(set_prop(PROP_BOARD_TYPE, {0x37}), 0);  // 55
  // the range look-up follows: code 2 is +-1 V on the two-output module (+-1.25 V on H)
  model().set_voltage(0, 0.5);
  ASSERT_EQ(ai_config(0, 2), 0);
  FP32 v = 0;
  ASSERT_EQ(ai_volts(0, 2, &v), 0);
  // One code of +-1 V is 1 / 2048 V. The 0.5 V input lies 1024 codes above the middle, which the
  // +-1.25 V range would turn into 0.625 V, far outside the tolerance.
  EXPECT_NEAR(v, 0.5, 1.0 / 2048);
  INT16U codes[2] = {0, 0};
  PT_FAIDmaScanStart r{0, 1000, 2, 0, codes, nullptr, 2048};
  EXPECT_EQ(call(60, &r), ERR_INVALID_BUFFER);  // past the variant check
}

// ---------------------------------------------------------------- digital I/O and raw ports

TEST_F(PendrakTest, DigitalPortsAreWrittenDirectlyAndReadBackFromTheShadow) {
  open();
  model().set_di(1, 0x3C);
  INT8U buf[2] = {0, 0};
  lum_struct rq{};
  rq.portstart = 1;
  rq.portcount = 1;
  rq.buffer = buf;
  ASSERT_EQ(call(134, &rq), 0);
  // The buffer starts at the first requested port, so port 1 arrives in element 0.
  EXPECT_EQ(buf[0], 0x3C);
  buf[0] = 0x11;
  buf[1] = 0x22;
  rq.portstart = 0;
  rq.portcount = 2;
  ASSERT_EQ(call(135, &rq), 0);
  EXPECT_EQ(model().do_latch(0), 0x11);
  EXPECT_EQ(model().do_latch(1), 0x22);
  INT8U back[2] = {};
  rq.buffer = back;
  ASSERT_EQ(call(136, &rq), 0);
  EXPECT_EQ(back[1], 0x22);
  EXPECT_TRUE(lumsim::requests(LUM_IOC_DIO).empty());
  // Two ports from port 1 would reach port 2, one past the last. The record keeps this bad range
  // for the calls below, which shows that the handle and the module type are checked before the
  // ports.
  rq.portstart = 1;
  EXPECT_EQ(call(135, &rq), ERR_INVALID_PORT);
  EXPECT_EQ(plug->entry(134, 0, reinterpret_cast<PTR_T>(&rq)), ERR_INVALID_HANDLE);
  EXPECT_EQ(plug->entry(135, 0, reinterpret_cast<PTR_T>(&rq)), ERR_INVALID_PARAM);
  ASSERT_EQ(set_variant(34), 0);
  EXPECT_EQ(call(134, &rq), ERR_BOARD_NOT_SUPPORTED);
}

TEST_F(PendrakTest, RawByteReadIsStoredAsAWord) {
  open();
  model().set_di(0, 0x9A);
  // Filled with ones so that 0x009A proves the upper byte was cleared as well. A caller has to
  // supply a full 16-bit variable.
  INT16U w = 0xFFFF;
  PT_ReadPortByte r{0x03, &w};
  ASSERT_EQ(call(28, &r), 0);
  EXPECT_EQ(w, 0x009A);
  EXPECT_EQ(plug->entry(28, 0, reinterpret_cast<PTR_T>(&r)), ERR_INVALID_PARAM);
  PT_ReadPortByte none{0x03, nullptr};
  EXPECT_EQ(call(28, &none), ERR_INVALID_PARAM);
}

}  // namespace

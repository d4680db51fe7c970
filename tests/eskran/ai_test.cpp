// Polled input: the two variants' ranges, the multiplexer and its pointer, the conversion and
// its busy polls and settling reads, externally triggered reads and their resume.
#include <cmath>

#include "eskran.h"

namespace esktest {
namespace {

// Volts that convert to `code` on a bipolar range of full scale `fs`.
double bipolar_volts(unsigned code, double fs) { return (double(code) - 2048.0) / 2048.0 * fs; }

class AiRead : public Eskran {};

// Code 0xABC is 2748, or 700 steps above the middle, about 1.71 V on the 5 V range. The low byte
// is read first and carries the bottom four bits in its upper half; the second byte holds the top
// eight.
TEST_F(AiRead, AssemblesTheSampleFromTheTwoDataBytes) {
  open();
  ASSERT_EQ(ai_config(0, 0), 0);
  model().set_voltage(0, bipolar_volts(0xABC, 5.0));
  lumsim::clear_logs();
  INT16U v = 0;
  ASSERT_EQ(binary_in(&v), 0);
  EXPECT_EQ(v, 0xABC);
  EXPECT_EQ(reads({0, 1}), (std::vector<Reg>{{0, 0xC0}, {1, 0xAB}}));  // low byte: data nibble, channel 0
}

TEST_F(AiRead, RangeWriteSettlesAndTheNextSampleWaitsEightyReads) {
  open();
  // Leaves the converter ready at the first poll, so any further read of register 8 is a
  // deliberate delay and can be counted exactly.
  model().set_busy_reads(0);
  INT16U v = 0;
  ASSERT_EQ(binary_in(&v), 0);
  EXPECT_EQ(read_count(8), 1u) << "no range changed yet: one poll, no settling reads";

  lumsim::clear_logs();
  ASSERT_EQ(ai_config(5, 3), 0);
  // Register 2 holds the first channel in its low half and the last in its high half; 0x55
  // confines the multiplexer to channel 5, so the range written to register 1 lands there.
  EXPECT_EQ(writes(), (std::vector<Reg>{{9, 0}, {6, 0}, {2, 0x55}, {1, 3}, {8, 0}}));
  EXPECT_EQ(read_count(8), 29u);
  EXPECT_EQ(model().range(5), 3);

  lumsim::clear_logs();
  ASSERT_EQ(binary_in(&v, 5), 0);
  // One poll finds the data ready and 79 more reads let the input settle, 80 in total. The delay
  // is paid by the sample that follows a range change.
  EXPECT_EQ(read_count(8), 1u + 79u);
}

TEST_F(AiRead, GivesUpAfter2047BusyPolls) {
  open();
  INT16U v = 0x1234;
  // The last busy count that still succeeds: 2046 busy answers, then ready on poll 2047. One more
  // uses up the limit, and then neither the data registers nor the caller's value are touched.
  model().set_busy_reads(2046);
  EXPECT_EQ(binary_in(&v), 0);
  model().set_busy_reads(2047);
  lumsim::clear_logs();
  // Seeded again because the successful read above has overwritten it.
  v = 0x1234;
  EXPECT_EQ(binary_in(&v), ERR_NO_CONVERSION);
  EXPECT_EQ(v, 0x1234);
  EXPECT_EQ(read_count(8), 2047u);
  EXPECT_TRUE(reads({0, 1}).empty());
}

TEST_F(AiRead, ConvertsWhereTheMultiplexerPointsAndMovesOn) {
  open();
  for (unsigned ch = 0; ch < 16; ++ch) model().set_voltage(ch, 0.25 * ch);
  ASSERT_EQ(mai_config(0, {0, 0, 0, 0}), 0);
  // First channel 0 and last channel 3 give 0x30, which leaves the pointer at the start of the
  // block.
  EXPECT_EQ(writes({2}).back(), (Reg{2, 0x30}));
  std::vector<INT16U> seen;
  for (int i = 0; i < 5; ++i) {
    INT16U v = 0;
    // Channel 9 lies outside the configured block and is still accepted. Its 2.25 V would read as
    // 2970, so a driver that selected the channel from the argument would be caught here.
    ASSERT_EQ(binary_in(&v, 9), 0);  // the channel is only checked
    seen.push_back(v);
  }
  std::vector<INT16U> expect;
  // A step of 0.25 V is 102.4 codes, so the samples are 2048, 2150, 2253 and 2355, then 2048 again
  // after the wrap.
  for (unsigned ch : {0u, 1u, 2u, 3u, 0u}) expect.push_back(static_cast<INT16U>(2048 + std::lround(0.25 * ch / 5.0 * 2048)));
  EXPECT_EQ(seen, expect);
}

TEST_F(AiRead, ConfiguresABlockThatWrapsPastTheLastChannel) {
  open();
  ASSERT_EQ(mai_config(14, {1, 2, 3, 4}), 0);
  // Each channel is selected alone while its range is written. The last write, 0x1E, then sets the
  // scan from 14 to 1; without it the multiplexer would stay on channel 1.
  EXPECT_EQ(writes({1, 2}), (std::vector<Reg>{{2, 0xEE}, {1, 1}, {2, 0xFF}, {1, 2}, {2, 0x00}, {1, 3},
                                              {2, 0x11}, {1, 4}, {2, 0x1E}}));
  EXPECT_EQ(model().range(15), 2);
  EXPECT_EQ(model().range(1), 4);
}

struct BlockCase {
  INT16U start, num;
  INT32S expect;
};
TEST_F(AiRead, RefusesBlocksOutsideTheBoard) {
  open();
  // The start and the count are limited separately, not their sum: 16 entries from channel 15 are
  // valid because the block wraps.
  for (const BlockCase& c : {BlockCase{0, 0, ERR_INVALID_CHANNEL}, BlockCase{16, 1, ERR_INVALID_CHANNEL},
                             BlockCase{0, 17, ERR_INVALID_CHANNEL}, BlockCase{15, 16, 0}}) {
    std::vector<INT16U> gains(c.num, 0);
    PT_MAIConfig r{c.num, c.start, gains.data()};
    EXPECT_EQ(call(9, &r), c.expect) << c.start << "+" << c.num;
  }
  PT_MAIConfig no_gains{1, 0, nullptr};
  EXPECT_EQ(call(9, &no_gains), ERR_NULL_POINTER);
  EXPECT_EQ(call_null(9), ERR_NULL_POINTER);
}

// ---------------------------------------------------------------- externally triggered reads
TEST_F(AiRead, ExternalTriggerResumesWhereTheBlockStopped) {
  // Each conversion uses up one external trigger. Two triggers for four entries fill out[0] and
  // out[1], and the call reports missing data; the next call with the same block continues at
  // out[2] and does not start over.
  open();
  for (unsigned ch = 0; ch < 4; ++ch) model().set_voltage(ch, 1.0 + ch);
  ASSERT_EQ(mai_config(0, {0, 0, 0, 0}), 0);
  // 0xFFFF cannot be a 12-bit sample, so it marks the positions not yet written.
  INT16U out[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  model().queue_ext_triggers(2);
  EXPECT_EQ(mai_binary(0, 4, 1, out), ERR_DATA_NOT_READY);
  EXPECT_EQ(out[0], model().code_of(0));
  EXPECT_EQ(out[1], model().code_of(1));
  EXPECT_EQ(out[2], 0xFFFF);

  model().queue_ext_triggers(2);
  EXPECT_EQ(mai_binary(0, 4, 1, out), 0);
  EXPECT_EQ(out[2], model().code_of(2));
  EXPECT_EQ(out[3], model().code_of(3));
  // Four triggers for four samples: the resumed call has neither repeated a conversion nor skipped
  // one.
  EXPECT_EQ(model().queued_ext_triggers(), 0u);
}

TEST_F(AiRead, ADifferentBlockAfterAnInterruptedOneStartsFromItsFirstPosition) {
  open();
  ASSERT_EQ(mai_config(0, {0, 0, 0, 0}), 0);
  INT16U out[4] = {};
  model().queue_ext_triggers(2);
  ASSERT_EQ(mai_binary(0, 4, 1, out), ERR_DATA_NOT_READY);  // stopped at position 2

  // The return code alone would prove little here. Had position 2 been carried over into this
  // two-entry block, nothing would be left to read and the call could still return 0 with both
  // markers in place.
  INT16U other[2] = {0xFFFF, 0xFFFF};
  model().queue_ext_triggers(2);
  EXPECT_EQ(mai_binary(1, 2, 1, other), 0);
  EXPECT_NE(other[0], 0xFFFF);
  EXPECT_NE(other[1], 0xFFFF);
}

TEST_F(AiRead, ExternalTriggerWithoutDataAnswersNineAtOnce) {
  open();
  INT16U v = 0x5555;
  lumsim::clear_logs();
  EXPECT_EQ(binary_in(&v, 0, 1), ERR_DATA_NOT_READY);
  EXPECT_EQ(v, 0x5555);
  EXPECT_EQ(writes(), (std::vector<Reg>{{9, 2}}));
  // A single poll, unlike the software-triggered read with its limit of 2047: the caller is
  // expected to come back, so the driver does not wait.
  EXPECT_EQ(read_count(8), 1u);
  EXPECT_EQ(binary_in(&v, 0, 2), ERR_INVALID_TRIGGER_MODE);
  EXPECT_EQ(binary_in(&v, 16, 0), ERR_INVALID_CHANNEL);
  EXPECT_EQ(binary_in(nullptr, 0, 0), ERR_NULL_POINTER);
}

// ---------------------------------------------------------------- variants and scaling
struct VariantCase {
  const char* name;
  uint32_t type;
  std::vector<double> full;  // full scale by code
};
// GoogleTest finds this overload by argument lookup and prints the variant's name instead of the
// raw bytes of the struct.
void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

class Variants : public Eskran, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(Variants, ReadEveryRangeAtHalfScaleAndRefuseTheNextCode) {
  const VariantCase& c = GetParam();
  open(c.type);
  for (unsigned code = 0; code < c.full.size(); ++code) {
    // Codes 4 to 7 start at 0 V, so half of full scale is code 2048. The others are centred on
    // 2048, and half scale adds 1024, which gives 3072.
    const bool unipolar = code >= 4 && code <= 7;
    const double volts = c.full[code] / 2;
    model().set_voltage(3, volts);
    ASSERT_EQ(ai_config(3, static_cast<INT16U>(code)), 0) << code;
    INT16U raw = 0;
    ASSERT_EQ(binary_in(&raw, 3), 0);
    EXPECT_EQ(raw, unipolar ? 2048 : 3072) << code;
    FP32 v = 0;
    ASSERT_EQ(volts_in(&v, 3, static_cast<INT16U>(code)), 0);
    EXPECT_NEAR(v, volts, c.full[code] * 1e-6) << code;
  }
  // The table's size is the first code past its end: 9 for the HDU and 12 for the HGU. Both
  // configuring and scaling must refuse it.
  const INT16U next = static_cast<INT16U>(c.full.size());
  FP32 v = 0;
  EXPECT_EQ(ai_config(3, next), ERR_INVALID_GAIN);
  EXPECT_EQ(volts_in(&v, 3, next), ERR_INVALID_GAIN);
}

INSTANTIATE_TEST_SUITE_P(
    Eskran, Variants,
    ::testing::Values(VariantCase{"HDU", BOARD_ESKRAN_HDU, {5, 2.5, 1.25, 0.625, 10, 5, 2.5, 1.25, 10}},
                      VariantCase{"HGU", BOARD_ESKRAN_HGU,
                                  {5, 0.5, 0.05, 0.005, 10, 1, 0.1, 0.01, 10, 1, 0.1, 0.01}}),
    [](const ::testing::TestParamInfo<VariantCase>& p) { return std::string(p.param.name); });

TEST_F(AiRead, AnotherTypeIsReadAsTheHguButScaledByNoTable) {
  // An unknown board type can still deliver raw codes, but a conversion to volts needs a table
  // chosen by type, so it fails even for code 0.
  open_typed("drv_eskran", "eskran_hgu", kUnknownType);
  ASSERT_EQ(ai_config(0, 11), 0);  // the HGU's highest code
  INT16U raw = 0;
  EXPECT_EQ(binary_in(&raw), 0);
  FP32 v = 0;
  EXPECT_EQ(volts_in(&v, 0, 0), ERR_BOARD_NOT_SUPPORTED);
}

TEST_F(AiRead, DifferentialInputsLeaveEightChannels) {
  open();
  // Each differential channel uses two of the 16 inputs, leaving channels 0 to 7. Clearing the
  // property brings channel 8 back, and a mask of 1, which would mix both kinds, is refused.
  ASSERT_EQ(set_prop32(PROP_AI_CHAN_CONFIG, 0xFFFF), 0);
  EXPECT_EQ(ai_config(8, 0), ERR_INVALID_CHANNEL);
  EXPECT_EQ(ai_config(7, 0), 0);
  ASSERT_EQ(set_prop32(PROP_AI_CHAN_CONFIG, 0), 0);
  EXPECT_EQ(ai_config(8, 0), 0);
  EXPECT_EQ(set_prop32(PROP_AI_CHAN_CONFIG, 1), ERR_INVALID_PARAM);
}

TEST_F(AiRead, ScalesCallerCodes) {
  open();
  struct Case {
    INT16U reading;
    FP32 max;
    INT16U max_count, offset;
    INT32S rc;
    FP32 volts;
  };
  // The results fit (reading - offset) * max / (max_count + 1 - offset). For 4095 that is 2047 * 5
  // / 2048, just under 5 V. In the last row the divisor is 2047 + 1 - 2048 = 0, so the call must
  // refuse it.
  for (const Case& c : {Case{4095, 5.0f, 4095, 2048, 0, 2047.0f * 5.0f / 2048.0f}, Case{0, 5.0f, 4095, 2048, 0, -5.0f},
                        Case{2048, 10.0f, 4095, 0, 0, 5.0f}, Case{100, 5.0f, 2047, 2048, ERR_INVALID_SCALE, 0}}) {
    FP32 v = -99.0f;
    PT_AIScale r{c.reading, c.max, c.max_count, c.offset, &v};
    EXPECT_EQ(call(6, &r), c.rc) << c.reading;
    if (c.rc == 0) {
      EXPECT_FLOAT_EQ(v, c.volts) << c.reading;
    }
  }
  PT_AIScale no_out{1, 5.0f, 4095, 2048, nullptr};
  EXPECT_EQ(call(6, &no_out), ERR_NULL_POINTER);
  EXPECT_EQ(call_null(6), ERR_INVALID_PARAM);
}

}  // namespace
}  // namespace esktest

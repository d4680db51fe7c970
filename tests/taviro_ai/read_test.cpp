// Polled conversions: software and external trigger with their poll limits, the high-gain
// settling reads, the Corvix FIFO write, the control register, and the re-programming of the
// scan after an external trigger that never came.
#include <cmath>

#include "tavai.h"

namespace tavai {
namespace {

// control-register words written by a conversion
std::vector<uint32_t> control_words(const std::vector<lumsim::RegAccess>& log) {
  std::vector<uint32_t> out;
  // Only 16-bit writes count: scan programming writes the same offset with a single byte, and
  // re-programming after a time-out would otherwise mix in.
  for (const auto& a : log)
    if (a.write && a.offset == 6 && a.width == 2) out.push_back(a.value);
  return out;
}

struct PollCase {
  const char* name;
  INT16U trig;
  uint32_t empty_polls;  // status reads that find the FIFO empty before the sample
  INT32S expect;
  // Reads of offset 7: one more than the empty polls on success, and the poll limit itself on a
  // time-out.
  size_t status_reads;
};
void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

// The software trigger gives up after 2049 reads and the external one after 1000, so each pair of
// rows straddles its limit: 999 empty polls with a sample on read 1000 pass, 1000 empty ones do
// not.
const PollCase kPolls[] = {
    {"software_2048_empty_polls", 0, 2048, 0, 2049},
    {"software_2049_empty_polls", 0, 2049, ERR_TIMEOUT, 2049},
    {"external_999_empty_polls", 1, 999, 0, 1000},
    {"external_1000_empty_polls", 1, 1000, ERR_TIMEOUT, 1000},
};

class PollLimits : public TavAi, public ::testing::WithParamInterface<PollCase> {};

TEST_P(PollLimits, WaitsExactlyThatLong) {
  const PollCase& c = GetParam();
  open(BOARD_TAVIRO);
  ASSERT_EQ(ai_config(0, 0), 0);
  model().set_voltage(0, 2.5);
  if (c.trig == 0)
    model().set_fifo_empty_reads(c.empty_polls);
  else
    model().set_ext_trigger_reads(c.empty_polls);
  lumsim::clear_logs();
  INT16U raw = 0;
  EXPECT_EQ(binary_in(&raw, c.trig), c.expect);
  // the status polls of the conversion itself (re-programming does not read the status)
  EXPECT_EQ(reads(7), c.status_reads);
  if (c.expect == 0) { EXPECT_NEAR(raw & 0x0FFF, 2048 + 1024, 2); }
  const auto words = control_words(log());
  ASSERT_GE(words.size(), 1u);
  // The low four bits tell the trigger: 0x01 for software, 0x0C for external. The mask leaves out
  // higher bits such as 0x40, which a conversion carries over.
  EXPECT_EQ(words.front() & 0x0F, c.trig ? 0x0Cu : 0x01u);
  // a software time-out leaves the converter in software mode; every other path ends idle
  const bool stays_software = c.trig == 0 && c.expect != 0;
  EXPECT_EQ(words.back() & 0x0F, stays_software ? 0x01u : 0x00u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PollLimits, ::testing::ValuesIn(kPolls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TavAi, ConversionKeepsTheCounterClockBit) {
  open(BOARD_TAVIRO);
  ASSERT_EQ(ai_config(0, 0), 0);
  // Bit 6 goes in by a plain port write, so the conversion has to merge its trigger bit with the
  // earlier value: 0x40 becomes 0x41 and then 0x40 again.
  PT_WritePortWord w{6, 0x0040};
  ASSERT_EQ(call(27, &w), 0);
  lumsim::clear_logs();
  INT16U raw;
  ASSERT_EQ(binary_in(&raw), 0);
  EXPECT_EQ(control_words(log()), (std::vector<uint32_t>{0x41, 0x40}));
}

TEST_F(TavAi, ExternalTimeoutReprogramsEachChannelWithItsOwnCode) {
  open(BOARD_TAVIRO);
  ASSERT_EQ(sd_mask(0x0003), 0);
  // channels 0 (pair 0/1), 2 and 3 with three different codes
  ASSERT_EQ(mai_config(0, {1, 2, 3}), 0);
  // Taken before the log is cleared, this is the sequence the time-out must repeat exactly. The
  // byte of channel 0 is 0x20 for the pair plus code 1, giving 0x21.
  const auto first = writes({2, 4, 5});
  model().set_ext_trigger_reads(1000);
  lumsim::clear_logs();
  INT16U raw;
  EXPECT_EQ(binary_in(&raw, 1), ERR_TIMEOUT);
  EXPECT_EQ(writes({2, 4, 5}), first);
  EXPECT_EQ(model().range_byte(0), 0x21);
  EXPECT_EQ(model().range_byte(2), 0x02);
  EXPECT_EQ(model().range_byte(3), 0x03);
}

TEST_F(TavAi, ExternalTimeoutReprogramsFromAWrappedStart) {
  open(BOARD_TAVIRO);
  // Three gains from 14 cover channels 14, 15 and 0, so a stop channel below the start has to
  // survive the re-programming.
  ASSERT_EQ(mai_config(14, {16, 1, 2}), 0);
  model().set_ext_trigger_reads(1000);
  lumsim::clear_logs();
  INT16U raw;
  EXPECT_EQ(binary_in(&raw, 1), ERR_TIMEOUT);
  EXPECT_EQ(model().range_byte(14), 0x10);
  EXPECT_EQ(model().range_byte(15), 0x01);
  EXPECT_EQ(model().range_byte(0), 0x02);
  EXPECT_EQ(model().scan_start(), 14u);
  EXPECT_EQ(model().scan_stop(), 0u);
}

TEST_F(TavAi, HighGainConversionSettlesWith499Reads) {
  open(BOARD_TAVIRO_HG);
  ASSERT_EQ(ai_config(0, 0), 0);
  lumsim::clear_logs();
  INT16U raw;
  ASSERT_EQ(binary_in(&raw), 0);
  EXPECT_EQ(reads(8), 499u);
  // the settling reads come after the sample is there and before it is read
  const auto l = log();
  // Index 0 doubles as "not found" for first_dummy, which works because the trigger write comes
  // before the settling reads. last_status and data keep the latest match instead.
  size_t last_status = 0, first_dummy = 0, data = 0;
  for (size_t i = 0; i < l.size(); i++) {
    if (l[i].write) continue;
    if (l[i].offset == 7) last_status = i;
    if (l[i].offset == 8 && !first_dummy) first_dummy = i;
    if (l[i].offset == 0) data = i;
  }
  EXPECT_LT(last_status, first_dummy);
  EXPECT_LT(first_dummy, data);
}

TEST_F(TavAi, CorvixWritesTheFifoRegisterBeforeEachTrigger) {
  open(BOARD_CORVIX);
  ASSERT_EQ(ai_config(0, 0), 0);
  lumsim::clear_logs();
  INT16U r[2];
  // One reading from channel 0 with the software trigger. The log must show offset 9 written
  // before offset 0, and no settling reads at offset 8.
  PT_MAIBinaryIn m{1, 0, 0, r};
  ASSERT_EQ(call(10, &m), 0);
  EXPECT_EQ(writes({0, 9}), (std::vector<Write>{{9, 1}, {0, 1}}));
  EXPECT_EQ(reads(8), 0u);
}

TEST_F(TavAi, MultiBinaryInConvertsOncePerLogicalChannel) {
  open(BOARD_TAVIRO);
  ASSERT_EQ(sd_mask(0x0003), 0);
  ASSERT_EQ(mai_config(1, {0, 0, 0}), 0);  // pair 0/1, then 2 and 3
  // Channels 0 and 1 form a pair, so the first reading is their difference, 1.0 V: 2048 + 1/5 of
  // 2048, about 2458. Starting at 1 falls into that pair.
  model().set_voltage(0, 1.0);
  model().set_voltage(1, 0.0);
  model().set_voltage(2, 2.0);
  model().set_voltage(3, 3.0);
  lumsim::clear_logs();
  INT16U r[4] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
  PT_MAIBinaryIn m{3, 1, 0, r};
  ASSERT_EQ(call(10, &m), 0);
  EXPECT_EQ(writes({0}).size(), 3u);
  EXPECT_NEAR(r[0] & 0xFFF, 2048 + 1.0 / 5 * 2048, 2);
  EXPECT_NEAR(r[1] & 0xFFF, 2048 + 2.0 / 5 * 2048, 2);
  EXPECT_NEAR(r[2] & 0xFFF, 2048 + 3.0 / 5 * 2048, 2);
  EXPECT_EQ(r[3], 0xEEEE);
}

TEST_F(TavAi, RawReadingKeepsTheBitsAboveTheSample) {
  open(BOARD_TAVIRO);
  ASSERT_EQ(ai_config(5, 0), 0);
  model().set_sample_tag(true);
  model().set_voltage(5, 0.0);
  INT16U raw;
  ASSERT_EQ(binary_in(&raw), 0);
  // With tagging on, the top four bits hold the channel number 5; the voltage call below must drop
  // them, or 0 V would come out far off.
  EXPECT_EQ(raw >> 12, 5);
  FP32 v = -1;
  PT_AIVoltageIn a{5, 0, 0, &v};
  ASSERT_EQ(call(7, &a), 0);
  EXPECT_NEAR(v, 0.0, 5.0 / 2048);
}

struct VoltCase {
  uint32_t type;
  INT16U gain;
  double full_scale;  // volts
  bool unipolar;
};
void PrintTo(const VoltCase& c, std::ostream* os) { *os << std::hex << c.type << std::dec << " code " << c.gain; }

const VoltCase kVolts[] = {
    {BOARD_TAVIRO, 0, 5.0, false},      {BOARD_TAVIRO, 4, 10.0, false},    {BOARD_TAVIRO, 3, 0.625, false},
    {BOARD_TAVIRO, 16, 10.0, true},     {BOARD_TAVIRO, 19, 1.25, true},    {BOARD_TAVIRO_HG, 3, 0.005, false},
    {BOARD_TAVIRO_HG, 5, 1.0, false},   {BOARD_TAVIRO_HGL, 19, 0.01, true}, {BOARD_BELVANE, 0, 10.0, false},
    {BOARD_BELVANE_L, 4, 0.625, false}, {BOARD_CORVIX, 17, 5.0, true},     {BOARD_CORVIX_B, 2, 1.25, false},
};

class VoltageIn : public TavAi, public ::testing::WithParamInterface<VoltCase> {};

TEST_P(VoltageIn, ScalesWithTheVariantsRange) {
  const VoltCase& c = GetParam();
  open(c.type);
  // Channel 20 lies beyond the 16 channels of the other boards, so the Corvix rows use the upper
  // half.
  const INT16U chan = is_corvix(c.type) ? 20 : 7;
  ASSERT_EQ(ai_config(chan, c.gain), 0);
  const double in = c.full_scale * 0.5;
  model().set_voltage(chan, in);
  FP32 v = 0;
  PT_AIVoltageIn a{chan, c.gain, 0, &v};
  ASSERT_EQ(call(7, &a), 0);
  // One code step: a bipolar range spreads 4096 codes over twice its full scale, so 5 V gives
  // 5/2048, and unipolar 10 V gives 10/4096, the same 2.44 mV.
  const double lsb = c.full_scale / (c.unipolar ? 4096 : 2048);
  EXPECT_NEAR(v, in, 2 * lsb);
}

INSTANTIATE_TEST_SUITE_P(Cases, VoltageIn, ::testing::ValuesIn(kVolts));

}  // namespace
}  // namespace tavai

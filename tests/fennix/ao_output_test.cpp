// What each board sees of an output, in order: Fennix's range field, Hestrel's select and
// reload, Ivaro's addressed converter word and busy poll, Sarnel's byte pair and not-ready bit;
// the synchronous-output enable and strobe with the outputs held until the strobe.
#include "fennix.h"

namespace {

using fennix::Access;
using fennix::FennixTest;
using fennix::show;

using AoOutput = FennixTest;

TEST_F(AoOutput, FennixChangesOnlyTheChannelsRangeFieldThenWritesTwelveBits) {
  open(fennix::kFennix);
  // Set directly in the model so the neighbouring fields are non-zero. Going from 0xFF to 0xEF
  // changes only bits 5..4, channel 2's field, from 3 to 2 (-5..5 V). The read still returns 0xFF
  // after ao_config, so the field is written with the output and not when the range is set.
  lumsim::board(node)->write(0x08, 1, 0xFF);  // every field 3 (+-10 V)
  ASSERT_EQ(ao_config(2, 0, 5, -5), 0);
  lumsim::clear_logs();
  ASSERT_EQ(ao_binary(2, 0xFABC), 0);
  EXPECT_EQ(accesses(), (std::vector<Access>{{'R', 0x08, 1, 0xFF}, {'W', 0x08, 1, 0xEF}, {'W', 0x04, 2, 0x0ABC}}))
      << show(accesses());
  auto& m = model_as<lumsim::FennixModel>();
  EXPECT_EQ(m.code(2), 0xABC);
  // voltage out on the same channel: -5..5 V, 2.5 V -> code 3071 (7.5 * 4095 / 10 truncated)
  ASSERT_EQ(ao_volts(2, 2.5f), 0);
  EXPECT_EQ(m.code(2), 3071);
  // One code is 10 V / 4095, about 0.00244 V, so truncation stays inside this tolerance.
  EXPECT_NEAR(m.volts(2), 2.5, 0.003);
}

TEST_F(AoOutput, HestrelSelectsChannelAndRangeReloadsThenWritesTheCode) {
  open(fennix::kHestrel);
  ASSERT_EQ(range_set(1, 5, 0, 20, 4), 0);
  lumsim::clear_logs();
  ASSERT_EQ(ao_current(5, 4.0f), 0);
  // The select word is 0x35: channel 5 in the low bits and range code 3 (4-20 mA) from bit 4. The
  // reload must follow the select and precede the code, which goes to register 2 * channel. 4 mA
  // is the bottom of the range and gives 0x8000, because current codes use the upper half of the
  // scale.
  EXPECT_EQ(writes(), (std::vector<Access>{{'W', 0x14, 2, 5 | 3 << 4}, {'W', 0x26, 2, 0}, {'W', 0x0A, 2, 0x8000}}))
      << show(writes());
  ASSERT_EQ(ao_config(1, 0, 10, -10), 0);
  lumsim::clear_logs();
  ASSERT_EQ(ao_binary(1, 0x1234), 0);
  EXPECT_EQ(writes(), (std::vector<Access>{{'W', 0x14, 2, 1}, {'W', 0x26, 2, 0}, {'W', 0x02, 2, 0x1234}}));
}

TEST_F(AoOutput, IvaroWordCarriesGroupMemberAndDataSelectThenPollsBusy) {
  open(fennix::kIvaro);
  auto& m = model_as<lumsim::IvaroModel>();
  // Three busy answers give three reads of 2 and then the read of 0 that ends the poll.
  m.busy_reads = 3;
  ASSERT_EQ(ao_binary(9, 0x1234), 0);
  // channel 9 = address 11: group bit 0x20, member 1
  EXPECT_EQ(accesses(), (std::vector<Access>{{'W', 0x00, 4, 0x210000u | 0xC000u | 0x1234u},
                                             {'R', 0x04, 4, 2}, {'R', 0x04, 4, 2}, {'R', 0x04, 4, 2},
                                             {'R', 0x04, 4, 0}}))
      << show(accesses());
  EXPECT_EQ(m.data(9), 0x1234);
}

TEST_F(AoOutput, IvaroAddressOfEveryChannelAndTheBroadcastAddress) {
  open(fennix::kIvaro);
  using Fn = INT32U (*)(INT32U);
  // The helper takes a decimal address, 10 * group + member, and returns one bit per group in bits
  // 23..20 with the member from bit 16. Channel 31 is group 3, member 7, address 37, and gives
  // 0x870000.
  auto a7a0 = sym<Fn>("SerialDataFormatA7A0");
  for (INT16U ch = 0; ch < 32; ++ch) {
    const INT32U group = ch / 8, member = ch % 8;
    EXPECT_EQ(a7a0(10 * group + member), ((1u << group) << 20) | (member << 16)) << ch;
    lumsim::clear_logs();
    ASSERT_EQ(ao_binary(ch, ch), 0);
    // The channel number doubles as the data, so a mix-up between address and data bits shows in
    // the word.
    EXPECT_EQ(writes().at(0).value, ((1u << group) << 20) | (member << 16) | 0xC000u | ch);
  }
  // Address 55 sets all four group bits with member field 0.
  EXPECT_EQ(a7a0(55), 0xF00000u);
  EXPECT_EQ(a7a0(45), 0u);  // no fifth group
  EXPECT_EQ(a7a0(99), 0u);
}

TEST_F(AoOutput, IvaroConverterThatNeverFinishesEndsWithNotReady) {
  open(fennix::kIvaro);
  model_as<lumsim::IvaroModel>().busy_stuck = true;
  // The busy poll has to be bounded, or this call would not return. The answer is the same 65 that
  // Sarnel gives for its not-ready bit.
  EXPECT_EQ(ao_binary(0, 1), 65);
}

TEST_F(AoOutput, SarnelWritesHighThenLowByteAndNothingWhileNotReady) {
  open(fennix::kSarnel);
  auto& m = model_as<lumsim::SarnelModel>();
  ASSERT_EQ(ao_binary(3, 0x3ABC), 0);
  // The status byte at 0x22 is read once before the pair. Channel 3 uses registers 6 and 7, with
  // the high byte at the even one.
  EXPECT_EQ(accesses(), (std::vector<Access>{{'R', 0x22, 1, 0}, {'W', 0x06, 1, 0x3A}, {'W', 0x07, 1, 0xBC}}));
  EXPECT_EQ(m.code(3), 0x3ABC);
  m.not_ready = true;
  lumsim::clear_logs();
  EXPECT_EQ(ao_binary(3, 0x1111), 65);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(m.code(3), 0x3ABC);
}

struct SyncCase {
  fennix::Board board;
  uint32_t enable_reg, strobe_reg;
  unsigned width;
};

class AoSync : public FennixTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(AoSync, OutputsHeldUntilTheStrobe) {
  const SyncCase& c = GetParam();
  open(c.board);
  ASSERT_EQ(call(90, PTR_T(2)), 10);
  ASSERT_EQ(call(90, PTR_T(1)), 0);
  // The refused value 2 left no write behind: the log holds only the enable from the second call.
  EXPECT_EQ(writes(), (std::vector<Access>{{'W', c.enable_reg, c.width, 1}}));
  ASSERT_EQ(ao_binary(0, 0x0123), 0);
  ASSERT_EQ(ao_binary(1, 0x0456), 0);
  lumsim::clear_logs();
  ASSERT_EQ(call_null(91), 0);
  // The strobe is a write of 0. The log was cleared after the two outputs, so it is the only write
  // the call makes.
  EXPECT_EQ(writes(), (std::vector<Access>{{'W', c.strobe_reg, c.width, 0}}));
  ASSERT_EQ(call(90, PTR_T(0)), 0);
}

const SyncCase kSync[] = {{fennix::kFennix, 0x0F, 0x09, 1},
                          {fennix::kHestrel, 0x12, 0x20, 2},
                          {fennix::kIvaro, 0x04, 0x0C, 4},
                          {fennix::kSarnel, 0x1C, 0x1D, 1}};
INSTANTIATE_TEST_SUITE_P(Boards, AoSync, ::testing::ValuesIn(kSync),
                         [](const ::testing::TestParamInfo<SyncCase>& p) { return p.param.board.model; });

TEST_F(AoOutput, HeldCodesReachTheOutputsTogether) {
  open(fennix::kSarnel);
  auto& m = model_as<lumsim::SarnelModel>();
  ASSERT_EQ(call(90, PTR_T(1)), 0);
  ASSERT_EQ(ao_binary(0, 100), 0);
  ASSERT_EQ(ao_binary(11, 200), 0);
  // Channels 0 and 11 are the first and last of the board. Their codes are already accepted, yet
  // the model still shows 0 until the strobe moves both.
  EXPECT_EQ(m.code(0), 0);
  EXPECT_EQ(m.code(11), 0);
  ASSERT_EQ(call_null(91), 0);
  EXPECT_EQ(m.code(0), 100);
  EXPECT_EQ(m.code(11), 200);
}

}  // namespace

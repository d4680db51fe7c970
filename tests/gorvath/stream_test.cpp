// The waveform stream of drv_gorvath: the start's checks in order, the request the kernel gets,
// the channel tags and their phase as the board's outputs see them, half reloads, a refused
// start next to a running stream, status, scaling and the stop.
#include <cstring>
#include <numeric>

#include "gorvath.h"

namespace gorvtest {
namespace {

// ------------------------------------------------------------------ start checks

struct CheckCase {
  const char* name;
  INT16U start, num;
  // True hands the driver a null pointer in place of the test's buffer.
  bool null_buffer;
  INT32U rate, count;
  INT16U cyclic, pacer;
  INT32S rc;
};
// The codes pin the order of the checks, because several rows break more than one rule.
// start_chan_4 also has no channels, a null buffer, rate 0 and both modes at 2, yet answers 7;
// null_buffer has rate 0 and count 7 as well, yet answers 59; rate_0 shares that count and answers
// 22; count_not_multiple still has both modes at 2 and answers 34. A check moved in the driver
// shows up here as a different code.
const CheckCase kChecks[] = {
    {"start_chan_4", 4, 0, true, 0, 0, 2, 2, 7},  // the channel comes first of all
    {"no_channels", 0, 0, true, 0, 0, 2, 2, 10},
    {"five_channels", 0, 5, false, 1000, 8, 0, 0, 10},
    {"null_buffer", 0, 2, true, 0, 7, 2, 2, 59},
    {"rate_0", 0, 2, false, 0, 7, 2, 2, 22},
    {"rate_above_10M", 0, 2, false, 10000001, 8, 0, 1, 22},
    {"rate_3M_pacer", 0, 2, false, 3000000, 8, 0, 0, 22},
    {"rate_3M_external", 0, 2, false, 3000000, 8, 0, 1, 0},
    {"rate_5M_fixed", 0, 2, false, 5000000, 8, 0, 0, 0},
    {"rate_10M_fixed", 0, 2, false, 10000000, 8, 0, 0, 0},
    {"count_not_multiple", 0, 2, false, 1000, 7, 2, 2, 34},
    {"count_odd", 1, 3, false, 1000, 9, 0, 0, 34},
    {"count_6_two_chans", 0, 2, false, 1000, 6, 0, 0, 0},
    {"count_16M", 0, 2, false, 1000, 16000000, 0, 0, 34},
    {"count_wraps_32_bits", 0, 2, false, 1000, 0x80000000u, 0, 0, 34},
    {"count_0", 0, 2, false, 1000, 0, 0, 0, 34},
    {"pacer_source_2", 0, 2, false, 1000, 8, 0, 2, 10},
    {"cyclic_2", 0, 2, false, 1000, 8, 2, 0, 10},
};

// Gorvath is itself a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class StartCheck : public Gorvath, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(StartCheck, RefusedBeforeTheBoardIsTouched) {
  const CheckCase& c = GetParam();
  open();
  // Sixteen samples are enough for the rows that start, whose counts are 6 or 8. The huge counts
  // must be refused before the buffer is used: 0x80000000 samples of 2 bytes are 2^32 bytes, which
  // becomes 0 in 32-bit arithmetic.
  std::vector<INT16U> buf(16, 0);
  PT_FAODmaExStart s = start_record(c.start, c.num, c.null_buffer ? nullptr : buf.data(), c.count, c.rate, c.cyclic,
                                    c.pacer);
  EXPECT_EQ(start(s), c.rc);
  // A refusal must leave no trace at all: no register write, no start request to the kernel and no
  // lock on the buffer.
  if (c.rc != 0) {
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(lumsim::requests(LUM_IOC_FAO_START).empty());
    EXPECT_TRUE(lumsim::lock_log().empty());
  } else {
    EXPECT_EQ(lumsim::requests(LUM_IOC_FAO_START).size(), 1u);
    // An accepted row leaves a stream running on buf, so it is stopped before the vector goes out
    // of scope.
    EXPECT_EQ(call_null(130), 0);
  }
}
INSTANTIATE_TEST_SUITE_P(Table, StartCheck, ::testing::ValuesIn(kChecks),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Gorvath, StartWithoutRecordIs10) {
  open();
  // Here the record itself is missing, which gives 10; a record holding a null buffer gives 59 in
  // the table above.
  EXPECT_EQ(call_null(128), 10);
}

// ------------------------------------------------------------------ the request

TEST_F(Gorvath, StartSendsTheDmaRecordAndRoutesTheChannels) {
  open();
  PT_AOConfig cfg{3, 0, 10, -10};  // channel 3 bipolar 10 V: its range bits join the control word
  ASSERT_EQ(call(14, &cfg), 0);
  // All four channel bits (8 to 11) are set beforehand, so a start that merely ORs in its own
  // channels would leave 0 and 3 enabled and fail the comparison below.
  model().write(kControl, 2, 0x0F00);  // an earlier stream's channels
  lumsim::clear_logs();
  std::vector<INT16U> buf(8, 0);
  ASSERT_EQ(start(start_record(1, 2, buf.data(), 8, 1000, 1, 0)), 0);

  // 0x06C0 is 0x0600, bits 9 and 10 for channels 1 and 2, plus 0x00C0 for the range of channel 3.
  // The list has one entry, so the routing must be done in a single write.
  EXPECT_EQ(writes(), (std::vector<Access>{{kControl, 2, 0x06C0}}));  // channels 1, 2 and the ranges
  auto reqs = lumsim::requests(LUM_IOC_FAO_START);
  ASSERT_EQ(reqs.size(), 1u);
  ASSERT_EQ(reqs[0].record.size(), sizeof(lum_dma_user));
  lum_dma_user want;
  // The records are compared byte by byte with memcmp, so padding has to be zero here as well as
  // in the driver's record.
  std::memset(&want, 0, sizeof want);
  want.userptr = buf.data();
  want.datacnt = 8;
  want.trig_src = 0;
  want.cyclic = 1;
  want.samplerate = 1000;
  // The two divisors multiply to 10000, and 1000 samples a second times 10000 is 10000000, the
  // highest rate the check table accepts.
  want.divisor1 = 2;
  want.divisor2 = 5000;
  EXPECT_EQ(std::memcmp(reqs[0].record.data(), &want, sizeof want), 0);
  if (lumsim::lock_accounting()) {
    // Eight samples of 2 bytes are locked while the stream runs, and the stop must bring the count
    // back to 0.
    EXPECT_EQ(lumsim::locked_bytes(), 16);
  }
  EXPECT_EQ(call_null(130), 0);
  if (lumsim::lock_accounting()) {
    EXPECT_EQ(lumsim::locked_bytes(), 0);
  }
}

struct KernelCase {
  int err;
  INT32S rc;
};

// Each pass makes the kernel refuse the start request with another errno. EFAULT and EBUSY have
// result codes of their own, while EIO and EINVAL both become 101.
TEST_F(Gorvath, RefusedStartsMapTheKernelsError) {
  open();
  for (KernelCase k : {KernelCase{EFAULT, 67}, KernelCase{EBUSY, 43}, KernelCase{EIO, 101}, KernelCase{EINVAL, 101}}) {
    // The fault of the previous pass is removed first, so that the new errno is the one the start
    // meets.
    lumsim::clear_faults();
    lumsim::Fault f;
    f.code = LUM_IOC_FAO_START;
    f.err = k.err;
    lumsim::inject(f);
    std::vector<INT16U> buf(4, 0);
    EXPECT_EQ(start(start_record(0, 2, buf.data(), 4)), k.rc) << k.err;
    EXPECT_EQ(model().control() & 0x0F00, 0) << "the stream bits are taken back";
  }
  // Checked after all four refusals: every one of them has to unlock its buffer, which is gone by
  // the end of its pass.
  if (lumsim::lock_accounting()) {
    EXPECT_EQ(lumsim::locked_bytes(), 0);
  }
}

// ------------------------------------------------------------------ tags and phase

struct TagCase {
  const char* name;
  INT16U start, num;
  INT32U count;
  // Bit n stands for channel n; the test compares it with bits 8 to 11 of the control word.
  uint16_t mask;
  std::vector<unsigned> group;  // channels of one group, in buffer order
};
// Channels wrap from 3 to 0, but a group runs in ascending channel order and does not begin at the
// start channel. Start 3 with two channels selects 3 and 0, mask 0x9, and the first sample of each
// group belongs to channel 0.
const TagCase kTags[] = {
    {"start3_two", 3, 2, 8, 0x9, {0, 3}},
    {"start2_three", 2, 3, 6, 0xD, {0, 2, 3}},
    {"start0_four", 0, 4, 8, 0xF, {0, 1, 2, 3}},
    {"start1_one", 1, 1, 4, 0x2, {1}},
    {"start3_four", 3, 4, 8, 0xF, {0, 1, 2, 3}},
};

class Tags : public Gorvath, public ::testing::WithParamInterface<TagCase> {};

TEST_P(Tags, EachSampleReachesTheChannelOfItsTag) {
  const TagCase& c = GetParam();
  open();
  std::vector<INT16U> buf(c.count);
  // The low bits carry 100 + k, so every sample can be recognised at the output; the set high bits
  // must be replaced by the tag and not merged with it.
  for (INT32U k = 0; k < c.count; ++k) buf[k] = INT16U(0xF000 | (100 + k));  // stray high bits
  ASSERT_EQ(start(start_record(c.start, c.num, buf.data(), c.count, 1000, 0)), 0);
  EXPECT_EQ((model().control() >> 8) & 0xF, c.mask);
  std::vector<std::vector<uint16_t>> want(4);
  for (INT32U k = 0; k < c.count; ++k) {
    // Worked for start2_three at k = 4: 4 % 3 is 1, so the sample goes to channel 2 and the buffer
    // must hold 0x2000 | 104, which is 0x2068.
    const unsigned ch = c.group[k % c.group.size()];
    EXPECT_EQ(buf[k], INT16U((ch << 12) | (100 + k))) << k;  // tagged in place, bits 15-14 clear
    want[ch].push_back(uint16_t(100 + k));
  }
  // Plays the buffer through once, so that each channel's history can be compared with the
  // complete list expected for it.
  EXPECT_EQ(lumsim::advance(node, c.count), c.count);
  for (unsigned ch = 0; ch < 4; ++ch) EXPECT_EQ(model().history(ch), want[ch]) << "channel " << ch;
  EXPECT_EQ(model().dropped_samples(), 0u);
  EXPECT_EQ(call_null(130), 0);
}
INSTANTIATE_TEST_SUITE_P(Table, Tags, ::testing::ValuesIn(kTags),
                         [](const auto& i) { return std::string(i.param.name); });

// ------------------------------------------------------------------ reloading halves

TEST_F(Gorvath, LoadsTagFromTheHalfsPhaseAndClearTheirFlag) {
  open();
  std::vector<INT16U> buf(6, 0);
  ASSERT_EQ(start(start_record(0, 2, buf.data(), 6)), 0);  // halves of 3: not whole groups
  // Event 0x2007 belongs to the low half: it is reported once samples 0 to 2 have been played, and
  // loading that half clears it. The high half's flag is 0x2006.
  PT_EnableEvent ev{0x2007, 1, 1};
  ASSERT_EQ(call(77, &ev), 0);
  EXPECT_EQ(lumsim::advance(node, 3), 3u);
  PT_CheckEvent chk{0, 0};
  EXPECT_EQ(call(78, &chk), 0);
  EXPECT_EQ(chk.EventType, 0x2007u);

  INT16U data[3] = {0xC001, 0x0002, 0x3003};
  lumsim::clear_logs();
  ASSERT_EQ(load(3, data, 3), 0);
  EXPECT_EQ(buf[3], 0x1001);  // sample 3 is the second of its group: channel 1
  EXPECT_EQ(buf[4], 0x0002);
  EXPECT_EQ(buf[5], 0x1003);
  EXPECT_EQ(data[0], 0xC001) << "the caller's samples are left as given";
  // The low half begins at sample 0, so the same data now gets tags 0, 1, 0 where the high half
  // gave 1, 0, 1.
  ASSERT_EQ(load(0, data, 3), 0);
  EXPECT_EQ(buf[0], 0x0001);
  EXPECT_EQ(buf[1], 0x1002);
  EXPECT_EQ(buf[2], 0x0003);
  // One clear request per load, in the order of the loads: high half first, then low.
  auto clears = lumsim::requests(LUM_IOC_CLEAR_FLAG);
  ASSERT_EQ(clears.size(), 2u);
  EXPECT_EQ(clears[0].as<uint16_t>(), 0x2006);
  EXPECT_EQ(clears[1].as<uint16_t>(), 0x2007);
  EXPECT_FALSE(lumsim::acquisition(node).low_ready);
  EXPECT_TRUE(writes().empty());
}

TEST_F(Gorvath, LoadsOutsideTheHalvesAreRefused) {
  open();
  std::vector<INT16U> buf(8, 0);
  INT16U data[4] = {1, 2, 3, 4};
  ASSERT_EQ(start(start_record(0, 2, buf.data(), 8)), 0);
  // With 8 samples the halves start at 0 and 4 and hold 4 each. Offset 1 is no start of a half and
  // gives 10; a count of 2 or 0 does not fill a half and gives 34.
  EXPECT_EQ(load(1, data, 4), 10);
  EXPECT_EQ(load(4, data, 2), 34);
  EXPECT_EQ(load(0, data, 0), 34);
  EXPECT_EQ(load(0, nullptr, 4), 10);
  EXPECT_EQ(call_null(73), 10);
  lumsim::Fault f;
  f.code = LUM_IOC_CLEAR_FLAG;
  lumsim::inject(f);
  // Offset, data and count are all valid here, so the 101 comes from the refused flag request.
  EXPECT_EQ(load(4, data, 4), 101);
  EXPECT_EQ(call_null(130), 0);
}

TEST_F(Gorvath, RefusedStartLeavesTheRunningStreamItsBufferAndRouting) {
  open();
  std::vector<INT16U> first(8, 0), second(4, 0x777);
  ASSERT_EQ(start(start_record(0, 2, first.data(), 8)), 0);
  const uint16_t running = model().control();
  // The second start is valid in itself and gets as far as the kernel, so the driver has to undo
  // what it did for it: control bits, buffer and lock.
  EXPECT_EQ(start(start_record(2, 2, second.data(), 4)), 43);  // the kernel: busy
  EXPECT_EQ(model().control(), running);
  INT16U data[4] = {5, 6, 7, 8};
  ASSERT_EQ(load(4, data, 4), 0);
  // Samples 4 and 7 fall on channels 0 and 1 of the first stream. Had the refused start's channels
  // 2 and 3 been kept, the tags would be 0x2000 and 0x3000, and the data would belong in the other
  // buffer.
  EXPECT_EQ(first[4], 0x0005);
  EXPECT_EQ(first[7], 0x1008);
  if (lumsim::lock_accounting()) {
    EXPECT_EQ(lumsim::locked_bytes(), 16) << "the refused buffer is unlocked";
  }
  EXPECT_EQ(call_null(130), 0);
}

// ------------------------------------------------------------------ status and stop

TEST_F(Gorvath, CheckReportsTheKernelsStatus) {
  open();
  std::vector<INT16U> buf(8, 0);
  ASSERT_EQ(start(start_record(0, 2, buf.data(), 8)), 0);
  // Five of the eight samples are played: the first half of 4 is finished, hence HalfReady, and
  // the position 5 lies in the second half, hence ActiveBuf 1.
  lumsim::advance(node, 5);
  PT_FAOCheck chk{};
  ASSERT_EQ(call(74, &chk), 0);
  EXPECT_EQ(chk.ActiveBuf, 1);
  EXPECT_EQ(chk.stopped, 0);
  EXPECT_EQ(chk.CurrentCount, 5u);
  EXPECT_EQ(chk.HalfReady, 1);
  EXPECT_EQ(call_null(74), 10);
  lumsim::Fault f;
  f.code = LUM_IOC_FAO_CHECK;
  lumsim::inject(f);
  // The arguments are the same as in the call that succeeded, so 67 stands for the kernel's
  // refusal.
  EXPECT_EQ(call(74, &chk), 67);
  lumsim::clear_faults();
  EXPECT_EQ(call_null(130), 0);
}

TEST_F(Gorvath, StopHandsTheBufferBackAndLaterLoadsFindNoStream) {
  open();
  std::vector<INT16U> buf(8, 0);
  INT16U data[4] = {1, 2, 3, 4};
  ASSERT_EQ(start(start_record(0, 2, buf.data(), 8)), 0);
  lumsim::Fault f;
  f.code = LUM_IOC_FAO_STOP;
  lumsim::inject(f);
  EXPECT_EQ(call_null(130), -1);
  // The driver may forget the stream only after the kernel has accepted the stop; until then the
  // buffer is still in use and loads must go on working.
  EXPECT_EQ(load(4, data, 4), 0) << "a refused stop leaves the stream as it was";
  lumsim::clear_faults();
  EXPECT_EQ(call_null(130), 0);
  // The refused stop was sent too, so the retry makes two requests.
  EXPECT_EQ(lumsim::requests(LUM_IOC_FAO_STOP).size(), 2u);
  EXPECT_FALSE(lumsim::acquisition(node).running);
  std::vector<INT16U> before = buf;
  // Without a stream both a well-formed load and an empty one answer 34, and the old buffer must
  // not be written, since it is the caller's again.
  EXPECT_EQ(load(4, data, 4), 34);
  EXPECT_EQ(load(0, data, 0), 34);
  EXPECT_EQ(buf, before);
  if (lumsim::lock_accounting()) {
    EXPECT_EQ(lumsim::locked_bytes(), 0);
  }
}

// ------------------------------------------------------------------ scaling a waveform

TEST_F(Gorvath, WaveformScalingIsAllOrNothing) {
  open();
  PT_AOConfig cfg{2, 0, 10, -10};
  ASSERT_EQ(call(14, &cfg), 0);
  float volts[4] = {-10.0f, 0.0f, 5.0f, 10.0f};
  INT16U codes[4] = {9, 9, 9, 9};
  PT_FAOScale s{2, 4, volts, codes};
  ASSERT_EQ(call(72, &s), 0);
  // The span of 20 V is divided into 4096 steps: 0 V gives 10 / 20 * 4096 = 2048 and 5 V gives
  // 3072. 10 V would give 4096, one more than 12 bits hold, and is held at 4095.
  EXPECT_EQ(codes[0], 0);
  EXPECT_EQ(codes[1], 2048);
  EXPECT_EQ(codes[2], 3072);
  EXPECT_EQ(codes[3], 4095);
  // The first value is within the range and the second is not. Codes written before the bad value
  // was met would show as a changed kept[0].
  float bad[3] = {1.0f, 11.0f, 2.0f};
  INT16U kept[3] = {7, 7, 7};
  PT_FAOScale b{2, 3, bad, kept};
  EXPECT_EQ(call(72, &b), 32);
  EXPECT_EQ(kept[0], 7);
  EXPECT_EQ(kept[2], 7);
  PT_FAOScale zero{2, 0, volts, codes};
  EXPECT_EQ(call(72, &zero), 34);
  PT_FAOScale chan{4, 4, volts, codes};
  EXPECT_EQ(call(72, &chan), 7);
  PT_FAOScale nul{2, 4, nullptr, codes};
  EXPECT_EQ(call(72, &nul), 10);
  // Neither setting the range nor scaling may write a register.
  EXPECT_TRUE(writes().empty());
}

}  // namespace
}  // namespace gorvtest

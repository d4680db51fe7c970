// The serial calibration EEPROM through the exported module, against the pin-level model:
// the bits of each frame, write enable around writes, verified reads and writes, and bounded
// polls on a chip that does not answer.
#include "fennix.h"

namespace {

using fennix::FennixTest;

using ReadFn = INT16U (*)(PTR_T, INT32U, INT32U);
using WriteFn = INT32S (*)(PTR_T, INT32U, INT32U, INT16U);
using WriteCheckFn = INT16U (*)(PTR_T, INT32U, INT32U, INT16U);
using ChipFn = INT32S (*)(PTR_T, INT32U);

// The bits a chip was clocked (SDI at each rising clock edge while its select is high), one
// vector per frame (select high to select low).
std::vector<std::vector<int>> Frames(const std::vector<lumsim::RegAccess>& log, uint32_t cs_bit) {
  std::vector<std::vector<int>> frames;
  uint32_t prev = 0;
  for (const lumsim::RegAccess& a : log) {
    // Only writes to the pin register count. Skipping the rest leaves prev at the last pin state,
    // so edges are still found across other accesses.
    if (!a.write || a.offset != 0x08) continue;
    const uint32_t v = a.value;
    if ((v & cs_bit) && !(prev & cs_bit)) frames.emplace_back();
    // Bit 0 is the clock and bit 1 the data line. With select 0x4, the writes 0x4, 0x6, 0x7 open a
    // frame and then record a single 1 at the clock's rise.
    if ((v & cs_bit) && (v & 1u) && !(prev & 1u) && !frames.empty()) frames.back().push_back((v >> 1) & 1u);
    prev = v;
  }
  return frames;
}

// Most significant bit first, the order on the wire: Bits(5, 4) is 0, 1, 0, 1.
std::vector<int> Bits(unsigned value, int n) {
  std::vector<int> b;
  for (int i = n - 1; i >= 0; --i) b.push_back((value >> i) & 1u);
  return b;
}

std::vector<int> Cat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Eeprom : public FennixTest {
 protected:
  void SetUp() override {
    FennixTest::SetUp();
    open(fennix::kIvaro);
    model = &model_as<lumsim::IvaroModel>();
    // Opening an Ivaro already reads the EEPROM, so the log is cleared to leave only the frames of
    // the test itself.
    lumsim::clear_logs();
  }
  lumsim::SerialEeprom& chip(unsigned n) { return model->eeprom().chip(n); }
  lumsim::IvaroModel* model = nullptr;
};

TEST_F(Eeprom, ReadIsStartCommandEightAddressBitsThenSixteenClocks) {
  chip(1).set_word(0xF2, 0xBEEF);
  EXPECT_EQ(sym<ReadFn>("Read_EEP")(handle, 1, 0x1F2), 0xBEEF);  // only the low 8 address bits
  auto frames = Frames(lumsim::reg_log(node), 0x4);
  ASSERT_EQ(frames.size(), 1u);
  // While the chip sends data the level of the data line does not matter, only that it holds
  // still, so the expected bits repeat the last one seen. Start and command take 3 clocks, the
  // address 8 and the data 16, 27 in all.
  EXPECT_EQ(frames[0], Cat(Cat({1, 1, 0}, Bits(0xF2, 8)), std::vector<int>(16, frames[0].back())));
  EXPECT_EQ(frames[0].size(), 27u);
  EXPECT_EQ(chip(1).last_read_addr(), 0xF2u);
  EXPECT_EQ(chip(1).bad_frames(), 0u);
  // Select bit 0x8 belongs to the second chip, which must stay untouched.
  EXPECT_TRUE(Frames(lumsim::reg_log(node), 0x8).empty());
}

TEST_F(Eeprom, WriteIsEnabledOnlyAroundTheCycleAndLandsInTheWord) {
  ASSERT_EQ(sym<WriteFn>("Write_EEP")(handle, 1, 0x10, 0x1234), 0);
  EXPECT_EQ(chip(1).word(0x10), 0x1234);
  EXPECT_EQ(chip(1).write_cycles(0x10), 1u);
  EXPECT_FALSE(chip(1).write_enabled());
  auto frames = Frames(lumsim::reg_log(node), 0x4);
  // Only the first two frames and the last are fixed; more may lie between them. The ten bits
  // after the start bit are a two-bit command and the address, so 0x110 is command 1 with address
  // 0x10.
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0], Cat({1}, Bits(0x0C0, 10)));                           // EWEN
  EXPECT_EQ(frames[1], Cat(Cat({1}, Bits(0x110, 10)), Bits(0x1234, 16)));  // WRITE 0x10
  EXPECT_EQ(frames.back(), Cat({1}, Bits(0, 10)));                          // EWDS
  EXPECT_EQ(chip(1).bad_frames(), 0u);
}

TEST_F(Eeprom, ChipOtherThanOneIsTheSecondChip) {
  chip(2).set_word(5, 0x0505);
  // frames(2) counts read frames, command binary 10. Open has already read chip 1, hence the
  // baseline.
  const unsigned before = chip(1).frames(2);
  for (INT32U c : {0u, 2u, 7u}) EXPECT_EQ(sym<ReadFn>("Read_EEP")(handle, c, 5), 0x0505) << c;
  EXPECT_EQ(chip(2).frames(2), 3u);
  EXPECT_EQ(chip(1).frames(2), before);
}

TEST_F(Eeprom, CheckedWriteOfTheStoredValueStillWritesOnce) {
  chip(1).set_word(3, 0x4444);
  // The stored value is not compared first, so even an unchanged word costs one write cycle.
  EXPECT_EQ(sym<WriteCheckFn>("Write_EEP_Check")(handle, 1, 3, 0x4444), 0x4444);
  EXPECT_EQ(chip(1).write_cycles(3), 1u);
}

TEST_F(Eeprom, WriteProtectedChipEndsTheCheckedWriteWithTheReadBack) {
  chip(1).set_word(3, 0x1111);
  chip(1).write_protect = true;
  // The caller learns of the failure only by comparing the result with the value it asked for.
  EXPECT_EQ(sym<WriteCheckFn>("Write_EEP_Check")(handle, 1, 3, 0x2222), 0x1111);
  EXPECT_EQ(chip(1).word(3), 0x1111);
  chip(1).write_protect = false;
  chip(1).stuck_low[4] = 0x0001;  // a bit that never stores a 1
  EXPECT_EQ(sym<WriteCheckFn>("Write_EEP_Check")(handle, 1, 4, 0x00FF), 0x00FE);
  // The write is retried when the read-back differs, but the number of cycles has to stay small.
  EXPECT_GT(chip(1).write_cycles(4), 1u);
  EXPECT_LT(chip(1).write_cycles(4), 20u);
}

TEST_F(Eeprom, ChecksAreBoundedOnADeadChip) {
  // The ready line itself stays low here, whereas further down the line works and the chip's write
  // cycle does not end. Both must end in 70.
  model->eeprom().rdy_stuck_low = true;
  EXPECT_EQ(sym<WriteFn>("Write_EEP")(handle, 1, 0, 1), 70);
  const size_t requests = lumsim::requests().size();
  EXPECT_LT(requests, 200000u);
  lumsim::clear_logs();
  EXPECT_EQ(sym<ChipFn>("EWEN_EEP")(handle, 1), 70);
  model->eeprom().rdy_stuck_low = false;
  chip(1).busy_polls = ~0u;  // a write cycle that never ends
  EXPECT_EQ(sym<WriteFn>("Write_EEP")(handle, 1, 0, 1), 70);
  EXPECT_EQ(sym<WriteCheckFn>("Write_EEP_Check")(handle, 1, 0, 2), 0);  // gives up at once
}

TEST_F(Eeprom, WaitsForReadyAfterEveryLineChange) {
  // The line reads low twice after a change, and the model counts each pin change made before it
  // is high again.
  model->eeprom().rdy_low_reads = 2;
  chip(1).set_word(9, 0x0909);
  EXPECT_EQ(sym<ReadFn>("Read_EEP_Check")(handle, 1, 9), 0x0909);
  EXPECT_EQ(model->eeprom().changes_while_not_ready, 0u);
}

TEST_F(Eeprom, CheckedReadReturnsTheFirstAgreeingPair) {
  chip(1).set_word(7, 0x7070);
  chip(1).flaky_reads[7] = 6;  // three pairs disagree
  const unsigned before = chip(1).frames(2);
  EXPECT_EQ(sym<ReadFn>("Read_EEP_Check")(handle, 1, 7), 0x7070);
  // Three disagreeing pairs and the agreeing one make 3 * 2 + 2 = 8 reads.
  EXPECT_EQ(chip(1).frames(2) - before, 8u);
}

TEST_F(Eeprom, CheckedReadGivesUpAfterSixHundredPairsWithOneMessage) {
  chip(1).set_word(8, 0x0800);
  // 1200 unreliable reads spoil all 600 pairs. With 1198 below, 599 pairs fail and the last one
  // agrees.
  chip(1).flaky_reads[8] = 1200;
  const unsigned before = chip(1).frames(2);
  testing::internal::CaptureStdout();
  const INT16U w = sym<ReadFn>("Read_EEP_Check")(handle, 1, 8);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Lumetric: Read EEP Check Error!\n");
  EXPECT_EQ(w, 0x0800);  // the first read of the last pair
  EXPECT_EQ(chip(1).frames(2) - before, 1200u);
  // agreement on the 600th pair: no message
  chip(1).flaky_reads[8] = 1198;
  testing::internal::CaptureStdout();
  EXPECT_EQ(sym<ReadFn>("Read_EEP_Check")(handle, 1, 8), 0x0800);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Eeprom, EraseAndWriteAllNeedWriteEnable) {
  chip(1).set_word(1, 0x0101);
  // The erase enables writing by itself and leaves it disabled, which is why the write-all that
  // follows returns 0 yet changes nothing.
  ASSERT_EQ(sym<INT32S (*)(PTR_T, INT32U, INT32U)>("ERASE_EEP")(handle, 1, 1), 0);
  EXPECT_EQ(chip(1).word(1), 0xFFFF);
  // WRAL does not enable writing itself
  ASSERT_EQ(sym<INT32S (*)(PTR_T, INT32U, INT16U)>("WRAL_EEP")(handle, 1, 0x5A5A), 0);
  EXPECT_EQ(chip(1).word(2), 8192);
  ASSERT_EQ(sym<ChipFn>("EWEN_EEP")(handle, 1), 0);
  // The enable stays in force after this call, so the erase-all below works without another one.
  ASSERT_EQ(sym<INT32S (*)(PTR_T, INT32U, INT16U)>("WRAL_EEP")(handle, 1, 0x5A5A), 0);
  EXPECT_EQ(chip(1).word(200), 0x5A5A);
  ASSERT_EQ(sym<ChipFn>("ERAL_EEP")(handle, 1), 0);
  EXPECT_EQ(chip(1).word(200), 0xFFFF);
  EXPECT_EQ(chip(1).bad_frames(), 0u);
}

}  // namespace

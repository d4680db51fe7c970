// Open on each board: the device information, the board's own initialisation and no output
// moved; the Ivaro calibration restored from the EEPROM; a failed open leaves nothing behind.
#include "fennix.h"

namespace {

using fennix::Access;
using fennix::Board;
using fennix::FennixTest;
using fennix::show;

using Open = FennixTest;

// every write that open makes on a board (Ivaro: only converter zero/span words and EEPROM pins)
TEST_F(Open, NoBoardHasAnOutputMovedByOpening) {
  for (const Board& b : fennix::all_boards()) {
    SCOPED_TRACE(b.model);
    lumsim::reset();
    std::string error;
    ASSERT_TRUE(lumsim::configure(std::string("/dev/lumdaq0=") + b.model, &error)) << error;
    lumsim::use_virtual_clock(true);
    plug = &lumtest::plugin("drv_fennix");
    node = "/dev/lumdaq0";
    ASSERT_EQ(plug->entry(0, PTR_T(&handle), PTR_T(node.c_str())), 0);
    ASSERT_EQ(lumsim::requests(LUM_IOC_DEVINFO).size(), 1u);
    for (const Access& w : writes()) {
      if (b.type == BOARD_FENNIX) {
        EXPECT_EQ(w, (Access{'W', 0x08, 1, 0}));  // every channel 0-5 V
      } else if (b.type == BOARD_IVARO) {
        const bool pins = w.offset == 0x08;
        const bool cal_word = w.offset == 0x00 && ((w.value >> 14) & 3u) != 3u;  // zero or span, never data
        const bool sync_off = w.offset == 0x04 && w.value == 0;
        EXPECT_TRUE(pins || cal_word || sync_off) << show({w});
      } else {
        ADD_FAILURE() << "write at open: " << show({w});
      }
    }
    close_board();
  }
}

TEST_F(Open, IvaroRestoresEveryChannelsZeroAndSpanWithoutRewritingTheRangeRecords) {
  lumsim::reset();
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=ivaro", nullptr));
  auto* m = dynamic_cast<lumsim::IvaroModel*>(lumsim::board("/dev/lumdaq0"));
  ASSERT_NE(m, nullptr);
  auto& chip = m->eeprom().chip(1);
  for (unsigned ch = 0; ch < 32; ++ch) {
    const unsigned a = 10 * (ch / 8) + ch % 8;
    chip.set_word(6 * a, uint16_t(8000 + ch));       // zero, range 0
    chip.set_word(6 * a + 1, uint16_t(16000 + ch));  // span, range 0
  }
  lumsim::use_virtual_clock(true);
  plug = &lumtest::plugin("drv_fennix");
  node = "/dev/lumdaq0";
  ASSERT_EQ(plug->entry(0, PTR_T(&handle), PTR_T(node.c_str())), 0);
  for (unsigned ch = 0; ch < 32; ++ch) {
    EXPECT_EQ(m->zero(ch), 8000 + ch) << ch;
    EXPECT_EQ(m->span(ch), 16000 + ch) << ch;
  }
  for (unsigned w = 246; w <= 249; ++w) EXPECT_EQ(chip.write_cycles(w), 0u) << w;  // records already 0
  EXPECT_EQ(chip.bad_frames(), 0u);
  EXPECT_EQ(m->eeprom().changes_while_not_ready, 0u);
  // the last word of open switches synchronous output off
  EXPECT_EQ(writes().back(), (Access{'W', 0x04, 4, 0}));
}

TEST_F(Open, IvaroChannelWithAnUnreliableRecordIsNotLoadedNorWritten) {
  lumsim::reset();
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=ivaro", nullptr));
  auto* m = dynamic_cast<lumsim::IvaroModel*>(lumsim::board("/dev/lumdaq0"));
  auto& chip = m->eeprom().chip(1);
  chip.set_word(0, 1234);
  chip.set_word(246, 0x0003);  // channel 0 last loaded with index 3: the record will change
  chip.flaky_reads[246] = 100000;  // never two equal reads
  chip.flaky_mask = 0x0100;
  lumsim::use_virtual_clock(true);
  plug = &lumtest::plugin("drv_fennix");
  node = "/dev/lumdaq0";
  testing::internal::CaptureStdout();
  ASSERT_EQ(plug->entry(0, PTR_T(&handle), PTR_T(node.c_str())), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Lumetric: Read EEP Check Error!\n"), std::string::npos);
  EXPECT_EQ(m->zero(0), 8192);  // channels 0-7 keep their power-up values
  EXPECT_EQ(m->zero(7), 8192);
  EXPECT_EQ(chip.write_cycles(246), 0u);
  EXPECT_EQ(m->span(8), 16383);  // the next group is loaded
}

TEST_F(Open, FailuresLeaveNoHandleNoDescriptorNoRecord) {
  plug = &lumtest::plugin("drv_fennix");
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=hestrel", nullptr));
  PTR_T h = 0;
  // the node cannot be opened
  lumsim::fail_open("/dev/lumdaq0", ENOENT);
  testing::internal::CaptureStdout();
  EXPECT_EQ(plug->entry(0, PTR_T(&h), PTR_T("/dev/lumdaq0")), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DLL_DeviceOpen Error!\n");
  EXPECT_EQ(h, 0u);
  lumsim::reset();
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=hestrel", nullptr));
  // the device information request fails: its negative result
  lumsim::Fault f;
  f.code = LUM_IOC_DEVINFO;
  lumsim::inject(f);
  EXPECT_EQ(plug->entry(0, PTR_T(&h), PTR_T("/dev/lumdaq0")), -1);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(lumsim::open_descriptors(), 0);
  lumsim::clear_faults();
  // no memory
  lumsim::fail_allocations(1);
  EXPECT_EQ(plug->entry(0, PTR_T(&h), PTR_T("/dev/lumdaq0")), -1);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(lumsim::open_descriptors(), 0);
}

TEST_F(Open, UnservedFunctionsAnswer27) {
  open(fennix::kFennix);
  for (INT32U fid : {2u, 3u, 5u, 30u, 57u, 63u, 77u, 78u, 118u, 129u, 147u, 0xFFFFFFFFu})
    EXPECT_EQ(plug->entry(fid, handle, 0), 27) << fid;
}

}  // namespace

namespace {

using fennix::Access;
using fennix::FennixTest;

using IvaroRange = FennixTest;

// A range change brings that range's calibration into the converter (open loads range 0 only).
TEST_F(IvaroRange, ChangingAChannelsRangeLoadsItsCalibration) {
  open(fennix::kIvaro);
  auto& m = model_as<lumsim::IvaroModel>();
  auto& chip = m.eeprom().chip(1);
  const unsigned a = 10 * (11 / 8) + 11 % 8;  // channel 11: address 13
  chip.set_word(6 * a + 2 * 1, 9000);         // zero, range 1 (0-20 mA)
  chip.set_word(6 * a + 2 * 1 + 1, 15000);    // span, range 1
  ASSERT_EQ(range_set(1, 11, 0, 20, 0), 0);
  EXPECT_EQ(m.zero(11), 9000);
  EXPECT_EQ(m.span(11), 15000);
  // the range record of channels 8-15 now holds index 1 in channel 11's field (bits 7..6)
  EXPECT_EQ(chip.word(247), 1u << 6);
  EXPECT_EQ(chip.write_cycles(247), 1u);
  // the same range again: nothing to load, nothing written
  lumsim::clear_logs();
  ASSERT_EQ(range_set(1, 11, 0, 20, 0), 0);
  EXPECT_TRUE(writes().empty());
}

using RawPorts = FennixTest;

TEST_F(RawPorts, StayInsideTheBoardsWindow) {
  open(fennix::kFennix);  // 16-byte window
  INT16U v = 0;
  PT_ReadPortByte rb{15, &v};
  EXPECT_EQ(call(28, &rb), 0);
  rb.port = 16;
  EXPECT_EQ(call(28, &rb), 64);
  PT_ReadPortWord rw{15, &v};
  EXPECT_EQ(call(29, &rw), 64);  // the second byte lies outside
  PT_WritePortWord* none = nullptr;
  EXPECT_EQ(call(27, none), 10);
  PT_WritePortByte wb{0x08, 0xE4};
  ASSERT_EQ(call(26, &wb), 0);
  EXPECT_EQ(model_as<lumsim::FennixModel>().range_reg(), 0xE4);
}

}  // namespace

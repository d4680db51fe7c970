// Properties: identity values, the range tables, the channel range, the Hestrel port
// directions, the digital port counts, and the length protocol (a short buffer learns the size).
#include <cstring>

#include "fennix.h"

namespace {

using fennix::Access;
using fennix::Board;
using fennix::FennixTest;

using Props = FennixTest;

// The configuration gives the five identity values different numbers, so a property that answered
// with another one's value would fail. The same ids answer 62 to a write of the right size, which
// makes them read-only.
TEST_F(Props, IdentityFromTheDeviceInformation) {
  std::string error;
  plug = &lumtest::plugin("drv_fennix");
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=sarnel,switch=3,iobase=0xD000,irq=9,bus=2,slot=7", &error)) << error;
  node = "/dev/lumdaq0";
  ASSERT_EQ(plug->entry(0, PTR_T(&handle), PTR_T(node.c_str())), 0);
  const std::pair<INT16U, INT32U> expect[] = {{PROP_BOARD_ID, 3}, {PROP_IO_BASE, 0xD000}, {PROP_IRQ, 9},
                                              {PROP_PCI_BUS, 2}, {PROP_PCI_SLOT, 7}};
  for (auto [id, value] : expect) {
    INT32U v = 0, len = 4;
    EXPECT_EQ(get_prop(id, &v, &len), 0) << id;
    EXPECT_EQ(v, value) << id;
    EXPECT_EQ(set_prop(id, &v, 4), 62) << id;
  }
}

TEST_F(Props, RangeListPerBoardWithTheLengthProtocol) {
  const std::pair<Board, INT32U> sizes[] = {
      {fennix::kFennix, 96}, {fennix::kHestrel, 48}, {fennix::kIvaro, 48}, {fennix::kSarnel, 32}};
  for (auto [b, size] : sizes) {
    SCOPED_TRACE(b.model);
    open(b);
    AORANGESET r[6] = {};
    // One byte short must give 10 and leave the needed size in len, so a caller can ask once,
    // allocate and ask again.
    INT32U len = size - 1;
    EXPECT_EQ(get_prop(PROP_AO_RANGE_LIST, r, &len), 10);
    EXPECT_EQ(len, size);  // the needed size
    // The buffer holds six entries, more than some boards need, so a successful call must also
    // write back the size it really used.
    len = sizeof r;
    ASSERT_EQ(get_prop(PROP_AO_RANGE_LIST, r, &len), 0);
    EXPECT_EQ(len, size);
    // An entry takes 16 bytes: 96 bytes make 6 entries on the Fennix, 32 make 2 on the Sarnel. The
    // first entry carries that count.
    EXPECT_EQ(r[0].usGainCount, size / 16);
    EXPECT_EQ(r[size / 16 - 1].usAOType, 1);  // current entries last
    close_board();
    lumsim::reset();
  }
}

TEST_F(Props, ChannelRangeGetChecksLengthAndChannel) {
  open(fennix::kFennix);
  AORANGESET r{0, 0, 0, 4, 0, 0};
  // Channel 4 is invalid too, yet the answer is 10, so the length is checked before the channel.
  // The failed call leaves len at 16, which lets the next call get as far as the channel check.
  INT32U len = 15;
  EXPECT_EQ(get_prop(PROP_AO_CHAN_RANGE, &r, &len), 10);
  EXPECT_EQ(len, 16u);
  EXPECT_EQ(get_prop(PROP_AO_CHAN_RANGE, &r, &len), 7);  // channel 4 on a four-channel board
  r.usChan = 3;
  ASSERT_EQ(range_set(1, 3, 0, 20, 0), 0);
  ASSERT_EQ(get_prop(PROP_AO_CHAN_RANGE, &r, &len), 0);
  EXPECT_EQ(r.usAOType, 1);
  EXPECT_EQ(r.fAOMax, 20.0f);  // a current channel reports its current limits
  EXPECT_EQ(r.usChan, 3);
  r.usChan = 4;
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &r, 16), 7);
  // The channel is still 4 here, so a write also checks its length first.
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &r, 15), 10);
}

TEST_F(Props, NullPointersAndUnknownIds) {
  open(fennix::kHestrel);
  INT32U len = 4, v = 0;
  // A null value pointer has its own code, 59, while a null length pointer counts as a bad length
  // and gives 10.
  EXPECT_EQ(get_prop(PROP_BOARD_ID, nullptr, &len), 59);
  EXPECT_EQ(get_prop(PROP_BOARD_ID, &v, nullptr), 10);
  EXPECT_EQ(get_prop(99, &v, &len), 62);
  EXPECT_EQ(set_prop(99, &v, 4), 62);
  PT_DeviceGetParam* none = nullptr;
  EXPECT_EQ(call(109, none), 10);
}

TEST_F(Props, HestrelPortDirectionsAndTheirRegister) {
  open(fennix::kHestrel);
  // The 0x55 filling shows that the zeros below come from the call and not from the array's
  // initial state.
  INT8U dir[2] = {0x55, 0x55};
  INT32U len = 2;
  ASSERT_EQ(get_prop(PROP_DIO_PORT_DIR, dir, &len), 0);
  EXPECT_EQ(dir[0], 0x00);
  EXPECT_EQ(dir[1], 0x00);
  INT8U set[2] = {0xFF, 0x00};
  ASSERT_EQ(set_prop(PROP_DIO_PORT_DIR, set, 2), 0);
  // port 0 output: its bit cleared; port 1 input: its bit set
  EXPECT_EQ(writes(), (std::vector<Access>{{'W', 0x1A, 2, 0x0}, {'W', 0x1A, 2, 0x2}}));
  ASSERT_EQ(get_prop(PROP_DIO_PORT_DIR, dir, &len), 0);
  EXPECT_EQ(dir[0], 0xFF);
  EXPECT_EQ(dir[1], 0x00);
  // The first entry is valid and the second is neither 0x00 nor 0xFF. Entries are applied in order
  // without rollback, so the call fails with 62 after port 0 has already changed from 0xFF to
  // 0x00.
  INT8U bad[2] = {0x00, 0x7F};
  EXPECT_EQ(set_prop(PROP_DIO_PORT_DIR, bad, 2), 62);
  ASSERT_EQ(get_prop(PROP_DIO_PORT_DIR, dir, &len), 0);
  EXPECT_EQ(dir[0], 0x00);  // port 0 keeps its new setting
  len = 1;
  EXPECT_EQ(get_prop(PROP_DIO_PORT_DIR, dir, &len), 10);
  using Fn = INT32S (*)(PTR_T, INT16U, INT16U);
  EXPECT_EQ(sym<Fn>("dio_set_port_dir")(handle, 2, 1), 7);
}

TEST_F(Props, DigitalPortPropertiesOnlyWhereTheBoardHasPorts) {
  for (const Board& b : fennix::all_boards()) {
    SCOPED_TRACE(b.model);
    open(b);
    // Hestrel and Sarnel have the digital ports, but the direction property at the end of the loop
    // exists on the Hestrel alone.
    const bool ports = b.type == BOARD_HESTREL || b.type == BOARD_SARNEL;
    const std::pair<INT16U, INT32U> expect[] = {
        {PROP_DI_CHAN_COUNT, 16}, {PROP_DI_PORT_COUNT, 2}, {PROP_DO_CHAN_COUNT, 16}, {PROP_DO_PORT_COUNT, 2}};
    for (auto [id, value] : expect) {
      INT32U v = 0, len = 4;
      EXPECT_EQ(get_prop(id, &v, &len), ports ? 0 : 62);
      if (ports) {
        EXPECT_EQ(v, value);
      }
      // With a short length a board without ports still answers 62, so the id is judged before the
      // length.
      len = 3;
      EXPECT_EQ(get_prop(id, &v, &len), ports ? 10 : 62);
    }
    INT8U dir[2];
    INT32U len = 2;
    EXPECT_EQ(get_prop(PROP_DIO_PORT_DIR, dir, &len), b.type == BOARD_HESTREL ? 0 : 62);
    close_board();
    lumsim::reset();
  }
}

}  // namespace

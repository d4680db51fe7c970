// Properties, raw ports and digital ports of the Dravel boards.
#include "dravel.h"

namespace dravel {
namespace {

// Property number and the value it has to read back as, with the numbers set by the settings
// string that opens the board.
struct GetCase {
  INT16U id;
  INT32U value;
};

// Ids 2, 4, 5, 6 and 7 echo the settings string: switch 6, iobase 0xD000, irq 9, bus 2 and slot 4.
// Changing one of those settings means changing its row too.
TEST_F(DravelTest, IntegerProperties) {
  open_board("drv_dravel", "dravel,switch=6,irq=9,bus=2,slot=4,iobase=0xD000");
  const GetCase cases[] = {{2, 6}, {4, 0xD000}, {5, 9}, {6, 2}, {7, 4}, {9, 0}, {10, 0},
                           {37, 16}, {53, 16}, {38, 2}, {54, 2}, {40, 35}, {46, 1000000}};
  for (const auto& c : cases) {
    // Seeded afresh for each id, so a call that returns 0 without storing anything fails the
    // comparison instead of passing on the previous row's value.
    INT32U v = 0xDEAD;
    EXPECT_EQ(get_prop32(c.id, &v), 0) << c.id;
    EXPECT_EQ(v, c.value) << c.id;
  }
  INT32U v = 0;
  for (INT16U id : {0, 3, 11, 55, 200}) EXPECT_EQ(get_prop32(id, &v), ERR_PROPERTY_NOT_SUPPORTED) << id;
  INT32U len = 4;
  EXPECT_EQ(get_prop(2, nullptr, &len), ERR_NULL_POINTER);
  EXPECT_EQ(get_prop(2, &v, nullptr), ERR_INVALID_PARAM);
  // One byte short of an INT32U. The refusal must leave both the length and the value as the
  // caller had them, with no partial copy.
  len = 3;
  v = 0xAAAA;
  EXPECT_EQ(get_prop(2, &v, &len), ERR_INVALID_PARAM);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(v, 0xAAAAu);
}

// Below channel 8, naming one input of a pair selects both, so mask 0x0001 reads back as 0x0003.
// In 0x10100, bit 16 is dropped and bit 8 stays alone, which gives 0x0100.
TEST_F(DravelTest, PairMaskAndPacerRate) {
  open();
  INT32U v = 0;
  ASSERT_EQ(sd_mask(0x0001), 0);
  ASSERT_EQ(get_prop32(9, &v), 0);
  EXPECT_EQ(v, 0x0003u);
  ASSERT_EQ(sd_mask(0x10100), 0);  // channels 8 up stay as given; 16 bits kept
  ASSERT_EQ(get_prop32(9, &v), 0);
  EXPECT_EQ(v, 0x0100u);
  EXPECT_EQ(set_prop(9, &v, 2), ERR_INVALID_PARAM);

  EXPECT_EQ(set_prop32(10, 250001), ERR_INVALID_PARAM);
  // Clears the log so that the two writes to 0x1E counted below can only come from this rate
  // change.
  lumsim::clear_logs();
  ASSERT_EQ(set_prop32(10, 1000), 0);
  ASSERT_EQ(get_prop32(10, &v), 0);
  EXPECT_EQ(v, 1000u);
  EXPECT_NEAR(model().pacer_rate_hz(), 1000.0, 1e-6);  // programmed at once
  EXPECT_EQ(writes({0x1E}).size(), 2u);
  ASSERT_EQ(set_prop32(10, 153), 0);  // large divisors: no overflow in the read-back
  ASSERT_EQ(get_prop32(10, &v), 0);
  // The rate comes back from whole divisors, so it may miss the requested 153 slightly; hence the
  // tolerance of 1.
  EXPECT_NEAR(double(v), 153.0, 1.0);
  EXPECT_EQ(set_prop32(77, 1), ERR_PROPERTY_NOT_SUPPORTED);
  EXPECT_EQ(set_prop(10, nullptr, 4), ERR_NULL_POINTER);
}

TEST_F(DravelTest, OutputRangeProperties) {
  open();
  AORANGESET list[4];
  // The length is in bytes: four 16-byte entries make 64. With room for only three, 48 bytes, the
  // call is refused rather than the list cut short.
  INT32U len = sizeof list;
  ASSERT_EQ(get_prop(16, list, &len), 0);
  EXPECT_EQ(len, 64u);
  EXPECT_EQ(list[3].fAOMin, -10.0f);
  EXPECT_EQ(list[0].usGainCount, 4);
  len = 48;
  EXPECT_EQ(get_prop(16, list, &len), ERR_INVALID_PARAM);

  AORANGESET set{0, 0, 0, 1, 10.0f, 0.0f};
  ASSERT_EQ(set_prop(17, &set, sizeof set), 0);
  // Property 17 takes input through its output buffer: the channel, here 1, must be filled in
  // before the read. The zeros in the other fields show that the call supplies them.
  AORANGESET got{0, 0, 0, 1, 0, 0};
  len = sizeof got;
  ASSERT_EQ(get_prop(17, &got, &len), 0);
  EXPECT_EQ(got.usGainCount, 4);
  EXPECT_EQ(got.fAOMax, 10.0f);
  got.usChan = 2;
  EXPECT_EQ(get_prop(17, &got, &len), ERR_INVALID_CHANNEL);
  len = 8;  // too short to hold the channel
  EXPECT_EQ(get_prop(17, &got, &len), ERR_INVALID_PARAM);
  // A maximum of 6 V matches no output range and gets the range code, while a bad output type or a
  // size of 15 bytes gets the parameter code.
  AORANGESET bad{0, 0, 0, 0, 6.0f, 0.0f};
  EXPECT_EQ(set_prop(17, &bad, sizeof bad), ERR_VALUE_OUT_OF_RANGE);
  bad = AORANGESET{0, 0, 1, 0, 5.0f, 0.0f};  // output type 1
  EXPECT_EQ(set_prop(17, &bad, sizeof bad), ERR_INVALID_PARAM);
  EXPECT_EQ(set_prop(17, &set, 15), ERR_INVALID_PARAM);
}

TEST_F(DravelTest, LVariantCodes) {
  open(BOARD_DRAVEL_L);
  AORANGESET r{0, 0, 0, 0, 5.0f, 0.0f};
  // These 16 bytes would be too short for the list on the full board, yet the answer is "not
  // supported": the variant is checked before the length.
  INT32U len = sizeof r;
  EXPECT_EQ(get_prop(16, &r, &len), ERR_PROPERTY_NOT_SUPPORTED);
  EXPECT_EQ(get_prop(17, &r, &len), ERR_PROPERTY_NOT_SUPPORTED);
  EXPECT_EQ(set_prop(17, &r, sizeof r), ERR_PROPERTY_NOT_SUPPORTED);
  INT32U v = 0;
  EXPECT_EQ(get_prop32(PROP_PACER_RATE, &v), 0);  // the input properties stay
}

TEST_F(DravelTest, RawPortBounds) {
  open_board("drv_dravel", "dravel,iolength=32");
  INT16U v = 0xAAAA;
  // With a window of 32 bytes, 31 is the last port. A byte read there fits, but a word read would
  // also need port 32.
  PT_ReadPortByte rb{31, &v};
  EXPECT_EQ(call(28, &rb), 0);
  rb.port = 32;
  EXPECT_EQ(call(28, &rb), ERR_INVALID_PORT);
  PT_ReadPortWord rw{31, &v};
  EXPECT_EQ(call(29, &rw), ERR_INVALID_PORT);  // the second byte lies outside
  rb.ByteData = nullptr;
  // Back to a valid port, so that only the null data pointer can cause the refusal.
  rb.port = 0;
  EXPECT_EQ(call(28, &rb), ERR_INVALID_PARAM);
  EXPECT_EQ(call_null(27), ERR_INVALID_PARAM);
  // The value is wider than a byte; just its low eight bits, 0xA5, reach the output latch.
  PT_WritePortByte wb{0x10, 0x1A5};
  ASSERT_EQ(call(26, &wb), 0);
  EXPECT_EQ(model().do_latch(0), 0xA5);
  EXPECT_EQ(plug->entry(26, 0, reinterpret_cast<PTR_T>(&wb)), ERR_INVALID_PARAM);
}

TEST_F(DravelTest, RawPortsOnAnEmptyWindow) {
  // Port 0 must be refused too. A bound computed as length minus one would wrap around in unsigned
  // arithmetic and let every port through.
  open_board("drv_dravel", "dravel,iolength=0");
  INT16U v = 0;
  PT_ReadPortByte rb{0, &v};
  EXPECT_EQ(call(28, &rb), ERR_INVALID_PORT);
}

TEST_F(DravelTest, DigitalPortsWithShadow) {
  open();
  using Dio = INT32S (*)(PTR_T, INT32U, INT32U, INT8U*);
  auto wr = plug->sym<Dio>("DLL_DioWriteDOPorts");
  auto rd = plug->sym<Dio>("DLL_DioReadDOPorts");
  auto di = plug->sym<Dio>("DLL_DioReadDIPorts");
  // Nonzero on entry, so the zero expected after the first read has to come from the driver.
  INT8U b[2] = {0x11, 0x22};
  ASSERT_EQ(rd(handle, 0, 2, b), 0);
  EXPECT_EQ(b[0], 0);  // the shadow starts at zero
  b[0] = 0x5C;
  // Arguments are handle, first port, port count and buffer. The buffer is indexed from the first
  // port, so b[0] goes to port 1 here and returns as b[1] when both ports are read.
  ASSERT_EQ(wr(handle, 1, 1, b), 0);
  EXPECT_EQ(model().do_latch(1), 0x5C);
  ASSERT_EQ(rd(handle, 0, 2, b), 0);
  EXPECT_EQ(b[1], 0x5C);
  model().set_di(0, 0x3C);
  ASSERT_EQ(di(handle, 0, 1, b), 0);
  EXPECT_EQ(b[0], 0x3C);
  // Port 1 exists, but two ports from there run past the end.
  EXPECT_EQ(wr(handle, 1, 2, b), ERR_INVALID_PORT);
  EXPECT_EQ(di(0, 0, 1, b), ERR_INVALID_HANDLE);
  EXPECT_EQ(wr(handle, 0, 1, nullptr), ERR_INVALID_PARAM);
  EXPECT_TRUE(lumsim::requests(LUM_IOC_DIO).empty());  // direct, not through the kernel
}

TEST_F(DravelTest, DigitalPortsAbsentOnTheL) {
  open(BOARD_DRAVEL_L);
  using Dio = INT32S (*)(PTR_T, INT32U, INT32U, INT8U*);
  INT8U b[2] = {};
  EXPECT_EQ(plug->sym<Dio>("DLL_DioReadDIPorts")(handle, 0, 1, b), ERR_BOARD_NOT_SUPPORTED);
}

TEST_F(DravelTest, OpenFailures) {
  plug = &lumtest::plugin("drv_dravel");
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=dravel", nullptr));
  // A recognisable value that each failed open must leave in place, so that a caller never picks
  // up a half-made handle.
  PTR_T h = 0x55;
  EXPECT_EQ(plug->entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq9")), ERR_INVALID_HANDLE);
  EXPECT_EQ(h, 0x55u);
  lumsim::fail_allocations(1);
  EXPECT_EQ(plug->entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq0")), ERR_MEMORY_ALLOC);
  // The device is already open when this request fails. The driver's own code, -5, reaches the
  // caller, and the descriptor count at the end shows that the device was closed again.
  fail(LUM_IOC_DEVINFO, -5, EIO);
  EXPECT_EQ(plug->entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq0")), -5);
  EXPECT_EQ(h, 0x55u);
  EXPECT_EQ(lumsim::open_descriptors(), 0);
}

}  // namespace
}  // namespace dravel

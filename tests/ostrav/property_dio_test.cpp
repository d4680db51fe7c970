// drv_ostrav's properties and digital ports on the simulated module.
#include <cstring>

#include "ostrav_fixture.h"

namespace ostravtest {
namespace {

using Props = OstravTest;

TEST_F(Props, SettingsTravelAsChannelStatusWordsAndComeBackFromTheModule) {
  const INT32U settings[8] = {1, 2, 3, 4, 0, 0, 0, 9};
  ASSERT_EQ(set_prop(PROP_BURNOUT_DETECT, settings, sizeof settings), 0);
  // The eight settings travel first as big-endian 32-bit words, so settings[1] = 2 is found at
  // byte 1 * 4 = 4. The three 16-bit fields follow at byte 8 * 4 = 32: the status base, the first
  // channel and the channel count, 40 bytes with the padding.
  auto p = last_payload(2, 66);
  ASSERT_EQ(p.size(), 40u);
  EXPECT_EQ(be32(p, 4), 2u);
  EXPECT_EQ(be16(p, 32), 0x220);
  EXPECT_EQ(be16(p, 34), 0);
  EXPECT_EQ(be16(p, 36), 8);
  EXPECT_EQ(fw().channel_status(0x220, 7), 9u);
  INT32U back[8] = {};
  INT32U len = sizeof back;
  ASSERT_EQ(get_prop(PROP_BURNOUT_DETECT, back, &len), 0);
  EXPECT_EQ(len, 32u);
  EXPECT_EQ(std::memcmp(back, settings, sizeof back), 0);
  // 31 is one byte short of eight 4-byte settings. The null pointer comes with the right length,
  // so the pointer alone causes that refusal.
  EXPECT_EQ(set_prop(PROP_DISCONNECT_ACTION, settings, 31), ERR_VALUE_OUT_OF_RANGE);
  EXPECT_EQ(set_prop(PROP_DISCONNECT_ACTION, nullptr, 32), ERR_NULL_POINTER);
  EXPECT_EQ(set_prop(PROP_DI_CHAN_COUNT, settings, 32), ERR_PROPERTY_NOT_SUPPORTED);
  expect_lock_free();
}

TEST_F(Props, BufferProtocol) {
  INT32U v = 0, len = 4;
  ASSERT_EQ(get_prop(PROP_DI_CHAN_COUNT, &v, &len), 0);
  EXPECT_EQ(v, 8u);
  ASSERT_EQ(get_prop(PROP_DO_PORT_COUNT, &v, &len), 0);
  EXPECT_EQ(v, 1u);
  len = 0;
  fw().clear_transfers();
  ASSERT_EQ(get_prop(PROP_USER_EEPROM, nullptr, &len), 0);  // a size query still reads the module
  EXPECT_EQ(len, 32u);
  EXPECT_EQ(fw().transfers(16, 16).size(), 32u);
  // Eight bytes cannot hold 32: the call fails but still stores the needed length, so a caller can
  // retry with a larger buffer.
  len = 8;
  EXPECT_EQ(get_prop(PROP_BURNOUT_DETECT, &v, &len), ERR_INVALID_PARAM);
  EXPECT_EQ(len, 32u);
  // The length is both input and output, so it has to be set again after each call that changed
  // it.
  len = 4;
  EXPECT_EQ(get_prop(99, &v, &len), ERR_PROPERTY_NOT_SUPPORTED);
  char text[64] = {};
  len = 63;
  EXPECT_EQ(get_prop(PROP_FIRMWARE_VERSION, text, &len), ERR_INVALID_PARAM);
  EXPECT_EQ(len, 64u);
  len = 0;
  // Unlike the user memory query above, asking for the size of the version text sends no transfer
  // at all.
  fw().clear_transfers();
  EXPECT_EQ(get_prop(PROP_FIRMWARE_VERSION, nullptr, &len), 0);
  EXPECT_EQ(len, 64u);
  EXPECT_TRUE(fw().transfers().empty());
  len = 64;
  ASSERT_EQ(get_prop(PROP_FIRMWARE_VERSION, text, &len), 0);
  EXPECT_STREQ(text, "Lumetric Ostrav firmware 1.03");
  // The next 2/65 transfer fails. The buffer length of 32 is correct, so the error can come from
  // the transfer alone, and the lock must be free even on this path.
  fail_transfer(2, 65);
  len = 32;
  INT32U words[8];
  EXPECT_EQ(get_prop(PROP_DISCONNECT_ACTION, words, &len), ERR_USB_TRANSFER);
  expect_lock_free();
}

TEST_F(Props, UserWordsAreTheLowBytesOfMemoryWords768To799) {
  INT8U bytes[32];
  for (int i = 0; i < 32; ++i) bytes[i] = INT8U(0xA0 + i);
  ASSERT_EQ(set_prop(PROP_USER_EEPROM, bytes, sizeof bytes), 0);
  auto writes = fw().transfers(16, 18);
  ASSERT_EQ(writes.size(), 32u);
  // Each byte has a word of its own: byte 3 is 0xA0 + 3 = 0xA3 and goes to word 768 + 3 = 771,
  // with the upper 24 bits zero.
  EXPECT_EQ(be32(writes[3].bytes, 0), 0xA3u);
  EXPECT_EQ(be16(writes[3].bytes, 4), 771);
  // Word 770 belongs to byte 2. Reading it back gives 0x78, the low byte, and drops the other
  // three.
  fw().set_ee_word(770, 0x12345678);
  INT8U back[32] = {};
  INT32U len = 32;
  ASSERT_EQ(get_prop(PROP_USER_EEPROM, back, &len), 0);
  EXPECT_EQ(back[2], 0x78);
  EXPECT_EQ(back[31], 0xBF);
  expect_lock_free();
}

using Ports = OstravTest;

lum_struct ports(INT32U start, INT32U count, INT8U* buffer) {
  lum_struct s{};
  s.portstart = start;
  s.portcount = count;
  s.buffer = buffer;
  return s;
}

TEST_F(Ports, TheInputByteSitsInTheFirstTwoBytesOfTheDataWord) {
  fw().set_di(0x5A);
  INT8U b = 0;
  lum_struct req = ports(0, 1, &b);
  ASSERT_EQ(call(134, &req), 0);
  EXPECT_EQ(b, 0x5A);
  auto answer = last_payload(1, 5);
  EXPECT_EQ(answer[8], 0x00);
  EXPECT_EQ(answer[9], 0x5A);
  INT8U out = 0xC3;
  lum_struct w = ports(0, 1, &out);
  ASSERT_EQ(call(135, &w), 0);
  auto p = last_payload(1, 1);
  EXPECT_EQ(be32(p, 4), 0xC3u);
  EXPECT_EQ(fw().do_latch(), 0xC3);
  // Cleared first, so that 0xC3 can come only from the read-back and not from the earlier input
  // read.
  b = 0;
  lum_struct rb = ports(0, 1, &b);
  ASSERT_EQ(call(136, &rb), 0);
  EXPECT_EQ(b, 0xC3);
  // With a single port, only start 0 with count 1 is valid. These pairs run past the end, start
  // past the end and ask for nothing.
  for (auto [start, count] : {std::pair{0u, 2u}, {1u, 1u}, {0u, 0u}}) {
    lum_struct bad = ports(start, count, &b);
    EXPECT_EQ(call(134, &bad), ERR_INVALID_PORT);
    EXPECT_EQ(call(135, &bad), ERR_INVALID_PORT);
  }
  expect_lock_free();
}

TEST_F(Ports, AFailedOutputWriteIsReportedAndNotShadowed) {
  INT8U out = 0x11;
  lum_struct w = ports(0, 1, &out);
  ASSERT_EQ(call(135, &w), 0);
  // This fault differs from fail_transfer: the write gets through, and the error shows only in the
  // status fetched afterwards.
  fail_status(1, 1, 0x00010001);
  out = 0x22;
  EXPECT_EQ(call(135, &w), ERR_USB_TRANSFER);
  fail_transfer(1, 5);
  INT8U b = 0;
  lum_struct r = ports(0, 1, &b);
  EXPECT_EQ(call(134, &r), ERR_USB_TRANSFER);
  expect_lock_free();
  // TearDown reads this flag, so the firmware counters are not checked after these injected
  // faults.
  check_protocol = false;
}

TEST_F(Ports, EventsAreAskedForWithoutWaiting) {
  PT_CheckEvent ev{0xFFFF, 1000};
  EXPECT_EQ(call(78, &ev), 0);  // at once: the module raises no events
  // One logged request shows that the 1000 in the record is not spent asking the module again and
  // again.
  EXPECT_EQ(lumsim::requests().size(), 1u);
  EXPECT_EQ(call_null(118), ERR_FUNCTION_NOT_SUPPORTED);
}

}  // namespace
}  // namespace ostravtest

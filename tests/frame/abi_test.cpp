// drv_taviro's entry: which FIDs it serves, and how it hands each argument shape on.
#include <gtest/gtest.h>

#include <cstring>

#include "lum_test.h"
#include "plugin_tables.h"

namespace {

const frametest::PluginRow& taviro_row() {
  for (const auto& r : frametest::plugin_rows())
    if (r.name == "drv_taviro") return r;
  throw std::runtime_error("no drv_taviro row");
}

template <class T>
void put(unsigned char* img, size_t off, T v) {
  std::memcpy(img + off, &v, sizeof v);
}

class TaviroEntry : public lumtest::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    open_board("drv_taviro", "taviro");
  }
};

TEST_F(TaviroEntry, UnservedFidsAnswer27WithoutTouchingTheArguments) {
  std::vector<INT32U> unserved = {147, 148, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
  for (INT32U fid = 0; fid <= 146; ++fid)
    if (!taviro_row().served.count(fid)) unserved.push_back(fid);
  for (INT32U f : {2u, 4u, 8u, 12u}) ASSERT_FALSE(taviro_row().served.count(f));

  unsigned char p1[64], p2[64];
  std::memset(p1, 0xA5, sizeof p1);
  std::memset(p2, 0x5A, sizeof p2);
  for (INT32U fid : unserved) {
    EXPECT_EQ(plug->entry(fid, reinterpret_cast<PTR_T>(p1), reinterpret_cast<PTR_T>(p2)), ERR_FUNCTION_NOT_SUPPORTED)
        << "FID " << fid;
  }
  for (unsigned char b : p1) ASSERT_EQ(b, 0xA5);
  for (unsigned char b : p2) ASSERT_EQ(b, 0x5A);
  EXPECT_TRUE(lumsim::requests().empty());
}

TEST_F(TaviroEntry, ServedFidsReachAnOperation) {
  // Every served FID with a missing record (or value 0) gets past the entry. Open, close and the
  // calibration utility have their own tests.
  for (INT32U fid : taviro_row().served) {
    if (fid == 0 || fid == 1 || fid == 146) continue;
    EXPECT_NE(call_null(fid), ERR_FUNCTION_NOT_SUPPORTED) << "FID " << fid;
  }
}

TEST_F(TaviroEntry, Fids65And129ReachTheSameStop) {
  INT32S first = call_null(129);
  auto log129 = lumsim::requests();
  lumsim::clear_logs();
  INT32S second = call_null(65);
  auto log65 = lumsim::requests();
  EXPECT_EQ(first, second);
  ASSERT_EQ(log129.size(), log65.size());
  for (size_t i = 0; i < log65.size(); ++i) EXPECT_EQ(log129[i].code, log65[i].code);
}

TEST_F(TaviroEntry, OpenTakesThePathFromParam2AndStoresTheHandleThroughParam1) {
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq1=taviro", nullptr));
  PTR_T second = 0;
  ASSERT_EQ(plug->entry(0, reinterpret_cast<PTR_T>(&second), reinterpret_cast<PTR_T>("/dev/lumdaq1")), 0);
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, handle);
  EXPECT_EQ(lumsim::open_descriptors("/dev/lumdaq1"), 1);
  EXPECT_EQ(plug->entry(1, reinterpret_cast<PTR_T>(&second), 0), 0);
  EXPECT_EQ(second, 0u);  // close clears the caller's variable
  EXPECT_EQ(lumsim::open_descriptors("/dev/lumdaq1"), 0);
}

TEST_F(TaviroEntry, ValueFidsPassTheNumberItself) {
  // 118: the flag identifier reaches request 0x6901 as the u32 the request points at
  ASSERT_EQ(call(118, PTR_T(EVT_AI_OVERRUN)), 0);
  auto clears = lumsim::requests(LUM_IOC_CLEAR_FLAG);
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].as<INT32U>(), EVT_AI_OVERRUN);
  // 35: the counter number; only counter 0 exists
  EXPECT_EQ(call(35, PTR_T(0)), 0);
  EXPECT_EQ(call(35, PTR_T(1)), ERR_INVALID_CHANNEL);
}

TEST_F(TaviroEntry, DioFidsUnpackPortstartPortcountAndBufferFromTheRecord) {
  // the lum_struct as bytes: portstart @12, portcount @16, buffer @24
  alignas(8) unsigned char img[64] = {};
  INT8U buf[2] = {0xEE, 0xEE};
  put<INT32U>(img, 12, 1);
  put<INT32U>(img, 16, 1);
  put<INT8U*>(img, 24, buf);
  ASSERT_EQ(call(134, img), 0);
  auto regs = lumsim::reg_log(node);
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0].offset, 0x11u);  // port 1
  EXPECT_FALSE(regs[0].write);
  EXPECT_EQ(buf[0], INT8U(regs[0].value));
  EXPECT_EQ(buf[1], 0xEE);
}

TEST_F(TaviroEntry, DioFidsAnswer10ForAMissingRecord) {
  for (INT32U fid : {134u, 135u, 136u}) EXPECT_EQ(call_null(fid), ERR_INVALID_PARAM) << "FID " << fid;
  EXPECT_TRUE(lumsim::requests().empty());
}

TEST_F(TaviroEntry, RecordsAreReadAtTheirHostOffsets) {
  // PT_CheckEvent: EventType @0 (in and out), Milliseconds @4
  alignas(8) unsigned char chk[8] = {};
  put<INT32U>(chk, 0, EVT_AI_LOW_HALF_READY);
  put<INT32U>(chk, 4, 0);
  ASSERT_EQ(call(78, chk), 0);
  INT32U type = 0;
  std::memcpy(&type, chk, 4);
  EXPECT_EQ(type, EVT_NONE);

  // PT_ReadPortWord: port @0, WordData pointer after the alignment gap (@4 on the binding target)
  const size_t ptr_off = sizeof(void*) == 4 ? 4 : 8;
  alignas(8) unsigned char rd[16] = {};
  INT16U word = 0;
  put<INT16U>(rd, 0, 6);
  put<INT16U*>(rd, ptr_off, &word);
  ASSERT_EQ(call(29, rd), 0);
  auto reads = lumsim::requests(LUM_IOC_PORT_READ);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].as<PT_PortOperation>().PortNumber, 6u);
  auto regs = lumsim::reg_log(node);
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(word, INT16U(regs[0].value));
}

}  // namespace

// Open failures, the functions this board does not serve, raw ports within the I/O window,
// the fixed properties and the event rows.
#include <unistd.h>

#include "lorvek.h"

namespace lorvek {
namespace {

// Calls the plug-in by function number against a simulated board and checks the returned codes. A
// call passes a record, a null in place of the record, or a bare value cast to PTR_T. Each test
// sets up its own board, so no state carries over between tests. Injected faults are cleared
// before a request of the same kind has to succeed.
TEST_F(LorvekTest, OpenFailures) {
  plug = &lumtest::plugin("drv_lorvek");
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=lorvek", nullptr));
  auto open_into = [&](PTR_T* h, const char* path) {
    return plug->entry(0, reinterpret_cast<PTR_T>(h), reinterpret_cast<PTR_T>(path));
  };
  // A marker that is no real handle: one check at the end proves that none of the three failed
  // opens stored anything through the pointer.
  PTR_T h = 0x5EED;
  EXPECT_EQ(open_into(&h, "/dev/lumdaq7"), ERR_GENERAL_FAILURE);
  lumsim::fail_allocations(1);
  EXPECT_EQ(open_into(&h, "/dev/lumdaq0"), ERR_GENERAL_FAILURE);
  lumsim::Fault f;
  f.code = LUM_IOC_DEVINFO;
  lumsim::inject(f);
  EXPECT_EQ(open_into(&h, "/dev/lumdaq0"), ERR_DRIVER_IO);
  EXPECT_EQ(h, 0x5EEDu);
  EXPECT_EQ(lumsim::open_descriptors(), 0);  // the record and the node given back each time
}

TEST_F(LorvekTest, UnservedFunctions) {
  open();
  for (INT32U fid : {2u, 14u, 15u, 30u, 35u, 90u, 134u, 135u, 136u, 144u, 145u, 147u})
    EXPECT_EQ(call_null(fid), ERR_FUNCTION_NOT_SUPPORTED) << fid;
}

TEST_F(LorvekTest, RawPortsWithinTheWindow) {
  open();
  INT16U v = 0xAAAA;
  PT_ReadPortByte rb{31, &v};
  EXPECT_EQ(call(28, &rb), 0);
  // The window is 32 ports, 0 to 31, so 31 above is the last accepted and 32 the first refused.
  rb.port = 32;
  EXPECT_EQ(call(28, &rb), ERR_INVALID_PORT);
  rb.ByteData = nullptr;
  // Back to a valid port, so the null data pointer is the only fault left to report.
  rb.port = 0;
  EXPECT_EQ(call(28, &rb), ERR_NULL_POINTER);
  EXPECT_EQ(call_null(27), ERR_INVALID_PARAM);  // a missing word write record
  // The high byte 0x03 picks the trim and the low byte 0x05 is its value, hence trim(3) reads 5.
  PT_WritePortWord ww{0x12, 0x0305};
  ASSERT_EQ(call(27, &ww), 0);
  EXPECT_EQ(model().trim(3), 5);
}

TEST_F(LorvekTest, FixedProperties) {
  open_board("drv_lorvek", "lorvek,switch=3,irq=9,bus=2,slot=7,iobase=0xD000");
  struct {
    INT16U id;
    INT32U value;
  } cases[] = {{PROP_BOARD_ID, 3}, {PROP_IO_BASE, 0xD000}, {PROP_IRQ, 9}, {PROP_PCI_BUS, 2}, {PROP_PCI_SLOT, 7},
               {PROP_AI_FIFO_SIZE, 1024}};
  for (const auto& c : cases) {
    INT32U v = 0;
    ASSERT_EQ(get_prop32(c.id, &v), 0) << c.id;
    EXPECT_EQ(v, c.value) << c.id;
    // A readable property still refuses a write, even for a plausible value such as 1.
    EXPECT_EQ(set_prop32(c.id, 1), ERR_PROPERTY_NOT_SUPPORTED) << c.id;
  }
  INT32U v = 0, len = 4;
  EXPECT_EQ(get_prop(37, &v, &len), ERR_PROPERTY_NOT_SUPPORTED);
  EXPECT_EQ(get_prop(PROP_IRQ, nullptr, &len), ERR_NULL_POINTER);
  EXPECT_EQ(get_prop(PROP_IRQ, &v, nullptr), ERR_INVALID_PARAM);
  EXPECT_EQ(set_prop(PROP_AI_CHAN_CONFIG, nullptr, 8), ERR_NULL_POINTER);
}

TEST_F(LorvekTest, EventRows) {
  open();
  // any type is served
  PT_EnableEvent e{0x1234, 1, 1};
  EXPECT_EQ(call(77, &e), 0);
  fail(LUM_IOC_ENABLE_EVENT, -1, EIO);
  testing::internal::CaptureStdout();
  EXPECT_EQ(call(77, &e), -1);  // the request's own value
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DLL_EnableEvent error!\n ");
  lumsim::clear_faults();
  lumsim::fail_next_wait(node, EINTR);
  PT_CheckEvent c{0, 10};
  EXPECT_EQ(call(78, &c), ERR_DRIVER_IO);  // every wait failure
  // With an event pending the wait succeeds, so the call gets as far as the check request, whose
  // failure is passed on as -1 rather than ERR_DRIVER_IO.
  lumsim::raise_event(node, 0x1234);
  fail(LUM_IOC_CHECK_EVENT, -1, EIO);
  testing::internal::CaptureStdout();
  EXPECT_EQ(call(78, &c), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DLL_CheckEvent error!\n ");
  lumsim::clear_faults();
  fail(LUM_IOC_CLEAR_FLAG, -1, EIO);
  EXPECT_EQ(call(118, static_cast<PTR_T>(0x4321)), ERR_DRIVER_IO);
  lumsim::clear_faults();
  EXPECT_EQ(call(118, static_cast<PTR_T>(EVT_AI_OVERRUN)), 0);
}

}  // namespace
}  // namespace lorvek

// drv_taviro raw register access (FIDs 26 to 29): request encoding, check order, window bounds.
#include <gtest/gtest.h>

#include "lum_test.h"

namespace {

// Must match the iolength=32 given to open_board below, since the bound cases are computed from
// it.
constexpr INT32U kIoLength = 32;

class RawPorts : public lumtest::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    open_board("drv_taviro", "taviro,iolength=32");
  }
  // the only port request issued since the logs were cleared
  PT_PortOperation only_request(unsigned long code) const {
    auto reqs = lumsim::requests(code);
    // EXPECT is used because gtest's ASSERT macros need a function returning void. The second
    // count covers requests of all codes, so an extra request of another kind fails too.
    EXPECT_EQ(reqs.size(), 1u);
    EXPECT_EQ(lumsim::requests().size(), 1u);
    // With no request logged, a zeroed record goes back, so the caller's field checks fail instead
    // of reading past the end of the list.
    return reqs.empty() ? PT_PortOperation{} : reqs[0].as<PT_PortOperation>();
  }
};

// A read has type 1 for a byte and 2 for a word; a write has the same number plus 16, giving 17
// and 18. DataLength follows the width.
TEST_F(RawPorts, EachWidthIsOneRequestWithItsTypeAndLength) {
  INT16U out = 0;
  PT_ReadPortByte rb{3, &out};
  ASSERT_EQ(call(28, &rb), 0);
  PT_PortOperation op = only_request(LUM_IOC_PORT_READ);
  EXPECT_EQ(op.PortType, 1);
  EXPECT_EQ(op.PortNumber, 3u);
  EXPECT_EQ(op.DataLength, 1u);
  EXPECT_EQ(op.ReturnedLength, 0u);

  // Without this, only_request would count the previous access as well and fail.
  lumsim::clear_logs();
  PT_ReadPortWord rw{6, &out};
  ASSERT_EQ(call(29, &rw), 0);
  op = only_request(LUM_IOC_PORT_READ);
  EXPECT_EQ(op.PortType, 2);
  EXPECT_EQ(op.DataLength, 2u);
  EXPECT_EQ(op.ReturnedLength, 0u);

  lumsim::clear_logs();
  // The record holds 16 bits even for a byte write, so the upper 0x12 has to be dropped on the way
  // to the register.
  PT_WritePortByte wb{8, 0x1234};
  ASSERT_EQ(call(26, &wb), 0);
  op = only_request(LUM_IOC_PORT_WRITE);
  EXPECT_EQ(op.PortType, 17);
  EXPECT_EQ(op.PortNumber, 8u);
  EXPECT_EQ(op.DataLength, 1u);
  EXPECT_EQ(op.ReturnedLength, 0u);
  auto regs = lumsim::reg_log(node);
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0].value, 0x34u);  // the low byte only
  EXPECT_EQ(regs[0].width, 1);

  lumsim::clear_logs();
  PT_WritePortWord ww{10, 0x0ABC};
  ASSERT_EQ(call(27, &ww), 0);
  op = only_request(LUM_IOC_PORT_WRITE);
  EXPECT_EQ(op.PortType, 18);
  EXPECT_EQ(op.DataLength, 2u);
  regs = lumsim::reg_log(node);
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0].value, 0x0ABCu);
  EXPECT_EQ(regs[0].width, 2);
}

TEST_F(RawPorts, ReadPortByteStoresExactlyOneByte) {
  // Both bytes start as 0xAA, so a 16-bit store of the result would show up as a changed second
  // byte.
  INT16U out = 0xAAAA;
  PT_ReadPortByte rb{16, &out};
  ASSERT_EQ(call(28, &rb), 0);
  auto regs = lumsim::reg_log(node);
  ASSERT_EQ(regs.size(), 1u);
  INT8U bytes[2];
  std::memcpy(bytes, &out, 2);
  EXPECT_EQ(bytes[0], INT8U(regs[0].value));  // the byte at the lower address
  EXPECT_EQ(bytes[1], 0xAA);
}

// A failed request does not show in the return value: both calls answer 0, and the error code
// stands where the data would be. The variables start at 0, so ERR_DRIVER_IO can only have come
// from the calls.
TEST_F(RawPorts, AFailedReadStoresTheFailureValue) {
  lumsim::Fault f;
  f.code = LUM_IOC_PORT_READ;
  lumsim::inject(f);
  INT16U byte = 0, word = 0;
  PT_ReadPortByte rb{4, &byte};
  PT_ReadPortWord rw{4, &word};
  EXPECT_EQ(call(28, &rb), 0);
  EXPECT_EQ(call(29, &rw), 0);
  EXPECT_EQ(byte, ERR_DRIVER_IO);
  EXPECT_EQ(word, ERR_DRIVER_IO);
}

// One access and its expected answer; a result of 0 also means that a request goes out.
struct Bound {
  INT32U fid;
  INT16U port;
  INT32S result;
};

class RawPortBounds : public RawPorts, public ::testing::WithParamInterface<Bound> {};

// With 32 ports a byte access may start at 31 and a word access at 30. A word at 31 would also
// need port 32, so it is refused although its first byte lies inside.
TEST_P(RawPortBounds, TheWholeAccessMustLieInsideTheWindow) {
  const Bound& b = GetParam();
  INT16U data = 0;
  PT_ReadPortByte rb{b.port, &data};
  PT_ReadPortWord rw{b.port, &data};
  PT_WritePortByte wb{b.port, 0x11};
  PT_WritePortWord ww{b.port, 0x2222};
  // The casts give the branches of the conditional one common type, as the four records are
  // unrelated structs.
  void* rec = b.fid == 28 ? static_cast<void*>(&rb) : b.fid == 29 ? static_cast<void*>(&rw)
            : b.fid == 26 ? static_cast<void*>(&wb) : static_cast<void*>(&ww);
  EXPECT_EQ(call(b.fid, rec), b.result);
  // A refused access must be stopped before the driver, so it leaves no request behind.
  EXPECT_EQ(lumsim::requests().size(), b.result == 0 ? 1u : 0u);
}

// Port 0xFFFF guards against 16-bit wrap-around: 0xFFFF + 2 would become 1 and seem to fit the
// window.
INSTANTIATE_TEST_SUITE_P(Window, RawPortBounds,
                         ::testing::Values(Bound{28, kIoLength, ERR_INVALID_PORT}, Bound{28, kIoLength - 1, 0},
                                           Bound{26, kIoLength, ERR_INVALID_PORT}, Bound{26, kIoLength - 1, 0},
                                           Bound{29, kIoLength - 1, ERR_INVALID_PORT}, Bound{29, kIoLength - 2, 0},
                                           Bound{27, kIoLength - 1, ERR_INVALID_PORT}, Bound{27, kIoLength - 2, 0},
                                           Bound{27, 0xFFFF, ERR_INVALID_PORT}, Bound{28, 0xFFFF, ERR_INVALID_PORT}));

// One call with one or more faults at once; the expected code tells which check came first.
struct Order {
  const char* name;
  INT32U fid;
  // False for record or result passes a null pointer in its place. The result flag has no effect
  // on the write FIDs, whose records carry no pointer.
  bool record, result, null_handle;
  INT16U port;
  INT32S expected;
};

class RawPortCheckOrder : public RawPorts, public ::testing::WithParamInterface<Order> {};

// ReadByteNoResult has a null result pointer, a null handle and port 0xFFFF together and must
// answer ERR_NULL_POINTER. With the pointer present, the same call answers ERR_INVALID_HANDLE, so
// the handle is checked before the port.
TEST_P(RawPortCheckOrder, RecordThenResultPointerThenHandleAndPort) {
  const Order& o = GetParam();
  INT16U data = 0;
  PT_ReadPortByte rb{o.port, o.result ? &data : nullptr};
  PT_ReadPortWord rw{o.port, o.result ? &data : nullptr};
  PT_WritePortByte wb{o.port, 1};
  PT_WritePortWord ww{o.port, 1};
  void* rec = o.fid == 28 ? static_cast<void*>(&rb) : o.fid == 29 ? static_cast<void*>(&rw)
            : o.fid == 26 ? static_cast<void*>(&wb) : static_cast<void*>(&ww);
  PTR_T h = o.null_handle ? 0 : handle;
  EXPECT_EQ(plug->entry(o.fid, h, o.record ? reinterpret_cast<PTR_T>(rec) : 0), o.expected);
  EXPECT_TRUE(lumsim::requests().empty());
}

// A missing record gives ERR_INVALID_PARAM for FIDs 26, 28 and 29 but ERR_NULL_POINTER for FID 27.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawPortCheckOrder,
    ::testing::Values(Order{"ReadByteNoRecord", 28, false, true, true, 0, ERR_INVALID_PARAM},
                      Order{"ReadByteNoResult", 28, true, false, true, 0xFFFF, ERR_NULL_POINTER},
                      Order{"ReadByteNoHandle", 28, true, true, true, 0xFFFF, ERR_INVALID_HANDLE},
                      Order{"ReadWordNoRecord", 29, false, true, true, 0, ERR_INVALID_PARAM},
                      Order{"ReadWordNoResult", 29, true, false, true, 0xFFFF, ERR_NULL_POINTER},
                      Order{"ReadWordNoHandle", 29, true, true, true, 0, ERR_INVALID_HANDLE},
                      Order{"WriteByteNoRecord", 26, false, true, true, 0, ERR_INVALID_PARAM},
                      Order{"WriteByteNoHandle", 26, true, true, true, 0xFFFF, ERR_INVALID_HANDLE},
                      Order{"WriteWordNoRecord", 27, false, true, false, 0, ERR_NULL_POINTER},
                      Order{"WriteWordNoHandle", 27, true, true, true, 0xFFFF, ERR_INVALID_HANDLE}),
    [](const ::testing::TestParamInfo<Order>& p) { return p.param.name; });

}  // namespace

// Raw register access (FIDs 26 to 29, 110, 111), digital I/O at 0x03 and 0x0B with the output
// shadow, events, and opening and closing the device.
#include <cstring>

#include "eskran.h"

namespace esktest {
namespace {

class Ports : public Eskran {};

// A wide access must stay one request and not be split into bytes, so the test compares the offset
// and length of each request in order.
TEST_F(Ports, EachRawAccessIsOneRequestOfItsWidth) {
  open();
  model().set_di(0, 0x5A);
  INT16U b = 0xAAAA;
  PT_ReadPortByte rb{3, &b};
  ASSERT_EQ(call(28, &rb), 0);
  // The high byte keeps its old 0xAA, so callers must clear the variable themselves if they read
  // it as a word.
  EXPECT_EQ(b, 0xAA5A) << "one byte, at the lower address";
  PT_WritePortDword wd{4, 0x44332211u};
  ASSERT_EQ(call(110, &wd), 0);
  PT_WritePortWord ww{12, 0x1234};
  ASSERT_EQ(call(27, &ww), 0);
  // Just the low byte of 0x1FF reaches the register, which reads 0xFF below.
  PT_WritePortByte wb{20, 0x1FF};
  ASSERT_EQ(call(26, &wb), 0);
  INT16U w = 0;
  PT_ReadPortWord rw{0, &w};
  ASSERT_EQ(call(29, &rw), 0);
  INT32U d = 0;
  PT_ReadPortDword rd{28, &d};
  ASSERT_EQ(call(111, &rd), 0);

  std::vector<std::pair<uint32_t, uint32_t>> seen;  // offset, length
  for (const auto& r : lumsim::requests()) {
    const PT_PortOperation op = r.as<PT_PortOperation>();
    seen.push_back({op.PortNumber, op.DataLength});
  }
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 1}, {4, 4}, {12, 2}, {20, 1}, {0, 2}, {28, 4}}));
  EXPECT_EQ(model().reg(4), 0x11);
  EXPECT_EQ(model().reg(7), 0x44);
  // Register 5 gives the upper eight bits and the high half of register 4 the lower four: 0x22 <<
  // 4 | 0x11 >> 4 = 0x221.
  EXPECT_EQ(model().ao_code(), 0x221);  // bytes 0x11 and 0x22 at 4 and 5
  EXPECT_EQ(model().reg(20), 0xFF);
}

// The last byte of an access counts, not just its offset: a byte at 31 fits, while a word at 31
// and a double word at 29 would both end one byte past the window.
TEST_F(Ports, RawAccessStaysInsideTheWindowAndReportsRefusals) {
  open();  // a 32-byte window
  INT16U b = 0;
  INT32U d = 0;
  PT_ReadPortByte last{31, &b};
  EXPECT_EQ(call(28, &last), 0);
  PT_ReadPortByte past{32, &b};
  EXPECT_EQ(call(28, &past), ERR_INVALID_PORT);
  PT_ReadPortDword straddle{29, &d};
  EXPECT_EQ(call(111, &straddle), ERR_INVALID_PORT);
  PT_WritePortWord ww{31, 1};
  EXPECT_EQ(call(27, &ww), ERR_INVALID_PORT);
  PT_ReadPortWord no_result{0, nullptr};
  EXPECT_EQ(call(29, &no_result), ERR_NULL_POINTER);
  for (INT32U fid : {26u, 27u, 28u, 29u, 110u, 111u}) EXPECT_EQ(call_null(fid), ERR_INVALID_PARAM) << fid;
  EXPECT_EQ(lumsim::requests().size(), 1u) << "only the read of the last register reached the kernel";

  // A failure in the kernel gets the same code as a bad offset, so a caller cannot tell the two
  // apart.
  fail(LUM_IOC_PORT_WRITE, 1, -1, EIO);
  PT_WritePortByte wb{9, 0};
  EXPECT_EQ(call(26, &wb), ERR_INVALID_PORT);
  fail(LUM_IOC_PORT_READ, 1, -1, EIO);
  PT_ReadPortDword rd{0, &d};
  EXPECT_EQ(call(111, &rd), ERR_INVALID_PORT);
}

// Port 0 is register 3 and port 1 is register 11. Outputs are read back from the shadow that
// function 135 updates, not from the board.
TEST_F(Ports, DigitalPortsAreRegistersThreeAndElevenWithAShadow) {
  open();
  model().set_di(0, 0x12);
  model().set_di(1, 0x34);
  INT8U in[2] = {};
  lum_struct req{};
  req.portstart = 0;
  req.portcount = 2;
  req.buffer = in;
  ASSERT_EQ(call(134, &req), 0);
  EXPECT_EQ(in[0], 0x12);
  EXPECT_EQ(in[1], 0x34);

  // Filled with 0xFF so that the zeros expected below must come from the plug-in.
  INT8U back[2] = {0xFF, 0xFF};
  req.buffer = back;
  ASSERT_EQ(call(136, &req), 0);
  EXPECT_EQ(back[0], 0);
  EXPECT_EQ(back[1], 0) << "zeros after open, whatever the board drives";

  INT8U out[1] = {0xC3};
  req.portstart = 1;
  req.portcount = 1;
  req.buffer = out;
  lumsim::clear_logs();
  ASSERT_EQ(call(135, &req), 0);
  EXPECT_EQ(writes(), (std::vector<Reg>{{11, 0xC3}}));
  EXPECT_EQ(model().do_port(1), 0xC3);
  req.portstart = 0;
  // Reading back from port 0 puts port 1 in back[1], which was 0 before the write.
  req.portcount = 2;
  req.buffer = back;
  ASSERT_EQ(call(136, &req), 0);
  EXPECT_EQ(back[1], 0xC3);

  // Port 1 exists, but two ports from there would run past the last one. An empty range is refused
  // with the same code.
  req.portstart = 1;
  req.portcount = 2;
  EXPECT_EQ(call(134, &req), ERR_INVALID_PORT);
  req.portcount = 0;
  EXPECT_EQ(call(135, &req), ERR_INVALID_PORT);
  req.buffer = nullptr;
  req.portcount = 1;
  EXPECT_EQ(call(134, &req), ERR_NULL_POINTER);
  EXPECT_EQ(plug->entry(134, 0, reinterpret_cast<PTR_T>(&req)), ERR_NULL_POINTER);
}

// Enabling passes a positive kernel answer through, while checking an event and clearing a flag
// treat a positive answer as a failure.
TEST_F(Ports, EventsOfAnyTypeAndTheirFailures) {
  open();
  PT_EnableEvent e{0x1234, 1, 1};
  EXPECT_EQ(call(77, &e), 0);
  fail(LUM_IOC_ENABLE_EVENT, 1, 5, 0);
  EXPECT_EQ(call(77, &e), 5) << "the request's own value";
  fail(LUM_IOC_ENABLE_EVENT, 1, -1, EIO);
  EXPECT_EQ(call(77, &e), ERR_INVALID_PARAM);

  PT_EnableEvent half{EVT_AI_LOW_HALF_READY, 1, 1};
  ASSERT_EQ(call(77, &half), 0);
  // Raised before the fault is set, so that the failed check has a pending event it could lose.
  lumsim::raise_event(node, EVT_AI_LOW_HALF_READY);
  fail(LUM_IOC_CHECK_EVENT, 1, 1, 0);
  PT_CheckEvent ev{EVT_AI_LOW_HALF_READY, 0};
  EXPECT_EQ(call(78, &ev), ERR_CHECK_EVENT_FAILED);
  EXPECT_EQ(ev.EventType, 0u);
  // The type passed in does not filter: asking for 0x77 still returns the pending half event. The
  // field is overwritten with what was found, or with 0 on failure.
  PT_CheckEvent none{0x77, 0};
  EXPECT_EQ(call(78, &none), 0);
  EXPECT_EQ(none.EventType, EVT_AI_LOW_HALF_READY) << "still pending after the failed check";

  struct WaitCase {
    int err;
    INT32S rc;
  };
  for (const WaitCase& w : {WaitCase{EINTR, ERR_INTERRUPTED}, WaitCase{EBADF, ERR_INVALID_HANDLE},
                            WaitCase{EIO, ERR_CHECK_EVENT_FAILED}}) {
    // Nothing is pending now and the timeout is 100, so the call really waits and meets the error
    // set here. EINTR and EBADF have codes of their own; EIO gets the general one.
    lumsim::fail_next_wait(node, w.err);
    PT_CheckEvent wait{EVT_AI_LOW_HALF_READY, 100};
    EXPECT_EQ(call(78, &wait), w.rc) << w.err;
    EXPECT_EQ(wait.EventType, 0u) << w.err;
  }

  // The event type itself travels in the pointer-sized argument, so this must not be turned into
  // an address.
  ASSERT_EQ(call(118, PTR_T(EVT_AI_OVERRUN)), 0);
  const auto clears = lumsim::requests(LUM_IOC_CLEAR_FLAG);
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].arg, EVT_AI_OVERRUN) << "the type itself, by value";
  fail(LUM_IOC_CLEAR_FLAG, 1, 1, 0);
  EXPECT_EQ(call(118, PTR_T(EVT_AI_HIGH_HALF_READY)), ERR_INVALID_PARAM);
}

// ---------------------------------------------------------------- open and close
class Open : public lumtest::BoardTest {};

TEST_F(Open, FailuresAnswerTheirCodesAndKeepTheHandle) {
  const auto& p = lumtest::plugin("drv_eskran");
  std::string error;
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=eskran_hdu", &error)) << error;
  // A marker value: a failed open must leave the caller's handle as it was.
  PTR_T h = 0x77;
  EXPECT_EQ(p.entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq9")), ERR_INVALID_HANDLE);
  EXPECT_EQ(h, 0x77u);
  lumsim::fail_allocations(1);
  EXPECT_EQ(p.entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq0")), ERR_MEMORY_ALLOC);
  // The descriptor must be closed again on failure, or repeated failed opens would use them up.
  // The same is checked after the failed device query.
  EXPECT_EQ(lumsim::open_descriptors(), 0);
  fail(LUM_IOC_DEVINFO, 1, -1, EIO);
  EXPECT_EQ(p.entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq0")), ERR_DRIVER_IO);
  EXPECT_EQ(h, 0x77u);
  EXPECT_EQ(lumsim::open_descriptors(), 0);

  h = 0;
  ASSERT_EQ(p.entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq0")), 0);
  ASSERT_NE(h, 0u);
  // Close takes the address of the handle and sets it to 0, so a second close through the same
  // variable is refused instead of using a released device.
  EXPECT_EQ(p.entry(1, reinterpret_cast<PTR_T>(&h), 0), 0);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(p.entry(1, reinterpret_cast<PTR_T>(&h), 0), ERR_INVALID_HANDLE);
  EXPECT_EQ(p.entry(1, 0, 0), ERR_INVALID_HANDLE);
  // With handle 0 these still answer "not supported", so an unknown function is recognised before
  // the handle is looked at.
  for (INT32U fid : {2u, 4u, 8u, 12u, 13u, 59u, 65u, 144u, 145u, 147u}) EXPECT_EQ(p.entry(fid, 0, 0), ERR_FUNCTION_NOT_SUPPORTED) << fid;
}

TEST_F(Open, ClosingARunningAcquisitionGivesItsBufferBack) {
  const auto& p = lumtest::plugin("drv_eskran");
  std::string error;
  ASSERT_TRUE(lumsim::configure("/dev/lumdaq0=eskran_hgu", &error)) << error;
  PTR_T h = 0;
  ASSERT_EQ(p.entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq0")), 0);
  std::vector<INT16U> b(2048);
  INT16U gain = 0;
  PT_FAIIntScanStart r{0, 1000, 1, 0, &gain, b.data(), 1024, 0, 1};
  ASSERT_EQ(p.entry(58, h, reinterpret_cast<PTR_T>(&r)), 0);
  // Closed without a stop first: closing must end the acquisition and unlock the buffer itself.
  // The vector b outlives this call, so the memory is still valid when it is unlocked.
  ASSERT_EQ(p.entry(1, reinterpret_cast<PTR_T>(&h), 0), 0);
  EXPECT_FALSE(lumsim::acquisition("/dev/lumdaq0").running);
  if (lumsim::lock_accounting()) {
    EXPECT_EQ(lumsim::locked_bytes(), 0);
  }
}

}  // namespace
}  // namespace esktest

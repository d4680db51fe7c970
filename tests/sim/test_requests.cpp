// Requests on a board node: identity, registers, digital outputs, properties, faults, logs.
#include <errno.h>
#include <sys/mman.h>

#include <cstring>

#include "sim_test.h"

namespace simtest {
namespace {

// The board's register window is 32 bytes long, so offsets 0 to 31 are valid. The range cases
// below depend on that size.
class RequestTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    configure("/dev/lumdaq0=plain,iolength=32");
    fd = open_node();
    ASSERT_GE(fd, 0);
  }
  int fd = -1;
};

TEST_F(RequestTest, DeviceInformationFromTheConfiguration) {
  configure("/dev/lumdaq1=plain,type=0xC301,iobase=0xD000,iolength=40,irq=9,irq_ext=5,bus=2,slot=7,"
            "switch=3,board=4,usb_speed=2,dma=0x100,dmalen=16");
  int f = open_node("/dev/lumdaq1");
  lum_devinfo info;
  // The fill keeps an unwritten field from matching its expected value by chance.
  std::memset(&info, 0xEE, sizeof info);
  ASSERT_EQ(ioctl(f, LUM_IOC_DEVINFO, &info), 0);
  EXPECT_EQ(info.iobase, 0xD000u);
  EXPECT_EQ(info.iolength, 40u);
  EXPECT_EQ(info.ioDMAbase, 0x100u);
  EXPECT_EQ(info.ioDMAlength, 16u);
  EXPECT_EQ(info.deviceID, 0xC301u);
  EXPECT_EQ(info.BoardID, 4u);
  EXPECT_EQ(info.switchID, 3u);
  EXPECT_EQ(info.pci_slot, 7u);
  EXPECT_EQ(info.pci_bus, 2u);
  EXPECT_EQ(info.irq, 9u);
  EXPECT_EQ(info.irq_ext, 5u);
  EXPECT_EQ(info.usb_speed, 2u);

  // Unset identity fields take the model's defaults.
  configure("/dev/lumdaq2=plain");
  int g = open_node("/dev/lumdaq2");
  ASSERT_EQ(ioctl(g, LUM_IOC_DEVINFO, &info), 0);
  // The expected type and length are taken from the model itself, so the test keeps holding if
  // those defaults change.
  const lumsim::ModelInfo* m = lumsim::find_model("plain");
  EXPECT_EQ(info.deviceID, m->device_type);
  EXPECT_EQ(info.iolength, m->iolength);
  EXPECT_EQ(info.iobase, 0xE800u);
}

// One way to name an access: the PortType for the read, the one for the write, and the length in
// bytes. In the table below a sized write type is its read type plus 16, and type 0 leaves the
// width to the length alone.
struct Width {
  int read_type, write_type;
  uint32_t len;
};

TEST_F(RequestTest, PortAccessMovesExactlyDataLengthBytes) {
  const Width widths[] = {{1, 17, 1}, {2, 18, 2}, {4, 20, 4}, {0, 0, 1}, {0, 0, 2}, {0, 0, 4}};
  for (const Width& w : widths) {
    SCOPED_TRACE(testing::Message() << "PortType " << w.read_type << "/" << w.write_type << " length " << w.len);
    lumsim::clear_logs();
    // Cleared in each round, because bytes left by a wider write would upset the check for writes
    // past the width.
    plain().regs.fill(0);
    uint32_t out = 0x89ABCDEF;
    ASSERT_EQ(port_io(fd, LUM_IOC_PORT_WRITE, w.write_type, 8, w.len, &out), 0);
    uint8_t in[8];
    std::memset(in, 0xEE, sizeof in);
    ASSERT_EQ(port_io(fd, LUM_IOC_PORT_READ, w.read_type, 8, w.len, in), 0);
    // Shifting a 32-bit value by 32 is undefined, so length 4 gets its own mask. For length 2 the
    // mask is 0xFFFF, and 0x89ABCDEF must come back as 0xCDEF.
    uint32_t mask = w.len == 4 ? 0xFFFFFFFFu : (1u << (8 * w.len)) - 1u;
    uint32_t got = 0;
    std::memcpy(&got, in, w.len);
    EXPECT_EQ(got, out & mask);
    // Bytes beyond the requested length must keep their fill, which proves that the read stopped
    // at its width.
    for (size_t i = w.len; i < sizeof in; ++i) EXPECT_EQ(in[i], 0xEE) << "byte " << i << " touched";
    EXPECT_EQ(plain().regs[8 + w.len], 0) << "the write went past its width";

    auto log = lumsim::reg_log("/dev/lumdaq0");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].write);
    EXPECT_EQ(log[0].offset, 8u);
    EXPECT_EQ(log[0].width, w.len);
    EXPECT_EQ(log[0].value, out & mask);
    EXPECT_FALSE(log[1].write);
    EXPECT_EQ(log[1].value, out & mask);
    EXPECT_LT(log[0].seq, log[1].seq);
  }
  EXPECT_TRUE(lumsim::unexpected_requests().empty());
}

struct BadPort {
  const char* what;
  unsigned long code;
  int type;
  uint32_t port, len, returned;
  bool null_buffer;
  int err;
};

// A word at offset 31 would need byte 32, the first one outside the window. Port 0xFFFFFFFE with
// length 4 is the overflow case: the end wraps to 2 in 32-bit arithmetic and would look valid if
// it were compared that way.
TEST_F(RequestTest, MalformedOrOutOfWindowPortRequestsAreRefused) {
  const BadPort cases[] = {
      {"word at the last byte", LUM_IOC_PORT_READ, 2, 31, 2, 0, false, EINVAL},
      {"byte past the window", LUM_IOC_PORT_WRITE, 17, 32, 1, 0, false, EINVAL},
      {"huge port number", LUM_IOC_PORT_READ, 4, 0xFFFFFFFEu, 4, 0, false, EINVAL},
      {"type and length disagree", LUM_IOC_PORT_READ, 2, 0, 1, 0, false, EINVAL},
      {"write type on a read", LUM_IOC_PORT_READ, 17, 0, 1, 0, false, EINVAL},
      {"read type on a write", LUM_IOC_PORT_WRITE, 1, 0, 1, 0, false, EINVAL},
      {"width 3", LUM_IOC_PORT_READ, 0, 0, 3, 0, false, EINVAL},
      {"ReturnedLength set", LUM_IOC_PORT_READ, 1, 0, 1, 1, false, EINVAL},
      {"no data buffer", LUM_IOC_PORT_READ, 1, 0, 1, 0, true, EFAULT},
  };
  for (const BadPort& c : cases) {
    SCOPED_TRACE(c.what);
    lumsim::clear_logs();
    uint32_t buf = 0x11223344;
    errno = 0;
    EXPECT_EQ(port_io(fd, c.code, c.type, c.port, c.len, c.null_buffer ? nullptr : &buf, c.returned), -1);
    EXPECT_EQ(errno, c.err);
    // A refused request leaves the caller's data and the register log alone but is still recorded
    // once as unexpected.
    EXPECT_EQ(buf, 0x11223344u);
    EXPECT_TRUE(lumsim::reg_log().empty());
    EXPECT_EQ(lumsim::unexpected_requests().size(), 1u);
  }
  uint8_t last = 0;
  EXPECT_EQ(port_io(fd, LUM_IOC_PORT_READ, 1, 31, 1, &last), 0) << "the last byte of the window is readable";
  errno = 0;
  // Here the record itself is null, whereas the case above has a valid record with a null data
  // pointer.
  EXPECT_EQ(ioctl(fd, LUM_IOC_PORT_READ, nullptr), -1);
  EXPECT_EQ(errno, EFAULT);
}

// The stop is a known request, so it appears in the full log but not among the unexpected ones:
// two requests, one of them bad.
TEST_F(RequestTest, UnknownCodesAreRecordedAsUnexpected) {
  uint32_t x = 0;
  errno = 0;
  EXPECT_EQ(ioctl(fd, 0x6799ul, &x), -1);
  EXPECT_EQ(errno, ENOTTY);
  ASSERT_EQ(ioctl(fd, LUM_IOC_FAI_STOP, 0), 0);
  auto bad = lumsim::unexpected_requests();
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0].code, 0x6799ul);
  EXPECT_EQ(bad[0].err, ENOTTY);
  EXPECT_EQ(bad[0].fd, fd);
  EXPECT_EQ(bad[0].path, "/dev/lumdaq0");
  EXPECT_EQ(lumsim::requests().size(), 2u);
  EXPECT_STREQ(lumsim::request_name(LUM_IOC_PORT_READ), "0x6701 port read");
}

// The check request writes its answer over the question in the same record. The log therefore
// keeps both states: as() gives the type that was asked, as_after() the EVT_NONE that came back.
TEST_F(RequestTest, RequestLogKeepsTheRecordBeforeAndAfter) {
  PT_EnableEvent en{EVT_AI_LOW_HALF_READY, 1, 5};
  ASSERT_EQ(ioctl(fd, LUM_IOC_ENABLE_EVENT, &en), 0);
  PT_CheckEvent chk{EVT_AI_LOW_HALF_READY, 100};
  ASSERT_EQ(ioctl(fd, LUM_IOC_CHECK_EVENT, &chk), 0);
  EXPECT_EQ(chk.EventType, EVT_NONE);
  chk.EventType = 0x1234;  // the log holds copies, not the caller's memory

  auto log = lumsim::requests(LUM_IOC_CHECK_EVENT);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].as<PT_CheckEvent>().EventType, EVT_AI_LOW_HALF_READY);
  EXPECT_EQ(log[0].as<PT_CheckEvent>().Milliseconds, 100u);
  EXPECT_EQ(log[0].as_after<PT_CheckEvent>().EventType, EVT_NONE);
  EXPECT_EQ(log[0].arg, reinterpret_cast<uintptr_t>(&chk));
  EXPECT_EQ(log[0].result, 0);
  auto all = lumsim::requests();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].as<PT_EnableEvent>().Count, 5u);
  EXPECT_LT(all[0].seq, all[1].seq);
}

struct FaultCase {
  const char* what;
  lumsim::Fault fault;
  std::vector<bool> fails;  // outcome of successive reads of ports 0, 4, 0, 4, ...
};

// With nth 0 each matching request fails; otherwise only the nth match does. Matches are counted
// after the port filter, so the second use of port 4 is the fourth read overall. Port -1 sets no
// port filter.
TEST_F(RequestTest, InjectedRequestFailures) {
  auto fault = [](int nth, int64_t port, std::string path, long ret, int err) {
    lumsim::Fault f;
    f.code = LUM_IOC_PORT_READ;
    f.nth = nth;
    f.port = port;
    f.path = path;
    f.ret = ret;
    f.err = err;
    return f;
  };
  const FaultCase cases[] = {
      {"every use", fault(0, -1, "", -1, EIO), {true, true, true, true}},
      {"second use only", fault(2, -1, "", -1, EIO), {false, true, false, false}},
      {"only port 4", fault(0, 4, "", -1, EFAULT), {false, true, false, true}},
      {"second use of port 4", fault(2, 4, "", -1, EIO), {false, false, false, true}},
      {"another node", fault(0, -1, "/dev/lumdaq9", -1, EIO), {false, false, false, false}},
      {"this node", fault(0, -1, "/dev/lumdaq0", -1, EBUSY), {true, true, true, true}},
      {"positive result", fault(1, -1, "", 1, EIO), {true, false, false, false}},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Dropping the previous fault also keeps its use count from reaching into this case.
    lumsim::clear_faults();
    lumsim::clear_logs();
    lumsim::inject(c.fault);
    for (size_t i = 0; i < c.fails.size(); ++i) {
      uint8_t v = 0x5C;
      errno = 0;
      // Odd rounds read port 4 and even rounds port 0, the order that the fails lists assume.
      int rc = port_io(fd, LUM_IOC_PORT_READ, 1, i % 2 ? 4 : 0, 1, &v);
      if (c.fails[i]) {
        // The injected result is returned as it is, so the last case expects 1 rather than -1,
        // with errno set all the same.
        EXPECT_EQ(rc, c.fault.ret) << i;
        EXPECT_EQ(errno, c.fault.err) << i;
        EXPECT_EQ(v, 0x5C) << "a failed request does nothing";
      } else {
        EXPECT_EQ(rc, 0) << i;
      }
    }
    size_t failed = 0;
    for (bool f : c.fails) failed += f;
    // Failed reads do not reach the registers, so only the successes are in the register log,
    // while the request log holds every attempt.
    EXPECT_EQ(lumsim::reg_log().size(), c.fails.size() - failed);
    EXPECT_EQ(lumsim::requests(LUM_IOC_PORT_READ).size(), c.fails.size());
  }
}

// The fault hits the first stop request and leaves its error with that descriptor. The second
// descriptor of the same board must still report 0.
TEST_F(RequestTest, LastErrorBelongsToTheDescriptor) {
  int other = open_node();
  lumsim::Fault f;
  f.code = LUM_IOC_FAI_STOP;
  f.nth = 1;
  f.err = EBUSY;
  lumsim::inject(f);
  EXPECT_EQ(ioctl(fd, LUM_IOC_FAI_STOP, 0), -1);
  // Starts at -1, which is neither of the expected answers, so a request that wrote nothing would
  // be noticed.
  INT32S e = -1;
  ASSERT_EQ(ioctl(fd, LUM_IOC_LAST_ERROR, &e), 0);
  EXPECT_EQ(e, EBUSY);
  ASSERT_EQ(ioctl(other, LUM_IOC_LAST_ERROR, &e), 0);
  EXPECT_EQ(e, 0);
}

// The first argument is the number of failures and the second the number of allocations let
// through before them: one passes, two fail, and the rest pass.
TEST_F(RequestTest, AllocationFailuresFollowSkipAndCount) {
  lumsim::fail_allocations(2, 1);
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) seen.push_back(lum_alloc_fault_hook());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 0, 0}));
  lumsim::fail_allocations(1);
  // The failure armed on the previous line has not been used yet, and clear_faults must disarm it
  // as well.
  lumsim::clear_faults();
  EXPECT_EQ(lum_alloc_fault_hook(), 0);
}

// The record is zeroed because the board refuses one whose unused fields are set, as the malformed
// cases below show.
lum_struct dio(uint32_t type, uint32_t start, uint32_t count, uint8_t* buffer) {
  lum_struct s;
  std::memset(&s, 0, sizeof s);
  s.type = type;
  s.portstart = start;
  s.portcount = count;
  s.buffer = buffer;
  return s;
}

TEST_F(RequestTest, DigitalOutputsThroughTheKernel) {
  uint8_t buf[2] = {0, 0};
  // Nothing has been written yet, so this reads the model's starting outputs, 0xA5 and 0x5A.
  lum_struct rd = dio(DIO_READ_DO_PORTS, 0, 2, buf);
  ASSERT_EQ(ioctl(fd, LUM_IOC_DIO, &rd), 0);
  EXPECT_EQ(buf[0], 0xA5);
  EXPECT_EQ(buf[1], 0x5A);

  uint8_t one = 0x3C;
  // portstart selects the output, not an offset into the buffer: the first byte of the buffer goes
  // to port 1, and port 0 keeps its value.
  lum_struct wr = dio(DIO_WRITE_DO_PORTS, 1, 1, &one);
  ASSERT_EQ(ioctl(fd, LUM_IOC_DIO, &wr), 0);
  EXPECT_EQ(plain().outputs[0], 0xA5);
  EXPECT_EQ(plain().outputs[1], 0x3C);
  EXPECT_TRUE(lumsim::unexpected_requests().empty());
}

// Seven cases set a field this request does not use, and the rest break the type or the port range
// of a board with two ports. In the wrapping case 1 + 0xFFFFFFFF gives 0 in 32 bits, so the sum
// alone would look in range.
TEST_F(RequestTest, MalformedDigitalOutputRequestsAreRefused) {
  uint8_t buf[4] = {1, 2, 3, 4};
  struct Case {
    const char* what;
    void (*spoil)(lum_struct&);
  };
  const Case cases[] = {
      {"n", [](lum_struct& s) { s.n = 1; }},
      {"chanspec", [](lum_struct& s) { s.chanspec = 1; }},
      {"data", [](lum_struct& s) { s.data = 1; }},
      {"gatemode", [](lum_struct& s) { s.gatemode = 1; }},
      {"unused[4]", [](lum_struct& s) { s.unused[4] = 1; }},
      {"amplify", [](lum_struct& s) { s.amplify = 1; }},
      {"frequency", [](lum_struct& s) { s.frequency = 1.0f; }},
      {"type", [](lum_struct& s) { s.type = 0x6305; }},
      {"portcount 0", [](lum_struct& s) { s.portcount = 0; }},
      {"past the last port", [](lum_struct& s) { s.portstart = 1, s.portcount = 2; }},
      {"wrapping count", [](lum_struct& s) { s.portstart = 1, s.portcount = 0xFFFFFFFFu; }},
      {"start past the ports", [](lum_struct& s) { s.portstart = 2, s.portcount = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lumsim::clear_logs();
    lum_struct s = dio(DIO_WRITE_DO_PORTS, 0, 1, buf);
    c.spoil(s);
    errno = 0;
    EXPECT_EQ(ioctl(fd, LUM_IOC_DIO, &s), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(lumsim::unexpected_requests().size(), 1u);
  }
  // The buffer begins with 1, so unchanged outputs show that no refused write got through.
  EXPECT_EQ(plain().outputs[0], 0xA5);
  EXPECT_EQ(plain().outputs[1], 0x5A);
}

// The board id property answers with the switch setting, 6 here.
TEST_F(RequestTest, KernelPropertiesServeTheBoardIdAndWhatTestsSet) {
  configure("/dev/lumdaq1=plain,switch=6");
  int f = open_node("/dev/lumdaq1");
  uint32_t value = 0;
  INT32U len = 4;
  PT_DeviceGetParam get{PROP_BOARD_ID, &len, &value};
  ASSERT_EQ(ioctl(f, LUM_IOC_GET_PARAM, &get), 0);
  EXPECT_EQ(value, 6u);
  EXPECT_EQ(len, 4u);

  // The length works both ways: it goes in as the room available and comes back as the size of the
  // value. Two bytes are too few for the 4-byte board id.
  len = 2;
  EXPECT_EQ(ioctl(f, LUM_IOC_GET_PARAM, &get), -1) << "short buffer";
  EXPECT_EQ(errno, EINVAL);
  get.nID = 77;
  len = 4;
  EXPECT_EQ(ioctl(f, LUM_IOC_GET_PARAM, &get), -1);
  EXPECT_EQ(errno, EINVAL);

  PT_DeviceSetParam set;
  std::memset(&set, 0, sizeof set);
  uint16_t word = 0xBEEF;
  set.nID = 77;
  set.Length = 2;
  set.pData = &word;
  EXPECT_EQ(ioctl(f, LUM_IOC_SET_PARAM, &set), -1) << "not served";
  // A property has to be given a value here before the node serves it; the same set request failed
  // just above.
  lumsim::set_kernel_property("/dev/lumdaq1", 77, {0, 0});
  ASSERT_EQ(ioctl(f, LUM_IOC_SET_PARAM, &set), 0);
  // 0xBEEF lies in memory low byte first, hence EF before BE.
  EXPECT_EQ(lumsim::kernel_property("/dev/lumdaq1", 77), (std::vector<uint8_t>{0xEF, 0xBE}));
  ASSERT_EQ(ioctl(f, LUM_IOC_GET_PARAM, &get), 0);
  EXPECT_EQ(len, 2u);
  // Only two bytes were returned, so the upper half of value is left out of the comparison.
  EXPECT_EQ(value & 0xFFFFu, 0xBEEFu);
}

// The refusal has the same errno as an unknown code, but the request is a known one, so it is
// logged without being counted as unexpected.
TEST_F(RequestTest, UsbTransfersWithoutAUsbBoardAreRefusedButLogged) {
  uint8_t data[4] = {};
  USB_TRANSFER_INFO t;
  std::memset(&t, 0, sizeof t);
  t.SetupPacket.bmRequestType = 0xC0;
  t.SetupPacket.bRequest = 3;
  t.SetupPacket.wLength = 4;
  t.pBuffer = data;
  errno = 0;
  EXPECT_EQ(ioctl(fd, LUM_IOC_USB_TRANSFER, &t), -1);
  EXPECT_EQ(errno, ENOTTY);
  auto log = lumsim::requests(LUM_IOC_USB_TRANSFER);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].as<USB_TRANSFER_INFO>().SetupPacket.bRequest, 3u);
  EXPECT_TRUE(lumsim::unexpected_requests().empty());
}

TEST_F(RequestTest, MemoryLocksAreCountedAndAlwaysSucceed) {
  // A sanitizer runtime may answer mlock itself, and the simulator would then have nothing to
  // count.
  if (!lumsim::lock_accounting()) GTEST_SKIP() << "mlock is answered by the sanitizer runtime";
  std::vector<uint16_t> buf(1 << 16);
  EXPECT_EQ(mlock(buf.data(), buf.size() * 2), 0);
  EXPECT_EQ(lumsim::locked_bytes(), (long long)buf.size() * 2);
  EXPECT_EQ(munlock(buf.data(), 4096), 0);
  // 65536 samples take 131072 bytes, so releasing 4096 of them leaves 126976 locked.
  EXPECT_EQ(lumsim::locked_bytes(), (long long)buf.size() * 2 - 4096);
  auto log = lumsim::lock_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].lock);
  EXPECT_EQ(log[0].addr, reinterpret_cast<uintptr_t>(buf.data()));
  EXPECT_EQ(log[0].len, buf.size() * 2);
  EXPECT_FALSE(log[1].lock);
  // 2048 samples are 4096 bytes, so this call starts where the first release ended and covers
  // exactly the rest.
  EXPECT_EQ(munlock(buf.data() + 2048, buf.size() * 2 - 4096), 0);
  EXPECT_EQ(lumsim::locked_bytes(), 0);
}

}  // namespace
}  // namespace simtest

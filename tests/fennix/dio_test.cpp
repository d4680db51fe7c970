// Digital I/O: Hestrel's inputs direct and outputs through the kernel, Sarnel's direct
// registers, none on Fennix and Ivaro; the port range rule.
#include "fennix.h"

namespace {

using fennix::Access;
using fennix::FennixTest;

class Dio : public FennixTest {
 protected:
  // Function 134 reads inputs, 135 writes outputs and 136 reads outputs back. The request type is
  // left at 0 here; the driver fills it in before passing a request to the kernel.
  INT32S dio(INT32U fid, INT32U start, INT32U count, INT8U* buf) const {
    lum_struct s{};
    s.portstart = start;
    s.portcount = count;
    s.buffer = buf;
    return call(fid, &s);
  }
};

TEST_F(Dio, HestrelInputsDirectOutputsThroughTheKernel) {
  open(fennix::kHestrel);
  auto& m = model_as<lumsim::HestrelModel>();
  m.di = {0x12, 0x34};
  INT8U buf[2] = {};
  ASSERT_EQ(dio(134, 0, 2, buf), 0);
  EXPECT_EQ(buf[0], 0x12);
  EXPECT_EQ(buf[1], 0x34);
  EXPECT_EQ(accesses(), (std::vector<Access>{{'R', 0x1C, 1, 0x12}, {'R', 0x1D, 1, 0x34}}));
  INT8U out[1] = {0xA5};
  // The buffer is indexed from the start port, so out[0] lands on port 1.
  ASSERT_EQ(dio(135, 1, 1, out), 0);
  EXPECT_EQ(m.do_get(1), 0xA5);
  auto reqs = lumsim::requests(LUM_IOC_DIO);
  // The two input reads above made no kernel request, so the output write is the only one.
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].as<lum_struct>().type, DIO_WRITE_DO_PORTS);
  INT8U back[2] = {};
  ASSERT_EQ(dio(136, 0, 2, back), 0);
  EXPECT_EQ(back[1], 0xA5);
  lumsim::Fault f;
  f.code = LUM_IOC_DIO;
  lumsim::inject(f);
  // A failed kernel request comes back to the caller as 101.
  EXPECT_EQ(dio(135, 0, 1, out), 101);
}

TEST_F(Dio, SarnelPortsAreItsRegisters) {
  open(fennix::kSarnel);
  auto& m = model_as<lumsim::SarnelModel>();
  m.di = {0x01, 0x02};
  INT8U buf[2] = {};
  ASSERT_EQ(dio(134, 0, 2, buf), 0);
  // Sarnel's registers run downwards: port 0 is at 0x1B and port 1 at 0x1A, and likewise 0x19 and
  // 0x18 for the outputs.
  EXPECT_EQ(accesses(), (std::vector<Access>{{'R', 0x1B, 1, 0x01}, {'R', 0x1A, 1, 0x02}}));
  INT8U out[2] = {0xC3, 0x3C};
  lumsim::clear_logs();
  ASSERT_EQ(dio(135, 0, 2, out), 0);
  EXPECT_EQ(writes(), (std::vector<Access>{{'W', 0x19, 1, 0xC3}, {'W', 0x18, 1, 0x3C}}));
  INT8U back[1] = {};
  ASSERT_EQ(dio(136, 1, 1, back), 0);
  EXPECT_EQ(back[0], 0x3C);
  EXPECT_TRUE(lumsim::requests(LUM_IOC_DIO).empty());
}

TEST_F(Dio, PortRangeNullBufferAndBoardsWithoutPorts) {
  open(fennix::kSarnel);
  INT8U buf[2] = {};
  // Start plus count may not exceed the two ports, and the count may not be 0: 1 + 1 passes, 1 + 2
  // does not.
  EXPECT_EQ(dio(134, 1, 1, buf), 0);
  EXPECT_EQ(dio(134, 1, 2, buf), 64);
  EXPECT_EQ(dio(135, 2, 1, buf), 64);
  EXPECT_EQ(dio(136, 0, 0, buf), 64);
  EXPECT_EQ(dio(134, 0, 1, nullptr), 59);
  close_board();
  lumsim::reset();
  for (const fennix::Board& b : {fennix::kFennix, fennix::kIvaro}) {
    open(b);
    // 27 is also the answer to a function the driver does not serve.
    for (INT32U fid : {134u, 135u, 136u}) EXPECT_EQ(dio(fid, 0, 1, buf), 27);
    close_board();
    lumsim::reset();
  }
}

}  // namespace

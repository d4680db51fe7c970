// The port channel: request encoding of every width, values, and each plug-in's failure answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "frame.h"
#include "lumsim.h"
#include "plain_node.h"

using namespace lum;  // the frame's helpers, tested on their own

namespace {

// The first three values are the answers to a failed read of 1, 2 and 4 bytes; this policy gives
// 101 for each width and prints nothing.
const LumPortPolicy kQuiet101 = {ERR_DRIVER_IO, ERR_DRIVER_IO, ERR_DRIVER_IO, 0, 0};  // drv_taviro, drv_gorvath
const LumPortPolicy kLoud = {0xFF, 0xFFFF, 0xFFFFFFFFu, 1, 1};                        // drv_kalvor, drv_fennix
// The last field makes requests carry port type 0, leaving the width to DataLength alone.
const LumPortPolicy kWidthOnly = {0, 0, 0, 0, 0, 1};                                  // drv_eskran

using PortChannel = PlainNode<>;

// The port type is the width for a read and the width plus 16 for a write, so a 2-byte write is
// 18. Under the width-only policy it is 0 in both directions.
TEST_F(PortChannel, EveryWidthIsOneClearedRequest) {
  struct Case {
    const LumPortPolicy* pol;
    bool write;
    INT32U width;
    INT32S type;
  };
  for (Case c : {Case{&kQuiet101, false, 1, 1}, Case{&kQuiet101, false, 2, 2}, Case{&kQuiet101, false, 4, 4},
                 Case{&kQuiet101, true, 1, 17}, Case{&kQuiet101, true, 2, 18}, Case{&kQuiet101, true, 4, 20},
                 Case{&kWidthOnly, false, 1, 0}, Case{&kWidthOnly, false, 4, 0}, Case{&kWidthOnly, true, 2, 0}}) {
    // Each case must start with an empty log, or the count of one request would include those of
    // earlier cases.
    lumsim::clear_logs();
    if (c.write)
      lum_port_write(c.pol, fd, 8, c.width, 0);
    else
      lum_port_read(c.pol, fd, 8, c.width);
    auto reqs = lumsim::requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].code, c.write ? LUM_IOC_PORT_WRITE : LUM_IOC_PORT_READ);
    PT_PortOperation op = reqs[0].as<PT_PortOperation>();
    EXPECT_EQ(op.PortType, c.type);
    EXPECT_EQ(op.PortNumber, 8u);
    EXPECT_EQ(op.DataLength, c.width);
    EXPECT_EQ(op.ReturnedLength, 0u);
  }
}

// The buffer holds the lowest byte first, and a 2-byte read must leave the rest of it untouched.
// The injected fault then makes the read request fail, which is reported as -1 and not as a policy
// value.
TEST_F(PortChannel, OneRequestReportsWhetherTheKernelTookIt) {
  INT8U bytes[4] = {0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(lum_port_op(&kWidthOnly, fd, 4, 4, 1, bytes), 0);
  INT8U back[4] = {};
  EXPECT_EQ(lum_port_op(&kWidthOnly, fd, 4, 2, 0, back), 0);
  EXPECT_EQ(back[0], 0x11);
  EXPECT_EQ(back[1], 0x22);
  EXPECT_EQ(back[2], 0) << "exactly the width";
  lumsim::Fault f;
  f.code = LUM_IOC_PORT_READ;
  lumsim::inject(f);
  EXPECT_EQ(lum_port_op(&kWidthOnly, fd, 4, 1, 0, back), -1);
}

// Narrow reads return the low end of the register, zero-extended: 0x11223344 reads as 0x44, 0x3344
// or whole. The first log entry is the write, as the fixture resets the simulator before each
// test.
TEST_F(PortChannel, ReadsReturnTheirWidthOfTheRegister) {
  lum_port_write(&kQuiet101, fd, 12, 4, 0x11223344);
  EXPECT_EQ(lum_port_read(&kQuiet101, fd, 12, 1), 0x44u);
  EXPECT_EQ(lum_port_read(&kQuiet101, fd, 12, 2), 0x3344u);
  EXPECT_EQ(lum_port_read(&kQuiet101, fd, 12, 4), 0x11223344u);
  auto regs = lumsim::reg_log();
  ASSERT_FALSE(regs.empty());
  EXPECT_EQ(regs[0].value, 0x11223344u);
  EXPECT_EQ(regs[0].width, 4);
}

struct FailCase {
  const char* name;
  const LumPortPolicy* pol;
  bool write;
  INT32U width;
  // Compared for reads only; a write has no result to check, so those rows hold 0.
  INT32U value;
  // The whole text expected on standard output, including the newline; empty for a quiet policy.
  const char* line;
};

// PortChannel already derives from the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class PortFailure : public PortChannel, public ::testing::WithParamInterface<FailCase> {};

TEST_P(PortFailure, AnswersThePolicysValueAndLine) {
  const FailCase& c = GetParam();
  lumsim::Fault f;
  // The fault is tied to the request code of the direction under test.
  f.code = c.write ? LUM_IOC_PORT_WRITE : LUM_IOC_PORT_READ;
  lumsim::inject(f);
  testing::internal::CaptureStdout();
  if (c.write)
    lum_port_write(c.pol, fd, 2, c.width, 0x55);
  else
    EXPECT_EQ(lum_port_read(c.pol, fd, 2, c.width), c.value);
  // Fetching the text also ends the capture, so the checks before it are EXPECT, which lets the
  // test run on to this line after a mismatch.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Policies, PortFailure,
    ::testing::Values(FailCase{"QuietByte", &kQuiet101, false, 1, 101, ""},
                      FailCase{"QuietWord", &kQuiet101, false, 2, 101, ""},
                      FailCase{"QuietWrite", &kQuiet101, true, 2, 0, ""},
                      FailCase{"LoudByte", &kLoud, false, 1, 0xFF, "uInp Error!\n"},
                      FailCase{"LoudWord", &kLoud, false, 2, 0xFFFF, "uInpw Error!\n"},
                      FailCase{"LoudDword", &kLoud, false, 4, 0xFFFFFFFFu, "uInpdw Error!\n"},
                      FailCase{"LoudWriteByte", &kLoud, true, 1, 0, "uOutp Error!\n"},
                      FailCase{"LoudWriteWord", &kLoud, true, 2, 0, "uOutpw Error!\n"},
                      FailCase{"LoudWriteDword", &kLoud, true, 4, 0, "uOutpdw Error!\n"}),
    [](const ::testing::TestParamInfo<FailCase>& p) { return p.param.name; });

}  // namespace

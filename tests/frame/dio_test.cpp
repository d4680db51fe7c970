// drv_taviro digital I/O: served types, the port range rule, and outputs through the kernel.
#include <gtest/gtest.h>

#include <array>

#include "lum_test.h"

namespace {

using Dio = INT32S (*)(PTR_T, INT32U, INT32U, INT8U*);

// Calls the three exported digital I/O functions directly, without going through the entry and its
// records. taviro_dio looks them up by name, and the tests run them against a simulated board,
// then read the simulator's logs to see how the data travelled. Inputs show up as register reads,
// while outputs and their read-back show up as LUM_IOC_DIO requests. The logs accumulate, so a
// test clears them before the step it wants to judge.
struct DioOps {
  Dio read_di, write_do, read_do;
};

DioOps taviro_dio() {
  const auto& p = lumtest::plugin("drv_taviro");
  return {p.sym<Dio>("DLL_DioReadDIPorts"), p.sym<Dio>("DLL_DioWriteDOPorts"), p.sym<Dio>("DLL_DioReadDOPorts")};
}

struct TypeRow {
  const char* model;
  INT32U type;
  INT32S result;
};

class DioTypes : public lumtest::BoardTest, public ::testing::WithParamInterface<TypeRow> {};

TEST_P(DioTypes, ServeTheTaviroAndBelvaneTypesOnly) {
  // The type number overrides the model's own, giving for instance "taviro,type=0x1234".
  char cfg[64];
  std::snprintf(cfg, sizeof cfg, "%s,type=0x%X", GetParam().model, GetParam().type);
  open_board("drv_taviro", cfg);
  DioOps ops = taviro_dio();
  INT8U buf[2] = {1, 2};
  EXPECT_EQ(ops.read_di(handle, 0, 2, buf), GetParam().result);
  EXPECT_EQ(ops.write_do(handle, 0, 2, buf), GetParam().result);
  EXPECT_EQ(ops.read_do(handle, 0, 2, buf), GetParam().result);
  // a missing buffer is answered before the type
  EXPECT_EQ(ops.read_di(handle, 0, 2, nullptr), ERR_NULL_POINTER);
  // These calls expect the null pointer code on the unsupported boards as well, which fixes the
  // order of the two checks.
  EXPECT_EQ(ops.write_do(handle, 0, 2, nullptr), ERR_NULL_POINTER);
  EXPECT_EQ(ops.read_do(handle, 0, 2, nullptr), ERR_NULL_POINTER);
}

// The last row pairs the taviro model with an unknown type and expects a refusal, so the type
// number decides and not the model.
INSTANTIATE_TEST_SUITE_P(Types, DioTypes,
                         ::testing::Values(TypeRow{"taviro", BOARD_TAVIRO, 0}, TypeRow{"taviro_l", BOARD_TAVIRO_L, 0},
                                           TypeRow{"taviro_hg", BOARD_TAVIRO_HG, 0},
                                           TypeRow{"taviro_hgl", BOARD_TAVIRO_HGL, 0},
                                           TypeRow{"belvane_l", BOARD_BELVANE_L, 0},
                                           TypeRow{"belvane", BOARD_BELVANE, 0},
                                           TypeRow{"corvix", BOARD_CORVIX, ERR_BOARD_NOT_SUPPORTED},
                                           TypeRow{"corvix_b", BOARD_CORVIX_B, ERR_BOARD_NOT_SUPPORTED},
                                           TypeRow{"taviro", 0x1234, ERR_BOARD_NOT_SUPPORTED}),
                         [](const ::testing::TestParamInfo<TypeRow>& p) {
                           // The index keeps the names unique, since taviro appears twice:
                           // taviro_0 and taviro_8.
                           return std::string(p.param.model) + "_" + std::to_string(p.index);
                         });

class TaviroDio : public lumtest::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    open_board("drv_taviro", "taviro");
    ops = taviro_dio();
  }
  DioOps ops{};
};

struct Range {
  INT32U start, count;
  INT32S result;
};

class DioRange : public TaviroDio, public ::testing::WithParamInterface<Range> {};

// A range is valid when count is at least 1 and start plus count is at most 2, worked out without
// 32-bit overflow.
TEST_P(DioRange, HoldsForEveryOperationWithoutWrapping) {
  const Range& r = GetParam();
  std::array<INT8U, 8> buf{};
  for (Dio op : {ops.read_di, ops.write_do, ops.read_do}) {
    // Cleared for each operation, so that a request logged by one is not blamed on the next.
    lumsim::clear_logs();
    EXPECT_EQ(op(handle, r.start, r.count, buf.data()), r.result) << r.start << "," << r.count;
    if (r.result != 0) {
      EXPECT_TRUE(lumsim::requests().empty());
    }
  }
}

// In the last three rows the 32-bit sum wraps to 0: 1 + 0xFFFFFFFF, 0xFFFFFFFF + 1 and 2 +
// 0xFFFFFFFE. A plain test of start + count against 2 would let them through.
INSTANTIATE_TEST_SUITE_P(Ranges, DioRange,
                         ::testing::Values(Range{0, 1, 0}, Range{1, 1, 0}, Range{0, 2, 0},
                                           Range{1, 2, ERR_INVALID_PORT}, Range{2, 1, ERR_INVALID_PORT},
                                           Range{0, 0, ERR_INVALID_PORT}, Range{0, 3, ERR_INVALID_PORT},
                                           Range{1, 0xFFFFFFFFu, ERR_INVALID_PORT},
                                           Range{0xFFFFFFFFu, 1, ERR_INVALID_PORT},
                                           Range{2, 0xFFFFFFFEu, ERR_INVALID_PORT}));

TEST_F(TaviroDio, InputPortsAreTheBytesOfRegisters16And17) {
  // The third byte is a guard: reading two ports must leave it at 0xEE.
  INT8U buf[3] = {0xEE, 0xEE, 0xEE};
  ASSERT_EQ(ops.read_di(handle, 0, 2, buf), 0);
  auto regs = lumsim::reg_log(node);
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_EQ(regs[0].offset, 0x10u);
  EXPECT_EQ(regs[1].offset, 0x11u);
  EXPECT_EQ(regs[0].width, 1);
  // The expected bytes come from the register log, so the test does not depend on what the
  // simulated inputs happen to hold.
  EXPECT_EQ(buf[0], INT8U(regs[0].value));
  EXPECT_EQ(buf[1], INT8U(regs[1].value));
  EXPECT_EQ(buf[2], 0xEE);
}

TEST_F(TaviroDio, OutputsAreWrittenAndReadBackThroughTheKernel) {
  // right after open the read-back shows what the board drives, not a zeroed shadow
  INT8U initial[2] = {0, 0};
  ASSERT_EQ(ops.read_do(handle, 0, 2, initial), 0);
  EXPECT_TRUE(initial[0] != 0 || initial[1] != 0);
  auto rb = lumsim::requests(LUM_IOC_DIO);
  ASSERT_EQ(rb.size(), 1u);
  EXPECT_EQ(rb[0].as<lum_struct>().type, DIO_READ_DO_PORTS);
  // The read-back must come from the kernel request alone, with no register access.
  EXPECT_TRUE(lumsim::reg_log(node).empty());

  lumsim::clear_logs();
  INT8U out[2] = {0x12, 0x34};
  ASSERT_EQ(ops.write_do(handle, 0, 2, out), 0);
  auto wr = lumsim::requests(LUM_IOC_DIO);
  ASSERT_EQ(wr.size(), 1u);
  lum_struct s = wr[0].as<lum_struct>();
  EXPECT_EQ(s.type, DIO_WRITE_DO_PORTS);
  EXPECT_EQ(s.portstart, 0u);
  EXPECT_EQ(s.portcount, 2u);
  // The request carries the caller's own buffer address, not that of a copy.
  EXPECT_EQ(s.buffer, out);
  // The fields this request does not use must go to the kernel as zero, not as leftover stack
  // contents.
  EXPECT_EQ(s.n, 0u);
  EXPECT_EQ(s.chanspec, 0u);
  EXPECT_EQ(s.data, 0u);
  EXPECT_EQ(s.gatemode, 0u);
  for (INT32U u : s.unused) EXPECT_EQ(u, 0u);
  EXPECT_EQ(s.amplify, 0u);
  EXPECT_EQ(s.frequency, 0.0f);

  // Writing port 1 alone takes its value from buffer[0] and must keep port 0, so the outputs go
  // from 0x12, 0x34 to 0x12, 0x77.
  INT8U one = 0x77;
  ASSERT_EQ(ops.write_do(handle, 1, 1, &one), 0);
  INT8U back[2] = {0, 0};
  ASSERT_EQ(ops.read_do(handle, 0, 2, back), 0);
  EXPECT_EQ(back[0], 0x12);
  EXPECT_EQ(back[1], 0x77);
  // A read that starts at port 1 likewise puts its byte in buffer[0].
  INT8U port1 = 0;
  ASSERT_EQ(ops.read_do(handle, 1, 1, &port1), 0);
  EXPECT_EQ(port1, 0x77);
}

TEST_F(TaviroDio, ARefusedRequestAnswers101) {
  lumsim::Fault f;
  f.code = LUM_IOC_DIO;
  // The one injected fault is expected to refuse both the write and the read-back below.
  lumsim::inject(f);
  INT8U buf[2] = {1, 2};
  EXPECT_EQ(ops.write_do(handle, 0, 2, buf), ERR_DRIVER_IO);
  EXPECT_EQ(ops.read_do(handle, 0, 2, buf), ERR_DRIVER_IO);
}

TEST_F(TaviroDio, ANullHandleAnswers3) {
  INT8U buf[2] = {1, 2};
  // Port range and buffer are valid here, so the handle is the one thing left to refuse.
  EXPECT_EQ(ops.read_di(0, 0, 1, buf), ERR_INVALID_HANDLE);
  EXPECT_EQ(ops.write_do(0, 0, 1, buf), ERR_INVALID_HANDLE);
  EXPECT_EQ(ops.read_do(0, 0, 1, buf), ERR_INVALID_HANDLE);
  EXPECT_TRUE(lumsim::requests().empty());
}

}  // namespace

// The digital I/O forms that other boards' rows use: direct writes with and without a shadow,
// read-back from the register, one-port boards, the word register, and failure lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>

#include "dio.h"
#include "lumsim.h"

using namespace lum;  // the frame's helpers, tested on their own

namespace {

struct Record {
  LUM_DEVICE_HEAD_FIELDS
  INT8U do_prestate[2];
};

constexpr INT32U kType = 0x5A5A;
const INT32U kTypes[] = {kType};
const INT32U kNoDioTypes[] = {0x6B6B};

// direct writes to 0x10/0x11 with a shadow; a null handle is checked (3 on input, 10 on output)
const LumDioRow kShadowRow = {LUM_TYPES(kTypes), 0, 2, 2, LUM_DI_BYTE_REGS, {0x10, 0x11}, LUM_DO_DIRECT, {0x10, 0x11},
                              0, offsetof(Record, do_prestate), LUM_RB_SHADOW, 1, ERR_INVALID_HANDLE,
                              ERR_INVALID_PARAM, ERR_INVALID_PARAM, 0, 0, 0, ERR_DRIVER_IO, nullptr};
// reversed registers, no shadow, read back from the output register
const LumDioRow kRegisterRow = {LUM_TYPES(kTypes), 0, 2, 2, LUM_DI_BYTE_REGS, {0x1B, 0x1A}, LUM_DO_DIRECT, {0x19, 0x18},
                                0, -1, LUM_RB_REGISTER, 0, ERR_NULL_POINTER, ERR_NULL_POINTER, ERR_NULL_POINTER,
                                0, 0, 0, ERR_DRIVER_IO, nullptr};
// one port, a pause after each write, portcount 0 succeeds
const LumDioRow kOnePortRow = {LUM_TYPES(kTypes), 0, 1, 1, LUM_DI_BYTE_REGS, {0x01, 0}, LUM_DO_DIRECT, {0x00, 0},
                               10, -1, LUM_RB_REGISTER, 0, ERR_INVALID_PARAM, ERR_INVALID_PARAM, ERR_INVALID_PARAM,
                               1, 1, 1, ERR_DRIVER_IO, nullptr};
// both ports in one word register, written back and then through the kernel
const LumDioRow kWordRow = {LUM_TYPES(kTypes), 0, 2, 2, LUM_DI_WORD_REG, {0x3E, 0}, LUM_DO_WORD_RMW_KERNEL, {0x3E, 0},
                            0, -1, LUM_RB_KERNEL, 0, ERR_NULL_POINTER, ERR_NULL_POINTER, ERR_NULL_POINTER,
                            0, 0, 0, ERR_DRIVER_IO, nullptr};
// kernel outputs with a failure line; a second row for types that lack digital I/O
const LumDioRow kKernelRows[] = {
    {LUM_TYPES(kTypes), 0, 2, 2, LUM_DI_BYTE_REGS, {0x10, 0x11}, LUM_DO_KERNEL, {0, 0}, 0, -1, LUM_RB_KERNEL, 0,
     ERR_NULL_POINTER, ERR_NULL_POINTER, ERR_NULL_POINTER, 0, 0, 0, ERR_DRIVER_IO, "Lumetric: %s Error!\n"},
    {LUM_TYPES(kNoDioTypes), ERR_FUNCTION_NOT_SUPPORTED, 0, 0, LUM_DI_BYTE_REGS, {0, 0}, LUM_DO_KERNEL, {0, 0}, 0, -1,
     LUM_RB_KERNEL, 0, ERR_NULL_POINTER, ERR_NULL_POINTER, ERR_NULL_POINTER, 0, 0, 0, ERR_DRIVER_IO, nullptr}};

LumProfile profile_for(const LumDioRow* rows, INT32U n) {
  LumProfile p{};
  p.open = {0, ERR_DRIVER_IO, nullptr, ERR_GENERAL_FAILURE, 1, 0, ERR_DRIVER_IO, nullptr};
  p.dio = rows;
  p.ndio = n;
  return p;
}

class DioForms : public ::testing::Test {
 protected:
  void open_with(const LumDioRow* rows, INT32U n, INT32U type = kType) {
    lumsim::reset();
    char cfg[64];
    std::snprintf(cfg, sizeof cfg, "/dev/lumdaq0=plain,type=0x%X", type);
    ASSERT_TRUE(lumsim::configure(cfg, nullptr));
    prof = profile_for(rows, n);
    ASSERT_EQ(lum_device_open(&prof, (INT8S*)"/dev/lumdaq0", &handle, sizeof(Record)), 0);
    fd = INT32S(lum_head(handle)->fd);
    lumsim::clear_logs();
  }
  void TearDown() override {
    if (handle) lum_device_close(&handle);
    lumsim::reset();
  }
  std::vector<lumsim::RegAccess> regs() const { return lumsim::reg_log(); }
  LumProfile prof{};
  PTR_T handle = 0;
  INT32S fd = -1;
};

TEST_F(DioForms, ShadowBoardsReadBackWhatWasWrittenNotTheLatch) {
  open_with(&kShadowRow, 1);
  INT8U back[2] = {0xEE, 0xEE};
  ASSERT_EQ(lum_dio_read_do(&prof, handle, 0, 2, back), 0);
  EXPECT_EQ(back[0], 0);  // zero after open, whatever the board drives
  EXPECT_EQ(back[1], 0);
  INT8U v = 0x5C;
  ASSERT_EQ(lum_dio_write_do(&prof, handle, 1, 1, &v), 0);
  auto w = regs();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_TRUE(w[0].write);
  EXPECT_EQ(w[0].offset, 0x11u);
  EXPECT_EQ(w[0].value, 0x5Cu);
  lum_port_write(&prof.port, fd, 0x11, 1, 0x99);  // the latch changes behind the shadow's back
  lumsim::clear_logs();
  ASSERT_EQ(lum_dio_read_do(&prof, handle, 0, 2, back), 0);
  EXPECT_EQ(back[0], 0);
  EXPECT_EQ(back[1], 0x5C);
  EXPECT_TRUE(regs().empty());
}

TEST_F(DioForms, CheckedHandlesGetTheRowsNullCodes) {
  open_with(&kShadowRow, 1);
  INT8U b = 0;
  EXPECT_EQ(lum_dio_read_di(&prof, 0, 0, 1, &b), ERR_INVALID_HANDLE);
  EXPECT_EQ(lum_dio_write_do(&prof, 0, 0, 1, &b), ERR_INVALID_PARAM);
  EXPECT_EQ(lum_dio_read_do(&prof, 0, 0, 1, &b), ERR_INVALID_PARAM);
}

TEST_F(DioForms, RegisterBoardsReadTheOutputRegisterBack) {
  open_with(&kRegisterRow, 1);
  INT8U out[2] = {0xA0, 0xA1};
  ASSERT_EQ(lum_dio_write_do(&prof, handle, 0, 2, out), 0);
  INT8U in[2] = {0, 0};
  ASSERT_EQ(lum_dio_read_di(&prof, handle, 0, 2, in), 0);
  INT8U back[2] = {0, 0};
  ASSERT_EQ(lum_dio_read_do(&prof, handle, 0, 2, back), 0);
  EXPECT_EQ(back[0], 0xA0);
  EXPECT_EQ(back[1], 0xA1);
  std::vector<std::pair<bool, uint32_t>> seen;
  for (const auto& r : regs()) seen.push_back({r.write, r.offset});
  std::vector<std::pair<bool, uint32_t>> expected = {{true, 0x19}, {true, 0x18}, {false, 0x1B},
                                                      {false, 0x1A}, {false, 0x19}, {false, 0x18}};
  EXPECT_EQ(seen, expected);
}

TEST_F(DioForms, OnePortBoardsAcceptACountOfZeroAndNothingMoves) {
  open_with(&kOnePortRow, 1);
  INT8U b = 0x42;
  EXPECT_EQ(lum_dio_read_di(&prof, handle, 0, 0, &b), 0);
  EXPECT_EQ(lum_dio_write_do(&prof, handle, 0, 0, &b), 0);
  EXPECT_TRUE(regs().empty());
  EXPECT_EQ(lum_dio_write_do(&prof, handle, 1, 1, &b), ERR_INVALID_PORT);
  ASSERT_EQ(lum_dio_write_do(&prof, handle, 0, 1, &b), 0);
  auto w = regs();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].offset, 0u);
}

TEST_F(DioForms, AWordRegisterCarriesPort0LowAndPort1High) {
  open_with(&kWordRow, 1);
  lum_port_write(&prof.port, fd, 0x3E, 2, 0xAABB);
  INT8U b = 0;
  ASSERT_EQ(lum_dio_read_di(&prof, handle, 1, 1, &b), 0);
  EXPECT_EQ(b, 0xAA);  // port 1 travels in buffer[0]
  lumsim::clear_logs();
  INT8U v = 0x77;
  ASSERT_EQ(lum_dio_write_do(&prof, handle, 1, 1, &v), 0);
  auto w = regs();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_FALSE(w[0].write);
  EXPECT_EQ(w[1].value, 0x77BBu);  // the other port's byte is kept
  ASSERT_EQ(lumsim::requests(LUM_IOC_DIO).size(), 1u);
  lumsim::clear_logs();
  INT8U both[2] = {0x01, 0x02};
  ASSERT_EQ(lum_dio_write_do(&prof, handle, 0, 2, both), 0);
  w = regs();
  ASSERT_EQ(w.size(), 1u);  // both ports: the word comes from the buffer alone
  EXPECT_EQ(w[0].value, 0x0201u);
}

TEST_F(DioForms, ARefusedKernelRequestPrintsTheRowsLine) {
  open_with(kKernelRows, 2);
  lumsim::Fault f;
  f.code = LUM_IOC_DIO;
  lumsim::inject(f);
  INT8U b[2] = {0, 0};
  testing::internal::CaptureStdout();
  EXPECT_EQ(lum_dio_write_do(&prof, handle, 0, 2, b), ERR_DRIVER_IO);
  EXPECT_EQ(lum_dio_read_do(&prof, handle, 0, 2, b), ERR_DRIVER_IO);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Lumetric: DLL_DioWriteDOPorts Error!\nLumetric: DLL_DioReadDOPorts Error!\n");
}

TEST_F(DioForms, ARowCanMarkTypesWithoutDigitalIo) {
  open_with(kKernelRows, 2, 0x6B6B);
  INT8U b[2] = {0, 0};
  EXPECT_EQ(lum_dio_read_di(&prof, handle, 0, 1, b), ERR_FUNCTION_NOT_SUPPORTED);
  EXPECT_EQ(lum_dio_read_di(&prof, handle, 0, 1, nullptr), ERR_NULL_POINTER);
}

}  // namespace

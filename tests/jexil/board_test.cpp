// drv_jexil as a whole: it serves the Jexil device type only, opens and reaches its ports as
// drv_taviro does, and reports a refused digital-output request on the console.
#include <string>
#include <vector>

#include "jexil.h"

namespace {

using jexil::JexilTest;

// ------------------------------------------------------------------ device types

TEST_F(JexilTest, OtherDeviceTypesGet24WithoutTouchingTheBoard) {
  // The simulated hardware stays a Jexil board while the driver node reports another type, so the
  // refusal has to come from the type check. 0x1234 stands beside the two named types as a number
  // with no named constant.
  for (uint32_t type : {BOARD_TAVIRO, BOARD_BELVANE, 0x1234u}) {
    SCOPED_TRACE(type);
    open(type);
    INT16U word = 0, gains[1] = {0}, buffer[1024];
    float volts = 0.0f;
    INT32U value = 0, len = 4, rate = 1000;
    PT_AIConfig ai_config{0, 0};
    PT_AIBinaryIn binary_in{0, 0, &word};
    PT_AIScale ai_scale{0x8000, 5.0f, 0, 32768, &volts};
    PT_AIVoltageIn voltage_in{0, 0, 0, &volts};
    PT_MAIConfig mai_config{1, 0, gains};
    PT_AOConfig ao_config{0, 0, 10.0f, 0.0f};
    PT_AOBinaryOut ao_binary{0, 0x100};
    PT_AOVoltageOut ao_volts{0, 1.0f};
    PT_AOScale ao_scale{0, 1.0f, &word};
    PT_CounterPulseStart pulse{0, 0.01f, 0.0f, 0, 0};
    PT_FAIIntStart fai{0, 1000, 0, 0, buffer, 1024, 0, 1};
    PT_DeviceGetParam get_fifo{PROP_AI_FIFO_SIZE, &len, &value};
    PT_DeviceSetParam set_rate{};
    set_rate.nID = PROP_PACER_RATE;
    set_rate.Length = 4;
    set_rate.pData = &rate;
    INT8U bytes[2] = {0, 0};
    lum_struct dio{};
    dio.portstart = 0;
    dio.portcount = 2;
    dio.buffer = bytes;
    // The record types differ, so the table holds them as void pointers next to the FID that takes
    // them. The records carry real buffers and pointers, which keeps a null-argument error from
    // being mistaken for the expected 24.
    const struct {
      INT32U fid;
      void* record;
    } ops[] = {{3, &ai_config},  {5, &binary_in}, {6, &ai_scale},   {7, &voltage_in}, {9, &mai_config},
               {14, &ao_config}, {15, &ao_binary}, {16, &ao_volts}, {17, &ao_scale},   {34, &pulse},
               {57, &fai},       {109, &get_fifo}, {108, &set_rate}, {134, &dio},      {135, &dio},
               {136, &dio}};
    for (const auto& op : ops) EXPECT_EQ(call(op.fid, op.record), ERR_BOARD_NOT_SUPPORTED) << "FID " << op.fid;
    EXPECT_FALSE(any_write());
    EXPECT_TRUE(lumsim::requests(LUM_IOC_DIO).empty());
    EXPECT_TRUE(lumsim::requests(LUM_IOC_INT_START).empty());
    // Closing and then resetting gives the next type a fresh simulator. Without it, the write and
    // request checks above could see the traffic of an earlier pass.
    close_board();
    lumsim::reset();
  }
}

TEST_F(JexilTest, TCMuxReadIsExportedAndMeasuresNothing) {
  open();
  // The operation is reached through its exported symbol because entry has no FID for it. The two
  // calls also fix the order of checks: a null record is answered before the board refusal,
  // although this board refuses a good record as well.
  auto tc = plug->sym<INT32S (*)(PTR_T, PT_TCMuxRead*)>("DLL_TCMuxRead");
  ASSERT_NE(tc, nullptr);
  float temp = 0.0f;
  PT_TCMuxRead r{0, 0, 0, 0, 0, &temp};
  EXPECT_EQ(tc(handle, nullptr), ERR_INVALID_PARAM);
  EXPECT_EQ(tc(handle, &r), ERR_BOARD_NOT_SUPPORTED);
  EXPECT_EQ(call(13, &r), ERR_FUNCTION_NOT_SUPPORTED);  // no FID routes it
}

TEST_F(JexilTest, EntryServesTheTaviroTable) {
  open();
  // FIDs of other plug-ins answer 27 without touching the arguments
  unsigned char junk[64];
  for (INT32U fid : {2u, 4u, 8u, 12u, 13u, 59u, 60u, 72u, 90u, 92u, 101u, 110u, 111u, 144u, 145u, 147u, 0xFFFFFFFFu})
    EXPECT_EQ(plug->entry(fid, handle, reinterpret_cast<PTR_T>(junk)), ERR_FUNCTION_NOT_SUPPORTED) << "FID " << fid;
  EXPECT_TRUE(lumsim::requests().empty());
  // 65 and 129 reach the same stop
  EXPECT_EQ(call_null(65), 0);
  EXPECT_EQ(call_null(129), 0);
  // No acquisition was started, yet each call sends its own stop request, so the stop is not
  // skipped when nothing runs.
  EXPECT_EQ(lumsim::requests(LUM_IOC_FAI_STOP).size(), 2u);
}

// ------------------------------------------------------------------ open and ports

TEST_F(JexilTest, OpenOfAMissingNodeReturns101AndLeavesTheHandle) {
  plug = &lumtest::plugin("drv_jexil");
  PTR_T h = 0x1234;
  // FID 0 takes the address of the handle in the first argument and the path in the second. The
  // handle starts at a non-zero value so that a store on the failure path, even of 0, would show.
  EXPECT_EQ(plug->entry(0, reinterpret_cast<PTR_T>(&h), reinterpret_cast<PTR_T>("/dev/lumdaq7")), ERR_DRIVER_IO);
  EXPECT_EQ(h, 0x1234u);
}

TEST_F(JexilTest, FailedByteReadYields101AsTheValue) {
  open();
  lumsim::Fault f;
  f.code = LUM_IOC_PORT_READ;
  // The fault is tied to port 7, the port that the record below reads.
  f.port = 7;
  lumsim::inject(f);
  INT16U byte = 0xAAAA;
  PT_ReadPortByte r{7, &byte};
  // The call itself returns 0 and the error travels in the data: 101 is 0x65, so the word goes
  // from 0xAAAA to 0xAA65. A caller can't tell a failed read from a port that really holds 101.
  EXPECT_EQ(call(28, &r), 0);
  EXPECT_EQ(byte & 0xFF, 101);
  EXPECT_EQ(byte >> 8, 0xAA);  // one byte stored
}

// ------------------------------------------------------------------ digital I/O

class JexilDio : public JexilTest {
 protected:
  // Builds the record that FIDs 134, 135 and 136 share. The braces zero the fields that are not
  // set here, so no stack garbage reaches the driver.
  INT32S dio(INT32U fid, INT32U start, INT32U count, INT8U* buffer) {
    lum_struct s{};
    s.portstart = start;
    s.portcount = count;
    s.buffer = buffer;
    return call(fid, &s);
  }
};

TEST_F(JexilDio, InputsAndOutputsAsTheTaviroDesign) {
  open();
  model().set_di(1, 0x5A);
  INT8U b[2] = {0, 0};
  ASSERT_EQ(dio(134, 1, 1, b), 0);
  EXPECT_EQ(b[0], 0x5A);
  INT8U out[2] = {0x12, 0x34};
  ASSERT_EQ(dio(135, 0, 2, out), 0);
  EXPECT_EQ(model().do_get(0), 0x12);
  EXPECT_EQ(model().do_get(1), 0x34);
  // The board has two ports per direction. Start 1 with count 2 would need ports 1 and 2, so the
  // sum is refused although each number alone is in range.
  EXPECT_EQ(dio(134, 1, 2, b), ERR_INVALID_PORT);
  EXPECT_EQ(dio(135, 0, 1, nullptr), ERR_NULL_POINTER);
}

struct DioFailCase {
  const char* name;
  INT32U fid;
  const char* line;
};

const DioFailCase kDioFails[] = {
    {"write", 135, "Lumetric: DLL_DioWriteDOPorts Error!\n"},
    {"read_back", 136, "Lumetric: DLL_DioReadDOPorts Error!\n"},
};

// Takes the dio helper from the fixture and the table row from the parameter interface, so one
// test body covers both operations.
class DioFail : public JexilDio, public ::testing::WithParamInterface<DioFailCase> {};

TEST_P(DioFail, RefusedRequestPrintsTheOperationAndReturns101) {
  const DioFailCase& c = GetParam();
  open();
  INT8U b[2] = {0x77, 0x66};
  testing::internal::CaptureStdout();
  EXPECT_EQ(dio(c.fid, 0, 2, b), 0);  // accepted: nothing is printed
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // Only the request code is set, so the other fields keep their defaults. The successful call was
  // made before the injection, which makes the console text depend on the refusal alone.
  lumsim::Fault f;
  f.code = LUM_IOC_DIO;
  lumsim::inject(f);
  testing::internal::CaptureStdout();
  EXPECT_EQ(dio(c.fid, 0, 2, b), ERR_DRIVER_IO);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
  // One request belongs to the accepted call and one to the refused call. A retry after the
  // refusal would make it three.
  EXPECT_EQ(lumsim::requests(LUM_IOC_DIO).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Jexil, DioFail, ::testing::ValuesIn(kDioFails),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

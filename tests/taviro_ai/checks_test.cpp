// Argument checks of the polled input operations (FIDs 3, 5, 7, 9, 10, 11) in their order:
// a refused call answers its code and leaves the board untouched.
#include <functional>

#include "tavai.h"

namespace tavai {
namespace {

// Static storage, because the records in kChecks keep these addresses from the table's
// initialisation until the cases run.
INT16U g_reading[32];
FP32 g_volts[32];
INT16U g_gains[32];

struct CheckCase {
  const char* name;
  uint32_t type;
  // Mask passed to sd_mask() before the call; 0 skips that step.
  uint32_t mask;
  INT32U fid;
  std::function<void*()> record;  // nullptr record: null table
  INT32S expect;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// Keeps the record by value and hands out the address of a thread-local copy that is refreshed at
// each call, so nothing the plug-in writes into it carries over to a later use. There is one copy
// for each record type, so a second call for the same T overwrites the record the first one
// returned.
template <class T>
std::function<void*()> rec(T value) {
  return [value]() -> void* {
    static thread_local T r;
    r = value;
    return &r;
  };
}
std::function<void*()> none() {
  return []() -> void* { return nullptr; };
}

// Rows that break several rules pin the order of the checks. volt_channel16 also has gain 5 and
// trigger mode 2, yet the channel answers; volt_gain5 drops the bad channel and the gain answers
// before the trigger mode. The masks set how many logical channels exist: 0xFFFF joins 16 inputs
// into 8 pairs, so 9 channels are one too many, and 0x00FF leaves 4 pairs and 8 single inputs, 12
// in all, so 13 is refused.
const CheckCase kChecks[] = {
    // DLL_AIConfig
    {"config_null", BOARD_TAVIRO, 0, 3, none(), ERR_INVALID_PARAM},
    {"config_unknown_type", kUnknownType, 0, 3, rec(PT_AIConfig{0, 0}), ERR_BOARD_NOT_SUPPORTED},
    {"config_channel16", BOARD_TAVIRO, 0, 3, rec(PT_AIConfig{16, 0}), ERR_INVALID_CHANNEL},
    {"config_gain5_taviro", BOARD_TAVIRO, 0, 3, rec(PT_AIConfig{0, 5}), ERR_INVALID_GAIN},
    {"config_belvane_unipolar", BOARD_BELVANE, 0, 3, rec(PT_AIConfig{0, 16}), ERR_INVALID_GAIN},
    // DLL_MAIConfig
    {"mconfig_null", BOARD_TAVIRO, 0, 9, none(), ERR_INVALID_PARAM},
    {"mconfig_unknown_type", kUnknownType, 0, 9, rec(PT_MAIConfig{1, 0, g_gains}), ERR_BOARD_NOT_SUPPORTED},
    {"mconfig_start16", BOARD_TAVIRO, 0, 9, rec(PT_MAIConfig{1, 16, g_gains}), ERR_INVALID_CHANNEL},
    {"mconfig_count0", BOARD_TAVIRO, 0, 9, rec(PT_MAIConfig{0, 0, g_gains}), ERR_INVALID_CHANNEL},
    {"mconfig_count17", BOARD_TAVIRO, 0, 9, rec(PT_MAIConfig{17, 0, g_gains}), ERR_INVALID_CHANNEL},
    {"mconfig_null_gains", BOARD_TAVIRO, 0, 9, rec(PT_MAIConfig{1, 0, nullptr}), ERR_NULL_POINTER},
    {"mconfig_more_than_logical", BOARD_TAVIRO, 0xFFFF, 9, rec(PT_MAIConfig{9, 0, g_gains}), ERR_INVALID_CHANNEL},
    {"mconfig_channel_before_gains", BOARD_TAVIRO, 0, 9, rec(PT_MAIConfig{17, 0, nullptr}), ERR_INVALID_CHANNEL},
    // DLL_AIBinaryIn
    {"binary_null", BOARD_TAVIRO, 0, 5, none(), ERR_INVALID_PARAM},
    {"binary_null_reading", BOARD_TAVIRO, 0, 5, rec(PT_AIBinaryIn{0, 0, nullptr}), ERR_INVALID_PARAM},
    {"binary_channel16", BOARD_TAVIRO, 0, 5, rec(PT_AIBinaryIn{16, 0, g_reading}), ERR_INVALID_CHANNEL},
    {"binary_trigmode2", BOARD_TAVIRO, 0, 5, rec(PT_AIBinaryIn{0, 2, g_reading}), ERR_INVALID_TRIGGER_MODE},
    {"binary_unknown_type", kUnknownType, 0, 5, rec(PT_AIBinaryIn{0, 0, g_reading}), ERR_BOARD_NOT_SUPPORTED},
    // DLL_AIVoltageIn
    {"volt_null", BOARD_TAVIRO, 0, 7, none(), ERR_INVALID_PARAM},
    {"volt_unknown_type", kUnknownType, 0, 7, rec(PT_AIVoltageIn{0, 0, 0, g_volts}), ERR_BOARD_NOT_SUPPORTED},
    {"volt_channel16", BOARD_TAVIRO, 0, 7, rec(PT_AIVoltageIn{16, 5, 2, g_volts}), ERR_INVALID_CHANNEL},
    {"volt_gain5", BOARD_TAVIRO, 0, 7, rec(PT_AIVoltageIn{0, 5, 2, g_volts}), ERR_INVALID_GAIN},
    {"volt_trigmode2", BOARD_TAVIRO, 0, 7, rec(PT_AIVoltageIn{0, 0, 2, nullptr}), ERR_INVALID_TRIGGER_MODE},
    {"volt_null_voltage_no_conversion", BOARD_TAVIRO, 0, 7, rec(PT_AIVoltageIn{0, 0, 0, nullptr}), ERR_NULL_POINTER},
    // DLL_MAIBinaryIn
    {"mbinary_null", BOARD_TAVIRO, 0, 10, none(), ERR_INVALID_PARAM},
    {"mbinary_null_readings", BOARD_TAVIRO, 0, 10, rec(PT_MAIBinaryIn{1, 0, 0, nullptr}), ERR_INVALID_PARAM},
    {"mbinary_count0", BOARD_TAVIRO, 0, 10, rec(PT_MAIBinaryIn{0, 0, 0, g_reading}), ERR_INVALID_CHANNEL},
    {"mbinary_start16", BOARD_TAVIRO, 0, 10, rec(PT_MAIBinaryIn{1, 16, 0, g_reading}), ERR_INVALID_CHANNEL},
    {"mbinary_more_than_logical", BOARD_TAVIRO, 0x00FF, 10, rec(PT_MAIBinaryIn{13, 0, 0, g_reading}),
     ERR_INVALID_CHANNEL},
    {"mbinary_trigmode2", BOARD_TAVIRO, 0, 10, rec(PT_MAIBinaryIn{1, 0, 2, g_reading}), ERR_INVALID_TRIGGER_MODE},
    // DLL_MAIVoltageIn
    {"mvolt_null", BOARD_TAVIRO, 0, 11, none(), ERR_INVALID_PARAM},
    {"mvolt_unknown_type", kUnknownType, 0, 11, rec(PT_MAIVoltageIn{1, 0, g_gains, 0, g_volts}),
     ERR_BOARD_NOT_SUPPORTED},
    {"mvolt_count0", BOARD_TAVIRO, 0, 11, rec(PT_MAIVoltageIn{0, 0, g_gains, 0, g_volts}), ERR_INVALID_CHANNEL},
    {"mvolt_start16", BOARD_TAVIRO, 0, 11, rec(PT_MAIVoltageIn{1, 16, g_gains, 0, g_volts}), ERR_INVALID_CHANNEL},
    {"mvolt_null_gains_is_8", BOARD_TAVIRO, 0, 11, rec(PT_MAIVoltageIn{1, 0, nullptr, 0, nullptr}), ERR_INVALID_GAIN},
    {"mvolt_null_volts_is_10", BOARD_TAVIRO, 0, 11, rec(PT_MAIVoltageIn{1, 0, g_gains, 2, nullptr}),
     ERR_INVALID_PARAM},
    {"mvolt_trigmode2", BOARD_TAVIRO, 0, 11, rec(PT_MAIVoltageIn{1, 0, g_gains, 2, g_volts}),
     ERR_INVALID_TRIGGER_MODE},
};

class PolledChecks : public TavAi, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(PolledChecks, AnswerInOrderWithoutTouchingTheBoard) {
  const CheckCase& c = GetParam();
  open(c.type);
  if (c.mask) { ASSERT_EQ(sd_mask(c.mask), 0); }
  // Opening the board and setting the mask may write registers themselves. Clearing the logs after
  // both leaves just the refused call for the check below.
  lumsim::clear_logs();
  EXPECT_EQ(plug->entry(c.fid, handle, reinterpret_cast<PTR_T>(c.record())), c.expect);
  // (a bad code is found after the control byte is cleared, as the scan programming does)
  EXPECT_TRUE(writes({0, 2, 4, 5, 8, 9}).empty());
}

// GoogleTest builds the test names from these strings, so a new row needs a unique name made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PolledChecks, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

// Counterpart of config_gain5_taviro in the table: the code 5 refused there is taken here and
// reaches the channel's range byte unchanged.
TEST_F(TavAi, HighGainCodeAcceptedOnlyOnHighGainBoards) {
  open(BOARD_TAVIRO_HG);
  EXPECT_EQ(ai_config(0, 5), 0);
  EXPECT_EQ(model().range_byte(0), 0x05);
}

TEST_F(TavAi, MultiVoltageInStopsAtTheFirstBadCode) {
  open(BOARD_TAVIRO);
  // The scan is first set up with two valid codes, so the one bad code comes from the record of
  // the call under test.
  ASSERT_EQ(mai_config(0, {0, 0}), 0);
  lumsim::clear_logs();
  // Codes are checked channel by channel as the readings go, not in one pass beforehand. Code 0
  // passes and is converted, then code 5 ends the call, which leaves exactly one read at offset 0.
  INT16U gains[2] = {0, 5};
  FP32 volts[2] = {-1, -1};
  PT_MAIVoltageIn r{2, 0, gains, 0, volts};
  EXPECT_EQ(call(11, &r), ERR_INVALID_GAIN);
  EXPECT_EQ(reads(0), 1u);  // the first channel was read, the second refused before its conversion
}

TEST_F(TavAi, MultiVoltageInAllocationFailure) {
  open(BOARD_TAVIRO);
  INT16U gains[1] = {0};
  FP32 volts[1];
  PT_MAIVoltageIn r{1, 0, gains, 0, volts};
  lumsim::fail_allocations(1, 1);  // the raw buffer
  EXPECT_EQ(call(11, &r), ERR_MEMORY_ALLOC);
  // The buffer is obtained before the first write to offset 0, so a failed allocation leaves that
  // register alone.
  EXPECT_TRUE(writes({0}).empty());
}

// a null handle is answered before any record is read; no request reaches the kernel
TEST_F(TavAi, NullHandleIsAnInvalidHandle) {
  open(BOARD_TAVIRO);
  INT16U reading[4] = {0};
  INT16U gains[4] = {0};
  FP32 volts[4] = {0};
  std::vector<INT16U> buffer(4096, 0);
  PT_AIConfig config{0, 0};
  PT_MAIConfig mconfig{1, 0, gains};
  PT_AIBinaryIn binary{0, 0, reading};
  PT_AIScale scale{0, 5.0f, 4096, 2048, volts};
  PT_AIVoltageIn volt{0, 0, 0, volts};
  PT_MAIBinaryIn mbinary{1, 0, 0, reading};
  PT_MAIVoltageIn mvolt{1, 0, gains, 0, volts};
  PT_FAIIntStart fstart{0, 1000, 0, 0, buffer.data(), 2048, 0, 1};
  PT_FAIIntScanStart fscan{0, 1000, 1, 0, gains, buffer.data(), 2048, 0, 1};
  PT_FAICheck fcheck{};
  PT_FAITransfer ftransfer{};
  ftransfer.DataBuffer = buffer.data();
  ftransfer.count = 1024;
  INT32U value = 1000, len = 4;
  PT_DeviceGetParam get{PROP_PACER_RATE, &len, &value};
  PT_DeviceSetParam set{};
  set.nID = PROP_PACER_RATE;
  set.Length = 4;
  set.pData = &value;
  // The records are filled in as for a working call, which leaves the zero handle as the thing to
  // refuse. FIDs 65 and 129 take no record, so their null argument is normal and must not be what
  // is answered.
  const struct {
    INT32U fid;
    void* record;
  } calls[] = {{3, &config},  {9, &mconfig}, {5, &binary},     {6, &scale},   {7, &volt},   {10, &mbinary},
               {11, &mvolt},  {57, &fstart}, {58, &fscan},     {63, &fcheck}, {64, &ftransfer},
               {65, nullptr}, {129, nullptr}, {109, &get},     {108, &set}};
  // A board stays open during the calls, so a request or register access made in spite of the zero
  // handle would show up in the logs checked at the end.
  lumsim::clear_logs();
  for (const auto& c : calls)
    EXPECT_EQ(plug->entry(c.fid, 0, reinterpret_cast<PTR_T>(c.record)), ERR_INVALID_HANDLE) << "FID " << c.fid;
  using Fn = INT32S (*)(PTR_T, PT_TCMuxRead*);
  // This function is reached as an exported symbol and not through a FID, so its handle check is
  // separate from the one in the entry function and is tested apart.
  auto tcmux = plug->sym<Fn>("DLL_TCMuxRead");
  ASSERT_NE(tcmux, nullptr);
  PT_TCMuxRead t{};
  EXPECT_EQ(tcmux(0, &t), ERR_INVALID_HANDLE);
  EXPECT_TRUE(lumsim::requests().empty());
  EXPECT_TRUE(lumsim::reg_log(node).empty());
}

TEST_F(TavAi, TCMuxReadAnswersWithoutMeasuring) {
  using Fn = INT32S (*)(PTR_T, PT_TCMuxRead*);
  open(BOARD_CORVIX);
  auto fn = plug->sym<Fn>("DLL_TCMuxRead");
  ASSERT_NE(fn, nullptr);
  PT_TCMuxRead r{};
  // With a valid handle the null record is what gets refused; the zero handle in the test above is
  // answered with its own code.
  EXPECT_EQ(fn(handle, nullptr), ERR_INVALID_PARAM);
  EXPECT_EQ(fn(handle, &r), 0);
  EXPECT_TRUE(lumsim::reg_log(node).empty());
  close_board();
  lumsim::reset();
  // fn is still valid after the close, because the loader keeps a plug-in loaded once it is in its
  // map. The handle is not: the open has to supply a new one before the last call.
  open(kUnknownType);
  EXPECT_EQ(fn(handle, &r), ERR_BOARD_NOT_SUPPORTED);
}

}  // namespace
}  // namespace tavai

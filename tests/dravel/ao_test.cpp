// Analog output: the range rules of both references, volts to codes, the control bits of 0x0E
// and the synchronous update with its strobe.
#include <cmath>
#include <limits>

#include "dravel.h"

namespace dravel {
namespace {

// Configures a range, writes codes or volts, and compares the model's control word, codes and
// strobe count with hand-worked values. A configuration is only remembered; its bits reach the
// board with the next output on that channel. The tests therefore configure first, write second
// and look at the board last. Volts are converted with the remembered range, so they depend on
// that order too.
struct RangeCase {
  INT16U ref;
  float max, min;
  INT32S expect;
};

// Reference 0 takes just the four standard ranges listed, while reference 1 also takes free limits
// such as 0 to 3. Its limits need not mirror each other exactly, as 3.7 with -3.2 shows, but 10
// with -5 is refused. NaN must be refused as well.
TEST_F(DravelTest, RangeTable) {
  open();
  const RangeCase cases[] = {
      {0, 5, 0, 0},    {0, 10, 0, 0},     {0, 5, -5, 0},      {0, 10, -10, 0},   {0, 6, 0, 32},
      {0, 10, -5, 32}, {1, 10, -10, 0},   {1, 3, 0, 0},       {1, 10, -5, 32},   {1, 3.7f, -3.2f, 0},
      {1, 1, 1, 32},   {1, 10.5f, 0, 32}, {1, std::numeric_limits<float>::quiet_NaN(), 0, 32},
      {2, 5, 0, ERR_INVALID_PARAM},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ao_config(0, c.ref, c.max, c.min), c.expect) << c.ref << " " << c.max << " " << c.min;
  }
  EXPECT_EQ(ao_config(2, 0, 5, 0), ERR_INVALID_CHANNEL);
  EXPECT_EQ(all_writes(), 0u);  // configuring writes nothing
}

// The first call would succeed on the full board, so its refusal can come from the device type
// alone. The null record of operation 91 gets the same answer.
TEST_F(DravelTest, OutputsNeedTheFullBoard) {
  open(BOARD_DRAVEL_L);
  INT16U code = 0;
  EXPECT_EQ(ao_config(0, 0, 5, 0), ERR_BOARD_NOT_SUPPORTED);
  EXPECT_EQ(ao_binary(0, 1), ERR_BOARD_NOT_SUPPORTED);
  EXPECT_EQ(ao_volts(0, 0), ERR_BOARD_NOT_SUPPORTED);
  EXPECT_EQ(ao_scale(0, 0, &code), ERR_BOARD_NOT_SUPPORTED);
  EXPECT_EQ(plug->entry(90, handle, 1), ERR_BOARD_NOT_SUPPORTED);
  EXPECT_EQ(call_null(91), ERR_BOARD_NOT_SUPPORTED);
}

// Codes follow (v + 10) / 20 * 65536, so 5 V gives 49152. 10 V would give 65536 and is held at
// 65535.
TEST_F(DravelTest, VoltsToCodes) {
  open();
  INT16U code = 1;
  EXPECT_EQ(ao_scale(0, 3.0f, &code), 0);
  EXPECT_EQ(code, 0);  // no range configured yet
  EXPECT_EQ(ao_volts(0, 1.0f), ERR_VALUE_OUT_OF_RANGE);
  ASSERT_EQ(ao_config(0, 0, 10, -10), 0);
  struct {
    float v;
    INT16U code;
  } table[] = {{0.0f, 32768}, {10.0f, 65535}, {-10.0f, 0}, {5.0f, 49152}, {12.0f, 65535}, {-11.0f, 0}};
  for (const auto& t : table) {
    EXPECT_EQ(ao_scale(0, t.v, &code), 0);
    EXPECT_EQ(code, t.code) << t.v;
  }
  EXPECT_EQ(ao_scale(0, std::numeric_limits<float>::quiet_NaN(), &code), ERR_VALUE_OUT_OF_RANGE);
  EXPECT_EQ(ao_scale(0, 1, nullptr), ERR_NULL_POINTER);
  // Scaling clamps a voltage beyond the range, but an output refuses it.
  EXPECT_EQ(ao_volts(0, 10.5f), ERR_VALUE_OUT_OF_RANGE);
  EXPECT_EQ(ao_volts(0, std::numeric_limits<float>::quiet_NaN()), ERR_VALUE_OUT_OF_RANGE);
  ASSERT_EQ(ao_volts(0, 5.0f), 0);
  EXPECT_EQ(model().ao_code(0), 49152);
  EXPECT_NEAR(model().ao_volts(0), 5.0, 1e-3);
}

// Channel 0 has its bits in the low byte and channel 1 the same bits eight places higher. An
// output replaces its own channel's bits and must keep the other's.
TEST_F(DravelTest, ControlBitsPerChannel) {
  open();
  ASSERT_EQ(ao_config(0, 0, 5, -5), 0);
  ASSERT_EQ(ao_config(1, 0, 10, 0), 0);
  ASSERT_EQ(ao_binary(1, 0x8000), 0);
  EXPECT_EQ(model().ao_control(), 0x0300);  // channel 1: 10 V, unipolar, internal
  ASSERT_EQ(ao_binary(0, 0x8000), 0);
  EXPECT_EQ(model().ao_control(), 0x0300);  // channel 0 bipolar 5 V: its bits clear, channel 1 kept
  ASSERT_EQ(ao_config(0, 1, 3, 0), 0);
  ASSERT_EQ(ao_binary(0, 0x4000), 0);
  EXPECT_EQ(model().ao_control(), 0x0306);  // external reference: bit 2 set, bit 0 clear
  EXPECT_EQ(writes({0x0A, 0x0C}), (std::vector<Write>{{0x0C, 0x8000}, {0x0A, 0x8000}, {0x0A, 0x4000}}));
  EXPECT_EQ(ao_binary(2, 0), ERR_INVALID_CHANNEL);
}

// Bit 3 of each channel's byte, 0x0808 for both, holds new codes back until operation 91 strobes
// them out together.
TEST_F(DravelTest, SynchronousUpdateLatchesUntilTheStrobe) {
  open();
  ASSERT_EQ(ao_config(0, 0, 10, -10), 0);
  ASSERT_EQ(ao_config(1, 0, 10, -10), 0);
  ASSERT_EQ(ao_binary(0, 100), 0);
  EXPECT_EQ(plug->entry(90, handle, 2), ERR_INVALID_PARAM);
  ASSERT_EQ(plug->entry(90, handle, 1), 0);
  ASSERT_EQ(ao_binary(0, 40000), 0);
  ASSERT_EQ(ao_binary(1, 50000), 0);
  EXPECT_EQ(model().ao_control() & 0x0808, 0x0808);
  EXPECT_EQ(model().ao_code(0), 100);  // still the old code
  EXPECT_EQ(model().ao_code(1), 0);
  ASSERT_EQ(call_null(91), 0);
  EXPECT_EQ(model().strobes(), 1u);
  EXPECT_EQ(model().ao_code(0), 40000);
  EXPECT_EQ(model().ao_code(1), 50000);
  // with the update off again codes take effect at once
  ASSERT_EQ(plug->entry(90, handle, 0), 0);
  ASSERT_EQ(ao_binary(0, 123), 0);
  EXPECT_EQ(model().ao_control() & 0x0808, 0);
  EXPECT_EQ(model().ao_code(0), 123);
}

// One small record is passed to operations with different layouts, so the handle has to be checked
// before the fields are used.
TEST_F(DravelTest, NullHandleOnOutputsAndCounters) {
  open();
  PT_AOBinaryOut r{0, 0};
  for (INT32U fid : {14u, 15u, 16u, 17u, 30u, 31u, 32u, 33u, 34u})
    EXPECT_EQ(plug->entry(fid, 0, reinterpret_cast<PTR_T>(&r)), ERR_INVALID_HANDLE) << fid;
  EXPECT_EQ(plug->entry(90, 0, 1), ERR_INVALID_HANDLE);
  EXPECT_EQ(plug->entry(91, 0, 0), ERR_INVALID_HANDLE);
  EXPECT_EQ(plug->entry(35, 0, 0), ERR_INVALID_HANDLE);
}

}  // namespace
}  // namespace dravel

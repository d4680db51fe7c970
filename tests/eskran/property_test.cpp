// Device properties: the values and their sizes, the buffer rules, the three settable ones.
#include <cmath>
#include <cstring>

#include "eskran.h"

namespace esktest {
namespace {

class Property : public Eskran {
 protected:
  // The start value makes an untouched result visible, and the size must still be 4 after the
  // call.
  INT32U get32(INT16U id) const {
    INT32U v = 0xDEADBEEF, len = 4;
    EXPECT_EQ(get_prop(id, &v, &len), 0) << id;
    EXPECT_EQ(len, 4u) << id;
    return v;
  }
  FP32 getf(INT16U id) const {
    FP32 v = -1.0f;
    INT32U len = 4;
    EXPECT_EQ(get_prop(id, &v, &len), 0) << id;
    return v;
  }
};

TEST_F(Property, ReadsTheBoardsIdentityAndCounts) {
  // The values differ from one another, so that two properties mixed up in the lookup would fail
  // the test.
  open_board("drv_eskran", "eskran_hdu,switch=6,iobase=0xD000,irq=9,bus=3,slot=7");
  EXPECT_EQ(get32(PROP_BOARD_ID), 6u);
  EXPECT_EQ(get32(PROP_IO_BASE), 0xD000u);
  EXPECT_EQ(get32(PROP_IRQ), 9u);
  EXPECT_EQ(get32(PROP_PCI_BUS), 3u);
  EXPECT_EQ(get32(PROP_PCI_SLOT), 7u);
  EXPECT_EQ(get32(PROP_AI_CHAN_CONFIG), 0u);
  EXPECT_EQ(get32(PROP_PACER_RATE), 0u) << "no divisors yet";
  EXPECT_EQ(get32(PROP_DI_CHAN_COUNT), 16u);
  EXPECT_EQ(get32(PROP_DI_PORT_COUNT), 2u);
  EXPECT_EQ(get32(PROP_DO_CHAN_COUNT), 16u);
  EXPECT_EQ(get32(PROP_DO_PORT_COUNT), 2u);
  EXPECT_EQ(getf(PROP_MAX_AI_RATE), 100000.0f);
  EXPECT_EQ(getf(PROP_TIMER_CLOCK), 1.0e6f);
  // Reading properties costs no kernel request, since the record filled at open already holds
  // them.
  EXPECT_TRUE(lumsim::requests(LUM_IOC_GET_PARAM).empty()) << "all from the device record";
}

TEST_F(Property, RefusesUnknownIdentifiersNullsAndShortBuffers) {
  open();
  INT32U v = 0, len = 4;
  for (INT16U id : {0, 1, 3, 8, 11, 16, 36, 95, 167, 0xFFFF}) {
    // Set again for each identifier, so that a changed size could not make a later refusal come
    // from the length check.
    len = 4;
    EXPECT_EQ(get_prop(id, &v, &len), ERR_PROPERTY_NOT_SUPPORTED) << id;
  }
  EXPECT_EQ(get_prop(PROP_IRQ, nullptr, &len), ERR_NULL_POINTER);
  EXPECT_EQ(get_prop(PROP_IRQ, &v, nullptr), ERR_NULL_POINTER);
  len = 3;
  EXPECT_EQ(get_prop(PROP_IRQ, &v, &len), ERR_INVALID_PARAM);
  EXPECT_EQ(len, 3u) << "the size is not reported back";
  EXPECT_EQ(call_null(109), ERR_INVALID_PARAM);
  EXPECT_EQ(call_null(108), ERR_INVALID_PARAM);
  EXPECT_EQ(set_prop(PROP_PACER_RATE, nullptr), ERR_NULL_POINTER);
  // Readable does not mean settable: the same identifier is accepted by the read above when its
  // buffer is valid.
  EXPECT_EQ(set_prop32(PROP_IRQ, 5), ERR_PROPERTY_NOT_SUPPORTED);
}

TEST_F(Property, TimerClockTakesOneOrTenMegahertz) {
  open();
  struct Case {
    FP32 hz;
    INT32S rc;
  };
  // NAN compares unequal to both allowed clocks, and 1.0e30 does not fit a 32-bit integer, so the
  // check must not rely on converting the value first.
  for (const Case& c : {Case{1.0e7f, 0}, Case{2.0e6f, ERR_INVALID_PARAM}, Case{1.0e6f, 0}, Case{NAN, ERR_INVALID_PARAM},
                        Case{1.0e30f, ERR_INVALID_PARAM}, Case{-1.0e6f, ERR_INVALID_PARAM}})
    EXPECT_EQ(set_propf(PROP_TIMER_CLOCK, c.hz), c.rc) << c.hz;
  // The last accepted value was 1 MHz, and the three refusals after it did not change it.
  EXPECT_EQ(getf(PROP_TIMER_CLOCK), 1.0e6f);
  INT32U len = 0;
  PT_DeviceSetParam r{};
  FP32 ten = 1.0e7f;
  r.nID = PROP_TIMER_CLOCK;
  r.Length = len;  // the length is not looked at
  r.pData = &ten;
  EXPECT_EQ(call(108, &r), 0);
  EXPECT_EQ(getf(PROP_TIMER_CLOCK), 1.0e7f);
}

TEST_F(Property, PacerRateIsTheClockOverTheDivisors) {
  open();
  // 1 MHz / 10000 gives a divisor product of 100, and reading back divides again. Refused rates
  // leave the stored divisors alone.
  ASSERT_EQ(set_prop32(PROP_PACER_RATE, 10000), 0);
  EXPECT_EQ(get32(PROP_PACER_RATE), 10000u);
  EXPECT_TRUE(writes().empty()) << "no acquisition runs: nothing programmed";
  for (INT32U bad : {0u, 100001u}) EXPECT_EQ(set_prop32(PROP_PACER_RATE, bad), ERR_INVALID_PARAM) << bad;
  EXPECT_EQ(get32(PROP_PACER_RATE), 10000u);
}

TEST_F(Property, PacerRateReprogramsARunningAcquisition) {
  open();
  std::vector<INT16U> b(2048);
  INT16U gain = 0;
  PT_FAIIntScanStart r{0, 1000, 1, 0, &gain, b.data(), 1024, 0, 1};
  ASSERT_EQ(call(58, &r), 0);
  lumsim::clear_logs();
  ASSERT_EQ(set_prop32(PROP_PACER_RATE, 50000), 0);
  // The counters are loaded once. A start does it twice because it parks the pacer first; here the
  // running pacer gets its new divisors directly, with a product of 20 for 50000 Hz.
  EXPECT_EQ(writes({10, 15}), (std::vector<Reg>{{10, 0}, {15, 0xB4}, {15, 0x74}}));
  EXPECT_DOUBLE_EQ(model().pacer_rate_hz(), 50000.0);
  EXPECT_EQ(get32(PROP_PACER_RATE), 50000u);
  ASSERT_EQ(plug->entry(129, handle, 0), 0);
  lumsim::clear_logs();
  // After the stop a new rate is accepted but writes no register.
  ASSERT_EQ(set_prop32(PROP_PACER_RATE, 20000), 0);
  EXPECT_TRUE(writes().empty());
}

}  // namespace
}  // namespace esktest

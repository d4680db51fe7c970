// Outputs, digital ports, counters, properties and events of drv_mirsk and drv_nevrel, and the
// function identifiers the plug-ins do not serve.
#include <cmath>
#include <cstring>
#include <limits>

#include "usb_fixture.h"

namespace usbtest {
namespace {

// NaN compares false with everything, so a range check must reject it explicitly or be written to
// accept only values inside.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each TEST_P below runs once for each form. Where forms differ, the expected value is chosen from
// the form's nevrel flag, byte order or device type.
class Module : public UsbTest, public ::testing::WithParamInterface<Form> {
 protected:
  // Calls the plug-in's entry directly with the address of a port request. In these tests 134
  // reads the inputs, 135 writes the output latch and 136 reads that latch back.
  INT32S dio(INT32U fid, INT32U start, INT32U count, INT8U* buf) const {
    lum_struct s{};
    s.portstart = start;
    s.portcount = count;
    s.buffer = buf;
    return plug->entry(fid, handle, reinterpret_cast<PTR_T>(&s));
  }
  INT32S pulse(INT16U counter, float period) const {
    PT_CounterPulseStart r{counter, period, 0.0f, 0, 0};
    return call(34, &r);
  }
};

// ------------------------------------------------------------------ outputs

TEST_P(Module, OutputRangesAreCheckedAndSentByTheirCode) {
  open_form(GetParam());
  struct Row {
    INT16U chan, ref;
    float max, min;
    INT32S rc;
    int code;
  };
  // A code of -1 marks a range that must be refused before anything is sent. The accepted codes
  // are 0, 1, 3 and 4, so they are not simply positions in a list.
  const Row rows[] = {{0, 0, 5, 0, 0, 0},   {1, 0, 10, 0, 0, 1},  {0, 0, 5, -5, 0, 3},
                      {1, 0, 10, -10, 0, 4}, {0, 0, 2.5f, 0, ERR_VALUE_OUT_OF_RANGE, -1},
                      {0, 1, 5, 0, ERR_INVALID_PARAM, -1}, {2, 0, 5, 0, ERR_INVALID_CHANNEL, -1}};
  for (const Row& r : rows) {
    // The log is emptied for each row, so an empty log after a refusal speaks for that row alone.
    fw().clear_transfers();
    EXPECT_EQ(ao_config(r.chan, r.ref, r.max, r.min), r.rc) << r.max << " " << r.min;
    if (r.code < 0) {
      EXPECT_TRUE(fw().transfers().empty());
      continue;
    }
    EXPECT_EQ(w16(last_payload(3, 1), 4), r.code);
    EXPECT_EQ(fw().ao_range(r.chan), r.code);
  }
  AORANGESET current{0, 0, 1, 0, 5.0f, 0.0f};
  // Setting the range through the property is unsupported even with valid fields, yet a bad type
  // or channel is still reported with its own error, so those checks come first.
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &current, sizeof current), ERR_FUNCTION_NOT_SUPPORTED);
  current.usAOType = 2;
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &current, sizeof current), ERR_INVALID_PARAM);
  current.usAOType = 0;
  current.usChan = 2;
  EXPECT_EQ(set_prop(PROP_AO_CHAN_RANGE, &current, sizeof current), ERR_INVALID_CHANNEL);
  expect_lock_free();
}

TEST_P(Module, VoltsBecomeCodesOfTheConverter) {
  open_form(GetParam());
  const bool nev = form.nevrel;
  INT16U code = 0xEEEE;
  EXPECT_EQ(ao_scale(0, 0.0f, &code), 0) << "an unconfigured output only gives 0 V";
  EXPECT_EQ(code, 0);
  ASSERT_EQ(ao_config(0, 0, 10.0f, 0.0f), 0);
  ASSERT_EQ(ao_config(1, 0, 5.0f, -5.0f), 0);
  struct Row {
    INT16U chan;
    float v;
    INT32S rc_scale;
    int code;
  };
  // Half scale shows the two conversions. Mirsk takes 5 / 10 of 4095 = 2047.5 and drops the
  // fraction, while Nevrel takes half of 65536 = 32768 and limits full scale to 65535. Outside the
  // range Mirsk refuses to scale, but Nevrel clamps to the nearest end.
  const Row rows[] = {
      {0, 5.0f, 0, nev ? 32768 : 2047},
      {0, 10.0f, 0, nev ? 65535 : 4095},
      {0, 10.5f, nev ? 0 : ERR_VALUE_OUT_OF_RANGE, nev ? 65535 : -1},
      {0, -0.5f, nev ? 0 : ERR_VALUE_OUT_OF_RANGE, nev ? 0 : -1},
      {1, 0.0f, 0, nev ? 32768 : 2047},
      {0, kNaN, ERR_VALUE_OUT_OF_RANGE, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.v);
    code = 0xEEEE;
    EXPECT_EQ(ao_scale(r.chan, r.v, &code), r.rc_scale);
    if (r.code >= 0) {
      EXPECT_EQ(code, r.code);
    }
    // Writing volts is stricter than scaling: on every form a value outside the configured range
    // is refused with no transfer, even where ao_scale clamps it.
    const bool inside = !std::isnan(r.v) && r.v <= (r.chan ? 5.0f : 10.0f) && r.v >= (r.chan ? -5.0f : 0.0f);
    fw().clear_transfers();
    EXPECT_EQ(ao_volts(r.chan, r.v), inside ? 0 : ERR_VALUE_OUT_OF_RANGE);
    if (inside) {
      EXPECT_EQ(fw().ao_code(r.chan), r.code);
    } else {
      EXPECT_TRUE(fw().transfers().empty());
    }
  }
  ASSERT_EQ(ao_volts(0, 5.0f), 0);
  // The tolerance covers one step of the coarser converter: 10 V / 4095 is about 2.4 mV, and code
  // 2047 gives about 4.9988 V.
  EXPECT_NEAR(fw().meter(0), 5.0, 0.003);
  PT_AOScale nobin{0, 1.0f, nullptr};
  EXPECT_EQ(call(17, &nobin), nev ? ERR_NULL_POINTER : ERR_INVALID_PARAM);
  EXPECT_EQ(ao_binary(2, 1), ERR_INVALID_CHANNEL);
  // A binary write skips the scaling, so the code must appear unchanged in the payload.
  ASSERT_EQ(ao_binary(1, 1234), 0);
  EXPECT_EQ(w16(last_payload(3, 2), 2), 1234);
}

// ------------------------------------------------------------------ digital ports

TEST_P(Module, DigitalPortsGoThroughTheModule) {
  open_form(GetParam());
  INT8U b = 0x5A;
  // The latch and the inputs are separate: the write is read back through 136, while 134 must
  // return the value set on the input pins.
  ASSERT_EQ(dio(135, 0, 1, &b), 0);
  EXPECT_EQ(fw().do_latch(), 0x5A);
  b = 0;
  ASSERT_EQ(dio(136, 0, 1, &b), 0);
  EXPECT_EQ(b, 0x5A);
  fw().set_di(0xC3);
  ASSERT_EQ(dio(134, 0, 1, &b), 0);
  EXPECT_EQ(b, 0xC3);
  EXPECT_EQ(dio(134, 1, 1, &b), ERR_INVALID_PORT);
  EXPECT_EQ(dio(135, 0, 2, &b), ERR_INVALID_PORT);
  EXPECT_EQ(dio(134, 0, 1, nullptr), ERR_INVALID_HANDLE);
  EXPECT_EQ(dio(135, 0, 1, nullptr), ERR_INVALID_PARAM);
  EXPECT_EQ(dio(136, 0, 1, nullptr), ERR_INVALID_PARAM);
  fw().clear_transfers();
  // Nevrel accepts a port count of 0 for both reads, Mirsk refuses it, and both accept it for the
  // write.
  EXPECT_EQ(dio(134, 0, 0, &b), form.nevrel ? 0 : ERR_INVALID_PORT);
  EXPECT_EQ(dio(136, 0, 0, &b), form.nevrel ? 0 : ERR_INVALID_PORT);
  EXPECT_EQ(dio(135, 0, 0, &b), 0);
  EXPECT_TRUE(fw().transfers().empty()) << "portcount 0 moves nothing";
  // replies that do not match their request
  fw().inject(fault(1, 5, 1, 0, -1, -1, 2, 0));
  EXPECT_EQ(dio(134, 0, 1, &b), ERR_USB_TRANSFER);
  fw().inject(fault(1, 3, 1, 0, -1, -1, 2, 0));
  EXPECT_EQ(dio(136, 0, 1, &b), ERR_USB_BAD_REPLY);
  // Here the size is left alone and the reply carries code 1, which is passed on to the caller as
  // it is.
  fw().inject(fault(1, 3, 1, 0, -1, 1, -1, 0));
  EXPECT_EQ(dio(136, 0, 1, &b), 1) << "the firmware's code in host order";
  fw().inject(fault(1, 1, 1, 0, 2, -1, -1, 0));
  b = 0x11;
  EXPECT_EQ(dio(135, 0, 1, &b), ERR_DRIVER_IO);
  expect_lock_free();
}

// ------------------------------------------------------------------ counters

TEST_P(Module, EventCountingOnCounter0) {
  open_form(GetParam());
  PT_CounterEventStart start{0, 0};
  ASSERT_EQ(call(30, &start), 0);
  // 70000 doesn't fit 16 bits, so a count cut to its low half would read 4464.
  fw().fire_edges(70000);
  fw().set_event_overflow(1);
  INT16U over = 0;
  INT32U count = 0;
  PT_CounterEventRead rd{0, &over, &count};
  ASSERT_EQ(call(31, &rd), 0);
  EXPECT_EQ(count, 70000u);
  EXPECT_EQ(over, 1);
  // Unlike the latch read, a code in the counter's reply is replaced by one fixed error: the
  // caller never sees the 3.
  fw().inject(fault(4, 3, 1, 0, -1, 3, -1, 0));
  EXPECT_EQ(call(31, &rd), ERR_EVENT_COUNT_FAILED);
  PT_CounterEventRead nulls{0, nullptr, &count};
  EXPECT_EQ(call(31, &nulls), ERR_NULL_POINTER);
  PT_CounterEventStart c1{1, 0};
  EXPECT_EQ(call(30, &c1), ERR_INVALID_CHANNEL);
  EXPECT_EQ(call_null(30), ERR_INVALID_PARAM);
  EXPECT_EQ(plug->entry(31, 0, reinterpret_cast<PTR_T>(&rd)), ERR_INVALID_PARAM);
  expect_lock_free();
}

TEST_P(Module, FrequencyFromTheMeasurementWords) {
  open_form(GetParam());
  PT_CounterFreqStart st{0, 0, 0};
  ASSERT_EQ(call(32, &st), 0);
  auto p = last_payload(4, 6);
  // 15000 is 0x3A98. Joining the two bytes high first gives that value on a big-endian form and
  // 0x983A on a little-endian one.
  EXPECT_EQ(p[4] << 8 | p[5], form.big_endian ? 0x3A98 : 0x983A) << "15000 as a 16-bit field";
  EXPECT_EQ(p[6] | p[7], 0);
  // The first Mirsk form works with a clock of 0, so each expected frequency becomes 0 and the
  // check against real signals below is left out.
  const double f = form.type == BOARD_MIRSK_A ? 0.0 : 1e7;
  struct Row {
    uint32_t c0, c1, c2, ret;
    double hz;
    INT32S rc;
  };
  // With c2 at 0 the result is clock * c0 / (c1 + 245): 1000 over 9755 + 245 gives 1 MHz. The
  // third row forms 65536 + 0x86A0 = 100000 and divides the clock by that plus 1.5. A c0 of 0
  // means 0 Hz and success even with a reply code of 5, while with c0 at 1000 the same code is an
  // error but the frequency is still stored. The last divisor reaches 2^32 and must not wrap.
  const Row rows[] = {
      {0, 5, 5, 5, 0.0, 0},
      {1000, 9755, 0, 0, f * 1000 / 10000, 0},
      {0x86A0, 1, 1, 0, f / 100001.5, 0},
      {1000, 9755, 0, 5, f * 1000 / 10000, ERR_DRIVER_IO},
      {0xFFFFFFFF, 0xFFFFFF0B, 0, 0, f * 4294967295.0 / (4294967051.0 + 245.0), 0},
  };
  for (const Row& r : rows) {
    fw().set_freq_words(r.c0, r.c1, r.c2, r.ret);
    FP32 hz = -1;
    PT_CounterFreqRead rd{0, &hz};
    EXPECT_EQ(call(33, &rd), r.rc) << r.c0;
    // The small absolute part of the tolerance is needed where the expected frequency is 0, since
    // the relative part vanishes there.
    EXPECT_NEAR(hz, r.hz, std::fabs(r.hz) * 1e-6 + 1e-6) << r.c0;
  }
  if (f > 0) {
    for (double hz : {50.0, 999.0, 250000.0}) {
      fw().set_input_frequency(hz);
      FP32 got = 0;
      PT_CounterFreqRead rd{0, &got};
      ASSERT_EQ(call(33, &rd), 0);
      EXPECT_NEAR(got, hz, hz * 1e-3) << "a signal of " << hz << " Hz";
    }
  }
  PT_CounterFreqRead nul{0, nullptr};
  EXPECT_EQ(call(33, &nul), ERR_NULL_POINTER);
  // Both the channel and the pointer are bad here, and the channel error shows which is checked
  // first.
  PT_CounterFreqRead c1{1, nullptr};
  EXPECT_EQ(call(33, &c1), ERR_INVALID_CHANNEL);
}

TEST_P(Module, PulseCountsOfAPeriod) {
  open_form(GetParam());
  struct Row {
    float period;
    INT32S rc;
    uint32_t p, half, n;
  };
  // The counts are period * 10 MHz / (p + 1), cut to a whole number. For 1.6 s, 16000000 / 245
  // gives n = 65306 and half = 32653; for 0.3 microseconds, 3 counts split to a half of 1. One
  // count is too few, and 1.7 s is too long even with the largest prescaler: 17000000 / 256 =
  // 66406.
  const Row rows[] = {
      {0.001f, 0, 0, 5000, 10000}, {1.0f, 0, 152, 32679, 65359}, {1.6f, 0, 244, 32653, 65306},
      {3e-7f, 0, 0, 1, 3},         {1e-7f, ERR_VALUE_OUT_OF_RANGE, 0, 0, 0}, {1.7f, ERR_VALUE_OUT_OF_RANGE, 0, 0, 0},
      {kNaN, ERR_VALUE_OUT_OF_RANGE, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.period);
    fw().clear_transfers();
    // Without a clock no period can be turned into counts, so the first Mirsk form refuses even
    // the periods that the others accept.
    const INT32S rc = form.type == BOARD_MIRSK_A ? ERR_VALUE_OUT_OF_RANGE : r.rc;
    EXPECT_EQ(pulse(1, r.period), rc);
    if (rc != 0) {
      EXPECT_TRUE(fw().transfers().empty());
      continue;
    }
    const auto pl = fw().pulse();
    EXPECT_EQ(pl.p, r.p);
    EXPECT_EQ(pl.half, r.half);
    EXPECT_EQ(pl.n, r.n);
  }
  // The period is valid for two forms and refused by the third, yet all must name the channel, so
  // it is checked before the period.
  EXPECT_EQ(pulse(0, 0.001f), ERR_INVALID_CHANNEL);
}

TEST_P(Module, ResetTakesTheCounterNumberItself) {
  open_form(GetParam());
  // The argument is the counter number cast to a pointer type, not the address of a record. A
  // plug-in that dereferenced it would read address 1 or 2.
  EXPECT_EQ(call(35, PTR_T(2)), ERR_INVALID_PARAM);
  EXPECT_EQ(plug->entry(35, 0, 1), ERR_INVALID_PARAM);
  ASSERT_EQ(call(35, PTR_T(1)), 0);
  EXPECT_EQ(fw().last_reset(), 1) << "counter 1 in the module's byte order";
  ASSERT_EQ(call(35, PTR_T(0)), 0);
  EXPECT_EQ(fw().last_reset(), 0);
}

// ------------------------------------------------------------------ properties

TEST_P(Module, PropertiesOfEachForm) {
  open_form(GetParam());
  const bool a = form.type == BOARD_MIRSK_A;
  struct Row {
    uint16_t id;
    std::vector<uint32_t> words;  // empty: 62
  };
  // The number of words also fixes the expected length, so a property with two words must report 8
  // bytes.
  const std::vector<Row> rows = {
      {PROP_BOARD_ID, {3}},
      {PROP_AI_CHAN_CONFIG, {0}},
      {PROP_AI_FIFO_SIZE, {1024}},
      {PROP_DI_CHAN_COUNT, {8}},
      {PROP_DO_CHAN_COUNT, {8}},
      {PROP_DI_PORT_COUNT, {1}},
      {PROP_DO_PORT_COUNT, {1}},
      {PROP_FEATURE_FLAGS, a ? std::vector<uint32_t>{1} : std::vector<uint32_t>{3, 32}},
      {PROP_INFO_42, {2}},
      {PROP_MAX_AI_RATE, a ? std::vector<uint32_t>{} : std::vector<uint32_t>{10000000}},
      {PROP_INFO_125, {a ? 1u : 2u}},
      {PROP_INFO_126, a ? std::vector<uint32_t>{32} : std::vector<uint32_t>{32, 24}},
      {PROP_INFO_127, {0}},
      {3, {}},
      {168, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    std::vector<uint8_t> v;
    uint32_t len = 0;
    const INT32S rc = get_prop(r.id, &v, 16, &len);
    if (r.words.empty()) {
      EXPECT_EQ(rc, ERR_PROPERTY_NOT_SUPPORTED);
      continue;
    }
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(len, 4 * r.words.size());
    for (size_t i = 0; i < r.words.size(); ++i) {
      uint32_t word = 0;
      std::memcpy(&word, &v[4 * i], 4);
      EXPECT_EQ(word, r.words[i]);
    }
    uint32_t short_len = 0;
    // One byte less than needed must be refused while the full size is still reported, so a caller
    // can ask, allocate and ask again.
    EXPECT_EQ(get_prop(r.id, &v, len - 1, &short_len), ERR_INVALID_PARAM);
    EXPECT_EQ(short_len, len) << "the needed size is stored";
  }
  uint32_t len = 64;
  PT_DeviceGetParam nobuf{PROP_INFO_42, &len, nullptr};
  EXPECT_EQ(call(109, &nobuf), ERR_NULL_POINTER);
  // The buffer is null too, so this error shows that the length pointer is checked before the
  // buffer.
  PT_DeviceGetParam nolen{PROP_INFO_42, nullptr, nullptr};
  EXPECT_EQ(call(109, &nolen), ERR_INVALID_PARAM);
  expect_lock_free();
}

TEST_P(Module, BoardNumberAndFirmwareVersion) {
  open_form(GetParam());
  // The switch changes after the board was opened as number 3, which separates a fresh query from
  // a remembered number.
  lumsim::set_switch_id(node, 9);
  std::vector<uint8_t> v;
  ASSERT_EQ(get_prop(PROP_BOARD_ID, &v, 4), 0);
  EXPECT_EQ(v[0], form.nevrel ? 3 : 9) << "Mirsk asks the kernel again, Nevrel keeps the number of the open";
  lumsim::inject({LUM_IOC_DEVINFO, 1, -1, EIO, -1, ""});
  EXPECT_EQ(get_prop(PROP_BOARD_ID, &v, 4), form.nevrel ? 0 : ERR_DRIVER_IO);
  // Nevrel doesn't make the query, so the fault may still be armed and is cleared before the calls
  // below.
  lumsim::clear_faults();
  uint8_t text[64];
  // With text in all 64 bytes, a copy that stopped at a NUL or forced one at the end would fail
  // the comparison.
  for (int i = 0; i < 64; ++i) text[i] = uint8_t('A' + i % 26);  // no terminating NUL
  fw().set_version(text);
  uint32_t len = 0;
  EXPECT_EQ(get_prop(PROP_FIRMWARE_VERSION, &v, 32, &len), ERR_INVALID_PARAM);
  EXPECT_EQ(len, 64u);
  ASSERT_EQ(get_prop(PROP_FIRMWARE_VERSION, &v, 64, &len), 0);
  EXPECT_EQ(std::vector<uint8_t>(text, text + 64), v);
  expect_lock_free();
}

TEST_P(Module, OutputRangeOfAChannel) {
  open_form(GetParam());
  ASSERT_EQ(ao_config(1, 0, 5.0f, -5.0f), 0);
  testing::internal::CaptureStdout();
  // The record is both input and output: its channel field selects channel 1, and the call fills
  // in the range configured above.
  AORANGESET r{0, 0, 0, 1, 0, 0};
  uint32_t len = 16;
  PT_DeviceGetParam p{PROP_AO_CHAN_RANGE, &len, &r};
  ASSERT_EQ(call(109, &p), 0);
  EXPECT_EQ(r.usGainCount, 4);
  EXPECT_EQ(r.usChan, 1);
  EXPECT_EQ(r.fAOMax, 5.0f);
  EXPECT_EQ(r.fAOMin, -5.0f);
  len = 8;
  EXPECT_EQ(call(109, &p), ERR_INVALID_PARAM) << "a short record is not read";
  EXPECT_EQ(len, 16u);
  len = 16;
  r.usChan = 2;
  EXPECT_EQ(call(109, &p), ERR_INVALID_PARAM);
  // The plug-in prints through stdio, so its buffer is flushed before the capture ends. Mirsk
  // prints a line for all three calls, including the two that fail.
  fflush(stdout);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said, form.nevrel ? "" : "Lumetric: act len: 16\nLumetric: act len: 16\nLumetric: act len: 16\n");
  std::vector<uint8_t> list;
  ASSERT_EQ(get_prop(PROP_AO_RANGE_LIST, &list, 64), 0);
  // The 64 bytes hold four records of 16. The range of -5 to 5 V is at position 2 here although
  // its code on the wire is 3, so a list position must not be sent as a code.
  AORANGESET ranges[4];
  std::memcpy(ranges, list.data(), 64);
  EXPECT_EQ(ranges[2].fAOMax, 5.0f);
  EXPECT_EQ(ranges[2].fAOMin, -5.0f);
  EXPECT_EQ(ranges[3].usGainCount, 4);
}

TEST_P(Module, PacerRateProgramsTheModule) {
  open_form(GetParam());
  const bool a = form.type == BOARD_MIRSK_A;
  ASSERT_EQ(set_prop32(PROP_PACER_RATE, 32000), 0);
  auto p = last_payload(2, 10);
  // The board clock of 10000000 is 0x989680, of which the low half is 0x9680. 10000000 / 32000 is
  // cut to 312 and sent as 311, and the actual rate is 10000000 / 312 = 32051. Without a clock the
  // divisor stays the same, but the requested rate is reported.
  EXPECT_EQ(w16(p, 0), a ? 0 : 0x9680) << "low 16 bits of the board clock";
  EXPECT_EQ(w16(p, 2), 311);
  EXPECT_EQ(w32(p, 4), a ? 32000u : 32051u);
  std::vector<uint8_t> v;
  ASSERT_EQ(get_prop(PROP_PACER_RATE, &v, 4), 0);
  // Two bytes are enough to compare, as both expected rates are below 65536.
  EXPECT_EQ(v[0] | v[1] << 8, a ? 32000 : 32051);
  fw().inject(fault(2, 10, 1, 0, 1, -1, -1, 0));
  EXPECT_EQ(set_prop32(PROP_PACER_RATE, 1000), ERR_DRIVER_IO) << "a refused pacer is reported";
  EXPECT_EQ(set_prop32(PROP_PACER_RATE, 0), 0) << "rate 0 divides nothing";
  EXPECT_EQ(w16(last_payload(2, 10), 2), 0);
  uint16_t two = 1;
  EXPECT_EQ(set_prop(PROP_PACER_RATE, &two, 2), ERR_INVALID_PARAM);
  EXPECT_EQ(set_prop(PROP_PACER_RATE, &two, 0), ERR_INVALID_PARAM);
  EXPECT_EQ(set_prop(PROP_PACER_RATE, nullptr, 4), ERR_NULL_POINTER);
  // With both a length of 0 and an unsettable property, Nevrel reports the property and Mirsk the
  // length, so the two plug-ins check in a different order.
  EXPECT_EQ(set_prop(PROP_INFO_42, &two, 0), form.nevrel ? ERR_PROPERTY_NOT_SUPPORTED : ERR_INVALID_PARAM);
  EXPECT_EQ(set_prop(PROP_INFO_42, &two, 2), ERR_PROPERTY_NOT_SUPPORTED);
  expect_lock_free();
}

// ------------------------------------------------------------------ events and unserved FIDs

TEST_P(Module, EventsPassAnyTypeToTheKernel) {
  open_form(GetParam());
  PT_EnableEvent en{0x1234, 1, 1};
  EXPECT_EQ(call(77, &en), 0);
  PT_CheckEvent ck{0x1234, 0};
  EXPECT_EQ(call(78, &ck), 0);
  EXPECT_EQ(ck.EventType, EVT_NONE);
  // Like the counter reset, this call takes its value in the argument itself, not through a
  // record.
  EXPECT_EQ(call(118, PTR_T(EVT_AI_LOW_HALF_READY)), 0);
  // The plug-in turns the kernel's EIO into its own error code. Only Nevrel also prints a message,
  // and its exact text is part of what is checked.
  lumsim::inject({LUM_IOC_ENABLE_EVENT, 1, -1, EIO, -1, ""});
  testing::internal::CaptureStdout();
  EXPECT_EQ(call(77, &en), ERR_ENABLE_EVENT_FAILED);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), form.nevrel ? "DLL_EnableEvent error!\n " : "");
  lumsim::fail_next_wait(node, EBADF);
  EXPECT_EQ(call(78, &ck), ERR_INTERRUPTED) << "any failed wait";
}

TEST_P(Module, UnservedFunctionsAnswer27) {
  open_form(GetParam());
  // The argument is 0, for which a served function such as 30 answers ERR_INVALID_PARAM. The
  // unsupported error therefore shows that the identifier is rejected before the argument is
  // looked at.
  for (INT32U fid : {2u, 13u, 26u, 27u, 28u, 29u, 144u, 145u, 146u, 147u})
    EXPECT_EQ(plug->entry(fid, handle, 0), ERR_FUNCTION_NOT_SUPPORTED) << fid;
  EXPECT_TRUE(fw().transfers().empty());
}

// The form's name becomes the suffix of each test name, so googletest needs it to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, Module, ::testing::ValuesIn(all_forms()), form_name);

}  // namespace
}  // namespace usbtest

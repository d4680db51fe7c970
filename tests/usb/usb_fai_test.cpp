// Paced acquisition of drv_mirsk and drv_nevrel: the checks of a start and their order, the arm
// payloads and the request order, whole-half transfers, the three stop sequences, and complete
// runs on the simulated module in pattern mode (every sample tells its input and index).
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "lumsim.h"
#include "usb_fixture.h"

namespace usbtest {
namespace {

// Runs paced acquisitions by numbered calls: 57 starts one input, 58 a scan, 64 copies half of the
// buffer, 63 reports progress and 65 stops. In the Fai tests the clock is virtual, so samples
// arrive when lumsim::advance asks for them, and pattern mode stamps each with its input and index
// to expose a misplaced one. Requests are logged on two sides, by the module and by the simulated
// kernel, and the tests compare both. FaiStopTest starts a ring, empties both logs and checks the
// order of the stop requests.
constexpr const char* kNode = "/dev/lumdaq0";

// the next use of a kernel request fails (-1 and `err`)
lumsim::Fault kernel_fault(unsigned long code, int err = EIO) {
  lumsim::Fault f;
  f.code = code;
  f.nth = 1;
  f.err = err;
  return f;
}

class Fai : public UsbTest, public ::testing::WithParamInterface<Form> {
 protected:
  // Clears the kernel logs last, so that requests made while opening do not count as part of a
  // start.
  void open() {
    open_form(GetParam());
    lumsim::use_virtual_clock(true);
    fw().set_pattern(true);
    lumsim::clear_logs();
  }
  INT32S start(INT32U rate, INT16U chan, INT16U gain, INT16U* buf, INT32U count, INT16U cyclic = 0,
               INT16U trig = 0) const {
    // The final 1 is the interrupt count, which the kernel request later carries as intrcount.
    PT_FAIIntStart r{trig, rate, chan, gain, buf, count, cyclic, 1};
    return call(57, &r);
  }
  INT32S scan(INT32U rate, INT16U first, std::vector<INT16U> gains, INT16U* buf, INT32U count, INT16U cyclic = 0,
              INT16U trig = 0, INT16U nchan = 0xFFFF) const {
    // The default 0xFFFF stands for "as many channels as gains"; passing nchan lets a test send a
    // count that disagrees, such as 0 channels with one gain.
    PT_FAIIntScanStart r{trig, rate, nchan == 0xFFFF ? INT16U(gains.size()) : nchan, first, gains.data(), buf,
                         count, cyclic, 1};
    return call(58, &r);
  }
  INT32S transfer(void* out, INT16U type, INT32U first, INT32U count) const {
    // Type 0 copies raw 16-bit codes and type 1 converts to float volts, so out must point to
    // storage of the matching type.
    PT_FAITransfer t{0, out, type, first, count, nullptr};
    return call(64, &t);
  }
  PT_FAICheck check() const {
    PT_FAICheck c{};
    EXPECT_EQ(call(63, &c), 0);
    return c;
  }
  INT32S stop() const { return call_null(65); }
  void enable(INT32U type) const {
    PT_EnableEvent e{type, 1, 1};
    ASSERT_EQ(call(77, &e), 0);
  }
  // the pattern code of a sample: its input and its index since the start
  uint16_t pattern(unsigned input, uint32_t index) const { return uint16_t(input << 8 | (index & 0xFF)); }
  // the requests of the kernel (0x6B01: a USB transfer) in order
  std::vector<unsigned long> codes() const {
    std::vector<unsigned long> out;
    for (const auto& r : lumsim::requests()) out.push_back(r.code);
    return out;
  }
  // Looks at both sides, since a start talks to the module and to the kernel; valid while the logs
  // have not been filled by an earlier start.
  bool nothing_sent() const {
    return fw().transfers().empty() && lumsim::requests(LUM_IOC_INT_START).empty() &&
           lumsim::requests(LUM_IOC_INT_SCAN_START).empty();
  }
  // On the big-endian form a single input is limited to 100000 although a scan may run at 150000.
  INT32U single_max() const { return form.nevrel ? 200000 : form.big_endian ? 100000 : 150000; }
  INT32U scan_max() const { return form.nevrel ? 200000 : 150000; }
  // The alignment makes the address one byte further on certain to be odd, which the buffer check
  // needs.
  alignas(4) INT16U buf[64] = {};
};

TEST_P(Fai, RefusedStartsSendNothingInTheOrderOfTheirChecks) {
  open();
  INT16U* odd = reinterpret_cast<INT16U*>(reinterpret_cast<char*>(buf) + 1);
  struct Row {
    const char* what;
    INT32U rate;
    INT16U trig, chan, gain;
    INT16U* buffer;
    INT32U count;
    INT32S rc;
  };
  // Each of the first rows is wrong in the named field and in those checked after it, so the code
  // returned tells which check ran first. Row one, for instance, also has source 2, channel 16,
  // gain 9, no buffer and count 3.
  const Row rows[] = {
      {"rate 0 before everything", 0, 2, 16, 9, nullptr, 3, ERR_INVALID_SAMPLE_RATE},
      {"rate above the limit", single_max() + 1, 2, 16, 9, nullptr, 3, ERR_INVALID_SAMPLE_RATE},
      {"trigger source before the channel", 1000, 2, 16, 9, nullptr, 3, ERR_INVALID_TRIGGER_SOURCE},
      {"channel before the gain", 1000, 0, 16, 9, nullptr, 3, ERR_INVALID_CHANNEL},
      {"gain before the buffer", 1000, 0, 0, 9, nullptr, 3, ERR_INVALID_GAIN},
      {"no buffer before the count", 1000, 0, 0, 0, nullptr, 3, ERR_NULL_POINTER},
      {"odd buffer address", 1000, 0, 0, 0, odd, 4, ERR_NULL_POINTER},
      {"count 0", 1000, 0, 0, 0, buf, 0, ERR_INVALID_TRANSFER_RANGE},
      {"odd count", 1000, 0, 0, 0, buf, 7, ERR_INVALID_TRANSFER_RANGE},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(start(r.rate, r.chan, r.gain, r.buffer, r.count, 0, r.trig), r.rc) << r.what;
    EXPECT_TRUE(nothing_sent()) << r.what;
  }
  // The count must be a multiple of the channels: 10 leaves a remainder of 2 with 4 channels.
  EXPECT_EQ(scan(1000, 0, {0, 0, 0, 0}, buf, 10), ERR_INVALID_TRANSFER_RANGE) << "10 samples of 4 channels";
  EXPECT_EQ(scan(1000, 0, {0}, buf, 12, 0, 0, 0), ERR_INVALID_CHANNEL);
  EXPECT_EQ(scan(1000, 16, {0}, buf, 12), ERR_INVALID_CHANNEL);
  EXPECT_EQ(scan(1000, 16, {0, 200}, buf, 12), form.nevrel ? ERR_INVALID_GAIN : ERR_INVALID_CHANNEL)
      << "Nevrel tests the gains first, Mirsk after the channels";
  EXPECT_EQ(scan(1000, 0, {0, 200}, buf, 12, 0, 2), ERR_INVALID_GAIN) << "the gains before the trigger source";
  // Built by hand because the scan helper passes the data of a vector, while this case needs a
  // null gain list.
  PT_FAIIntScanStart no_gains{0, 1000, 1, 0, nullptr, buf, 12, 0, 512};
  EXPECT_EQ(call(58, &no_gains), ERR_INVALID_PARAM);
  EXPECT_TRUE(nothing_sent());
  // the rate fields are recorded before the checks: the pacer rate reads back the refused rate
  EXPECT_EQ(start(30000, 0, 9, buf, 4), ERR_INVALID_GAIN);
  std::vector<uint8_t> v;
  ASSERT_EQ(get_prop(PROP_PACER_RATE, &v, 4), 0);
  // Put together low byte first; three of the four bytes are enough for 30030.
  EXPECT_EQ(v[0] | v[1] << 8 | v[2] << 16, form.big_endian ? 30000 : 30030);
  expect_lock_free();
}

TEST_P(Fai, RateLimitsPerFormAndKind) {
  open();
  struct Row {
    bool scan;
    INT32U rate;
    bool ok;
  };
  std::vector<Row> rows = {{false, single_max(), true}, {false, single_max() + 1, false},
                           {true, scan_max(), true},    {true, scan_max() + 1, false}};
  // The lower bound agrees with a 16-bit divisor of 10 MHz: 10,000,000 / 153 is 65359 and fits,
  // 10,000,000 / 152 is 65789 and does not.
  if (form.nevrel) rows.insert(rows.end(), {{false, 152, false}, {false, 153, true}, {true, 152, false}});
  for (const Row& r : rows) {
    const INT32S rc = r.scan ? scan(r.rate, 0, {0, 0}, buf, 8) : start(r.rate, 0, 0, buf, 8);
    EXPECT_EQ(rc, r.ok ? 0 : ERR_INVALID_SAMPLE_RATE) << (r.scan ? "scan " : "single ") << r.rate;
    // Runs after refused starts as well, so a stop with nothing running must also return 0, and
    // each row begins idle.
    ASSERT_EQ(stop(), 0);
  }
}

TEST_P(Fai, SingleStartArmsTheModuleThenTheKernelThenStartsIt) {
  open();
  if (form.pairs) {
    // 0x000C sets bits 2 and 3, which joins inputs 2 and 3 into a pair; the start below asks for
    // input 3.
    ASSERT_EQ(set_prop32(PROP_AI_CHAN_CONFIG, 0x000C), 0);
  }
  ASSERT_EQ(start(30000, 3, 1, buf, 16, 1), 0);
  const auto arm = last_payload(2, 7);
  ASSERT_EQ(arm.size(), 24u);
  EXPECT_EQ(w16(arm, 0), form.pairs ? 2 : 3) << "the odd input of a pair is sent as the even one";
  EXPECT_EQ(w16(arm, 2), 1);
  EXPECT_EQ(w16(arm, 4), 0);
  EXPECT_EQ(w16(arm, 6), 332);
  EXPECT_EQ(w32(arm, 8), 16u);
  EXPECT_EQ(w16(arm, 12), 1);
  EXPECT_EQ(w32(arm, 16), form.big_endian ? 30000u : 30030u) << "requested on the first form, else actual";
  EXPECT_EQ(w16(arm, 20), form.pairs ? 0x000C : 0);
  const auto k = lumsim::requests(LUM_IOC_INT_START);
  ASSERT_EQ(k.size(), 1u);
  const auto u = k[0].as<lum_int_user>();
  // The first form gets no divisors from the driver, just the requested rate; the others get the
  // divisor twice together with the achieved rate.
  EXPECT_EQ(u.divisor1, form.big_endian ? 0 : 332);
  EXPECT_EQ(u.divisor2, form.big_endian ? 0 : 332);
  EXPECT_EQ(u.samplerate, form.big_endian ? 30000u : 30030u);
  EXPECT_EQ(u.bufsize, 16u);
  EXPECT_EQ(u.userptr, buf);
  EXPECT_EQ(u.half_fifo_size, 512);
  EXPECT_EQ(u.cyclic, 1);
  EXPECT_EQ(u.intrcount, 1) << "the caller's interrupt count";
  // Stays 0 for a single input, although the request shares its structure with scans.
  EXPECT_EQ(u.numchan, 0);
  // The kernel is readied before 2/48 starts the conversions, so no sample can arrive without a
  // receiver. The first form converts without that last command.
  std::vector<unsigned long> order = {LUM_IOC_USB_TRANSFER, LUM_IOC_USB_TRANSFER, LUM_IOC_INT_START};
  if (!form.big_endian) order.push_back(LUM_IOC_USB_TRANSFER);
  EXPECT_EQ(codes(), order) << "2/7, its status, the kernel start, then 2/48 (not on the first form)";
  EXPECT_EQ(fw().transfers(2, 48).size(), form.big_endian ? 0u : 1u);
  EXPECT_TRUE(fw().converting());
  ASSERT_EQ(lumsim::advance(kNode, 4), 4u);
  EXPECT_EQ(buf[1], pattern(form.pairs ? 2 : 3, 1));
  expect_lock_free();
}

TEST_P(Fai, ScanArmPayloadPerForm) {
  open();
  // Three channels from 14 run past input 15. The rate 6400 gives divisor 1561, since 10,000,000 /
  // 1562 is 6402.
  ASSERT_EQ(scan(6400, 14, {1, 4, 0}, buf, 12), 0);
  const auto arm = last_payload(2, 9);
  ASSERT_EQ(arm.size(), form.big_endian ? 52u : 56u);
  EXPECT_EQ(w16(arm, 0), 14);
  EXPECT_EQ(w16(arm, 2), 3);
  EXPECT_EQ(w16(arm, 6), 1561);
  EXPECT_EQ(w32(arm, 8), 12u);
  EXPECT_EQ(w32(arm, 16), form.big_endian ? 6400u : 6402u);
  // The header takes 20 or 24 bytes and is followed by 16 gain entries of 2 bytes, which makes the
  // sizes 52 and 56 above.
  const size_t gains = form.big_endian ? 20 : 24;
  if (!form.big_endian) {
    EXPECT_EQ(w16(arm, 22), 0) << "the scan wraps 14, 15, 0";
  }
  EXPECT_EQ(w16(arm, gains), 1);
  EXPECT_EQ(w16(arm, gains + 2), 4);
  // Entries beyond the three requested gains must be zero, not leftovers from memory.
  for (size_t i = 3; i < 16; ++i) EXPECT_EQ(w16(arm, gains + 2 * i), 0) << "gain entry " << i;
  EXPECT_EQ(lumsim::requests(LUM_IOC_INT_SCAN_START).size(), 1u);
  EXPECT_EQ(fw().protocol_errors(), 0u);
}

TEST_P(Fai, PartialFailuresOfTheStart) {
  open();
  // The transfer works but its status is 2, so the start ends before the kernel is asked.
  fw().inject(fault(2, 7, 1, 0, 2, -1, -1, 0));
  EXPECT_EQ(start(1000, 0, 0, buf, 8), ERR_DRIVER_IO) << "the module refused the arm";
  EXPECT_TRUE(lumsim::requests(LUM_IOC_INT_START).empty());

  // Fails one step later: the module has accepted the arm when the kernel refuses, so a stop is
  // needed before the next case.
  lumsim::inject(kernel_fault(LUM_IOC_INT_START, EFAULT));
  testing::internal::CaptureStdout();
  EXPECT_EQ(start(1000, 0, 0, buf, 8), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "AI Int mode start Error!");
  EXPECT_EQ(fw().armed(), lumsim::MirskModel::Armed::Single) << "the module stays armed until a stop";
  EXPECT_TRUE(fw().transfers(2, 48).empty());
  ASSERT_EQ(stop(), 0);

  if (!form.big_endian) {
    // Fails the last step, with module and kernel both armed already; the return code has to
    // report it although nothing is undone here.
    fw().inject(fault(2, 48, 1, EIO, -1, -1, -1, 0));
    EXPECT_EQ(start(1000, 0, 0, buf, 8), ERR_USB_TRANSFER);
    EXPECT_EQ(lumsim::advance(kNode, 8), 0u) << "a module that was not started converts nothing";
  }
  expect_lock_free();
}

TEST_P(Fai, TransfersWholeHalvesByScanPosition) {
  open();
  // 12 samples of 4 positions: the high half starts at position 2
  const std::vector<INT16U> gains = form.nevrel ? std::vector<INT16U>{0, 17, 2, 16} : std::vector<INT16U>{0, 1, 2, 4};
  // Half of 12 samples is 6, and 6 % 4 = 2, so the second half begins with the third gain and not
  // the first.
  ASSERT_EQ(scan(1000, 4, gains, buf, 12), 0);
  enable(EVT_AI_LOW_HALF_READY);
  ASSERT_EQ(lumsim::advance(kNode, 12), 12u);
  INT16U raw[6] = {};
  // A transfer must start at 0 or at the half (6) and take exactly 6 samples. These four break the
  // start, the count, the type and the pointer in turn.
  EXPECT_EQ(transfer(raw, 0, 1, 6), ERR_INVALID_PARAM);
  EXPECT_EQ(transfer(raw, 0, 0, 4), ERR_INVALID_TRANSFER_RANGE);
  EXPECT_EQ(transfer(raw, 2, 0, 6), ERR_INVALID_PARAM);
  EXPECT_EQ(transfer(nullptr, 0, 0, 6), ERR_NULL_POINTER);
  // A refused transfer must not mark a half as taken.
  EXPECT_TRUE(lumsim::requests(LUM_IOC_CLEAR_FLAG).empty());
  ASSERT_EQ(transfer(raw, 0, 0, 6), 0);
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(raw[i], pattern(4 + i % 4, i)) << i;
  // Taking the low half clears its own flag and leaves the high half waiting.
  EXPECT_FALSE(lumsim::acquisition(kNode).low_ready);
  EXPECT_TRUE(lumsim::acquisition(kNode).high_ready);
  float volts[6] = {};
  ASSERT_EQ(transfer(volts, 1, 6, 6), 0);
  const double full = form.nevrel ? 65535 : 4095, mid = form.nevrel ? 32768 : 2048;
  // Full-scale volts by gain code. Codes 0 to 4 are bipolar, 16 and 17 unipolar, and the zeros
  // fill codes this test does not use.
  const double span[] = {5, 2.5, 1.25, 0.625, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 5};
  for (unsigned i = 0; i < 6; ++i) {
    const unsigned p = 6 + i, g = gains[p % 4];
    const double off = g < 16 ? mid : 0;
    // Example on a 12-bit form: sample 6 has gain 2 and input 6, so its code is 0x0606 = 1542, and
    // (1542 - 2048) * 1.25 / 2048 = -0.309 V.
    const double want = (pattern(4 + p % 4, p) - off) * span[g] / (full - off + 1);
    EXPECT_NEAR(volts[i], want, 1e-4) << "sample " << p << " at gain " << g;
  }
  const auto clears = lumsim::requests(LUM_IOC_CLEAR_FLAG);
  // Two clears for two successful transfers, in the order in which the halves were taken.
  ASSERT_EQ(clears.size(), 2u);
  EXPECT_EQ(clears[0].as<INT32U>(), EVT_AI_LOW_HALF_READY);
  EXPECT_EQ(clears[1].as<INT32U>(), EVT_AI_HIGH_HALF_READY);
  // the flag is cleared after the copy: a refused clear leaves the copied samples
  lumsim::inject(kernel_fault(LUM_IOC_CLEAR_FLAG));
  INT16U again[6] = {};
  EXPECT_EQ(transfer(again, 0, 0, 6), ERR_DRIVER_IO);
  EXPECT_EQ(again[5], pattern(5, 5));
}

TEST_P(Fai, SingleInputSamplesScaleWithTheirGain) {
  open();
  // Pattern codes carry no voltage, so a real input level is used instead.
  fw().set_pattern(false);
  fw().set_input(5, 1.0);
  ASSERT_EQ(start(1000, 5, 1, buf, 8), 0);
  ASSERT_EQ(lumsim::advance(kNode, 8), 8u);
  float volts[4] = {};
  ASSERT_EQ(transfer(volts, 1, 4, 4), 0);
  // Allows one code of error: at gain 1 that is 2.5 / 2048, about 0.0012 V, on a 12-bit form.
  for (float v : volts) EXPECT_NEAR(v, 1.0, 2.5 / (form.nevrel ? 32768 : 2048) + 1e-4);
}

TEST_P(Fai, FiniteAndCyclicRunsEndToEnd) {
  open();
  for (INT32U t : {EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY, EVT_AI_TERMINATED, EVT_AI_OVERRUN}) enable(t);
  ASSERT_EQ(scan(1000, 0, {0, 0}, buf, 8), 0);
  ASSERT_EQ(lumsim::advance(kNode, 100), 8u) << "a single pass ends at the buffer's end";
  PT_FAICheck c = check();
  EXPECT_EQ(c.stopped, 1);
  EXPECT_EQ(c.retrieved, 8u);
  // Both halves were filled and neither was taken, so both ready bits are set.
  EXPECT_EQ(c.HalfReady, 3);
  EXPECT_EQ(c.overrun, 0);
  // The overrun event was enabled too, so its absence from this list is part of the check.
  EXPECT_EQ(lumsim::pending_events(kNode),
            (std::vector<uint32_t>{EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY, EVT_AI_TERMINATED}));
  ASSERT_EQ(stop(), 0);

  ASSERT_EQ(scan(1000, 0, {0, 0}, buf, 8, 1), 0);
  ASSERT_EQ(lumsim::advance(kNode, 4), 4u);
  INT16U half[4];
  // Taking the low half frees it, so the wrap that follows is no overrun.
  ASSERT_EQ(transfer(half, 0, 0, 4), 0);
  // Samples 4 to 11 fill the high half and then the low half again, which puts index 8 at buf[0].
  ASSERT_EQ(lumsim::advance(kNode, 8), 8u) << "a ring goes on";
  EXPECT_EQ(buf[0], pattern(0, 8)) << "the wrap overwrites the low half";
  EXPECT_EQ(check().overrun, 0);
  // Samples 12 to 15 land in the high half, which still holds 4 to 7.
  ASSERT_EQ(lumsim::advance(kNode, 4), 4u);
  c = check();
  EXPECT_EQ(c.overrun, 1) << "the high half was never taken";
  EXPECT_EQ(c.stopped, 0);
  // Counts from the start of the run, 4 + 8 + 4, and does not go back to 0 at the wrap.
  EXPECT_EQ(c.retrieved, 16u);
  ASSERT_EQ(stop(), 0);
  EXPECT_EQ(check().stopped, 1);
}

TEST_P(Fai, AnExternalClockConvertsOnItsEdges) {
  open();
  ASSERT_EQ(start(1000, 2, 0, buf, 8, 0, 1), 0);
  EXPECT_EQ(w16(last_payload(2, 7), 4), 1);
  EXPECT_EQ(lumsim::advance(kNode, 8), 0u);
  // The virtual clock alone converts nothing with trigger source 1; three edges allow three
  // samples, so buf[2] is the last one written.
  fw().fire_clock(3);
  EXPECT_EQ(lumsim::advance(kNode, 8), 3u);
  EXPECT_EQ(buf[2], pattern(2, 2));
}

// A refused start keeps a running acquisition's buffer, count, channels and gains.
TEST_P(Fai, ARefusedStartLeavesTheRunningAcquisitionAlone) {
  open();
  ASSERT_EQ(scan(1000, 0, {0, 1}, buf, 8, 1), 0);
  ASSERT_EQ(lumsim::advance(kNode, 4), 4u);
  alignas(4) INT16U other[4];
  // Both refused starts name another buffer, and their counts and gains differ from those of the
  // running scan, so stored values would show in the transfers below.
  EXPECT_EQ(scan(1000, 3, {200, 200, 200}, other, 6), ERR_INVALID_GAIN);
  EXPECT_EQ(start(1000, 0, 0, other, 3), ERR_INVALID_TRANSFER_RANGE);
  float volts[4] = {};
  // The half of the running scan is 4. Had the refused count of 6 been kept, the half would be 3
  // and this transfer would be refused.
  ASSERT_EQ(transfer(volts, 1, 0, 4), 0) << "count and gains of the running scan";
  INT16U raw[4] = {};
  ASSERT_EQ(transfer(raw, 0, 0, 4), 0);
  EXPECT_EQ(raw[3], pattern(1, 3)) << "copied from the running acquisition's buffer";
  ASSERT_EQ(stop(), 0);
}

class FaiStopTest : public UsbTest {
 protected:
  void run(const Form& f) {
    open_form(f);
    lumsim::use_virtual_clock(true);
    // Static because the ring goes on filling the buffer after this helper has returned.
    alignas(4) static INT16U b[16];
    PT_FAIIntStart r{0, 1000, 0, 0, b, 16, 1, 1};
    ASSERT_EQ(call(57, &r), 0);
    // Both logs are emptied together, which sequence() relies on to line them up.
    lumsim::clear_logs();
    fw().clear_transfers();
  }
  // Merges the two logs into one order. The kernel log knows when a USB transfer took place but
  // not which command it carried, so each such entry is paired with the next one in the module's
  // log. Other kernel requests are left out.
  std::vector<std::string> sequence() const {
    std::vector<std::string> out;
    auto usb = fw().transfers();
    size_t u = 0;
    for (const auto& r : lumsim::requests()) {
      if (r.code == LUM_IOC_USB_TRANSFER && u < usb.size()) {
        out.push_back(std::to_string(usb[u].request) + "/" + std::to_string(usb[u].value));
        ++u;
      } else if (r.code == LUM_IOC_FAI_STOP) {
        out.push_back("stop");
      } else if (r.code == LUM_IOC_FAI_CHECK) {
        out.push_back("check");
      }
    }
    return out;
  }
};

TEST_F(FaiStopTest, MirskStopsTheKernelFirstAndRepeatsAMissedStop) {
  run(kFormM);
  // The module ignores the first 2/8. The status read 127/14 reveals this and the driver sends 2/8
  // again.
  fw().miss_next_stop();
  ASSERT_EQ(call_null(129), 0);
  EXPECT_EQ(sequence(), (std::vector<std::string>{"stop", "2/8", "127/14", "2/8"}));
  EXPECT_FALSE(fw().converting());
  lumsim::clear_logs();
  fw().clear_transfers();
  ASSERT_EQ(call_null(65), 0);
  EXPECT_EQ(sequence(), (std::vector<std::string>{"stop", "2/8", "127/14"})) << "a stop that took";
  // When the kernel refuses, the driver prints its message and returns -1, and the lock must still
  // be free afterwards.
  lumsim::inject(kernel_fault(LUM_IOC_FAI_STOP));
  testing::internal::CaptureStdout();
  EXPECT_EQ(call_null(65), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DLL_FAIStop error!\n ");
  expect_lock_free();
}

TEST_F(FaiStopTest, TheFirstFormDrainsWithTheLockHeld) {
  run(kFormA);
  fw().set_drain_blocks(3);
  int held = 0, other_blocked = 0;
  lumsim::UsbFault look;
  look.group = 2;
  look.command = 11;
  // Runs inside each 2/11 transfer, while the driver should be holding the lock.
  look.during = [&] {
    held += sem_value(key()) == 0;
    pid_t child = fork();
    if (child == 0) {  // another process cannot take the lock meanwhile
      int id = semget(key(), 1, 0);
      // IPC_NOWAIT turns a held lock into EAGAIN at once. A waiting take would deadlock, since the
      // driver cannot release the lock until this hook returns.
      sembuf take{0, -1, IPC_NOWAIT};
      _exit(semop(id, &take, 1) != 0 && errno == EAGAIN ? 0 : 1);
    }
    int st = 0;
    waitpid(child, &st, 0);
    other_blocked += WIFEXITED(st) && WEXITSTATUS(st) == 0;
  };
  fw().inject(look);
  const uint64_t t0 = lumsim::now_usec();
  ASSERT_EQ(call_null(65), 0);
  // Each of the 3 blocks costs a check and a 2/11; a fourth check finds the drain finished.
  EXPECT_EQ(sequence(), (std::vector<std::string>{"stop", "2/8", "check", "2/11", "check", "2/11", "check", "2/11",
                                                  "check"}));
  EXPECT_EQ(held, 3);
  EXPECT_EQ(other_blocked, 3);
  // Four status queries with 500000 microseconds before each make 2 seconds, which pass on the
  // virtual clock.
  EXPECT_EQ(lumsim::now_usec() - t0, 4 * 500000u) << "a pause before every status query";
  EXPECT_EQ(fw().drain_left(), 0u);
  expect_lock_free();
}

TEST_F(FaiStopTest, TheFirstFormGivesUpAfter256Passes) {
  run(kFormA);
  // More blocks than the driver will fetch, so the pass limit ends the drain and not the module.
  fw().set_drain_blocks(1000);
  ASSERT_EQ(call_null(65), 0) << "the drain returns 0 even when the end never came";
  EXPECT_EQ(fw().transfers(2, 11).size(), 256u);
  expect_lock_free();
}

TEST_F(FaiStopTest, NevrelStopsTheModuleFirstAndTheKernelAlways) {
  run(kFormN);
  // Here the module is stopped before the kernel, the reverse of the order on the other forms.
  ASSERT_EQ(call_null(65), 0);
  EXPECT_EQ(sequence(), (std::vector<std::string>{"2/8", "stop"}));
  ASSERT_EQ(call_null(57), ERR_INVALID_PARAM);
  alignas(4) static INT16U b[8];
  // The first stop ended the run, so a new one is needed for the failure case.
  PT_FAIIntStart r{0, 1000, 0, 0, b, 8, 1, 1};
  ASSERT_EQ(call(57, &r), 0);
  lumsim::clear_logs();
  fw().clear_transfers();
  int seen = 0;
  lumsim::UsbFault look;
  look.group = 2;
  look.command = 8;
  look.during = [&] { ++seen; };
  fw().inject(look);  // a hook on every use does not hide the failure of the first
  // Hits the first 2/8 alone and takes precedence over the hook there, so seen stays 0 until the
  // following stop.
  fw().inject(fault(2, 8, 1, EIO, -1, -1, -1, 0));
  EXPECT_EQ(call_null(65), ERR_USB_TRANSFER);
  EXPECT_EQ(lumsim::requests(LUM_IOC_FAI_STOP).size(), 1u) << "the kernel stops although the module did not answer";
  EXPECT_FALSE(lumsim::acquisition(kNode).running);
  EXPECT_EQ(call_null(65), 0);
  EXPECT_EQ(seen, 1) << "the every-use hook applies to the next stop";
  expect_lock_free();
}

INSTANTIATE_TEST_SUITE_P(Forms, Fai, ::testing::ValuesIn(all_forms()), form_name);

}  // namespace
}  // namespace usbtest

// Acquisition helpers shared by the interrupt-acquisition tests.
#pragma once

#include <cstring>
#include <vector>

#include "tavai.h"

namespace tavai {

class FaiTest : public TavAi {
 protected:
  void SetUp() override {
    TavAi::SetUp();
    // 65536 samples, zeroed for each test. The largest start that is accepted, corvix_scan_32,
    // needs 2048 * 16 = 32768 of them.
    buf.assign(65536, 0);
  }

  // The count is in samples and covers both halves of the buffer: a start with 4096 is later taken
  // as two transfers of 2048.
  INT32S start_single(INT16U chan, INT16U gain, INT32U count, INT32U rate = 1000, INT16U cyclic = 0,
                      INT16U* buffer = nullptr) {
    PT_FAIIntStart r{};
    r.TrigSrc = 0;
    r.SampleRate = rate;
    r.chan = chan;
    r.gain = gain;
    r.buffer = buffer ? buffer : buf.data();
    r.count = count;
    r.cyclic = cyclic;
    r.IntrCount = 1;
    return call(57, &r);
  }
  INT32S start_scan(INT16U start, std::vector<INT16U> gains, INT32U count, INT32U rate = 1000, INT16U cyclic = 0) {
    PT_FAIIntScanStart r{};
    r.SampleRate = rate;
    // The gain list also sets the number of channels, so an empty list asks for a scan of none.
    r.NumChans = static_cast<INT16U>(gains.size());
    r.StartChan = start;
    r.GainList = gains.data();
    r.buffer = buf.data();
    r.count = count;
    r.cyclic = cyclic;
    r.IntrCount = 1;
    return call(58, &r);
  }
  // Type 0 writes INT16U codes and type 1 writes FP32 volts, so out must hold count elements of
  // the matching width.
  INT32S transfer(INT32U start, INT32U count, INT16U type, void* out) {
    PT_FAITransfer t{};
    t.DataBuffer = out;
    t.DataType = type;
    t.start = start;
    t.count = count;
    return call(64, &t);
  }
  PT_FAICheck check() {
    PT_FAICheck c;
    // The filler makes a field that the plug-in leaves unwritten differ from the 0, 1 and 2 the
    // tests expect.
    std::memset(&c, 0xEE, sizeof c);
    EXPECT_EQ(call(63, &c), 0);
    return c;
  }
  void enable(std::initializer_list<INT32U> types) {
    for (INT32U t : types) {
      PT_EnableEvent e{t, 1, 1};
      ASSERT_EQ(call(77, &e), 0);
    }
  }
  // the flags that transfers and ClearFlag asked the kernel to clear, in order
  std::vector<uint32_t> cleared_flags() const {
    std::vector<uint32_t> out;
    for (const auto& r : lumsim::requests(LUM_IOC_CLEAR_FLAG)) out.push_back(r.as<uint32_t>());
    return out;
  }
  long long locked() const { return lumsim::locked_bytes(); }

  std::vector<INT16U> buf;
};

}  // namespace tavai

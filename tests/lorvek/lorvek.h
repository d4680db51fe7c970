// Fixture of the drv_lorvek tests: one simulated Lorvek board (the queue board model with the
// Lorvek rows), opened through the plug-in's entry with the virtual clock on. The operations and
// register views are the Dravel fixture's: the records and the model are the same.
#pragma once

#include "dravel.h"
#include "lorvek_model.h"

namespace lorvek {

using dravel::Write;

class LorvekTest : public dravel::DravelTest {
 protected:
  void open(uint32_t type = BOARD_LORVEK) {
    open_typed("drv_lorvek", type == BOARD_LORVEK_B ? "lorvek_b" : "lorvek", type);
  }
  INT32S sd_mask(uint32_t lo, uint32_t hi = 0) {
    const INT32U mask[2] = {lo, hi};
    return set_prop(PROP_AI_CHAN_CONFIG, mask, 8);
  }
  INT32S binary_in(INT16U chan, INT16U trig, INT16U* reading) {
    PT_AIBinaryIn r{chan, trig, reading};
    return call(5, &r);
  }
  INT32S voltage_in(INT16U chan, INT16U gain, INT16U trig, FP32* v) {
    PT_AIVoltageIn r{chan, gain, trig, v};
    return call(7, &r);
  }
};

}  // namespace lorvek

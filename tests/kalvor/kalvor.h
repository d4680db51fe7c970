// Fixture of the drv_kalvor tests: the Taviro-design acquisition fixture (fai.h) opened on the
// simulated Kalvor board through drv_kalvor, with the DMA start and the control-register views.
#pragma once

#include <vector>

#include "fai.h"
#include "kalvor_model.h"

namespace kalvor {

using Write = tavai::Write;

constexpr INT16U kControl = 6;

// one DMA start (FID 101); what a case does not name is a valid single-channel start
struct Dma {
  INT16U start = 0;
  std::vector<INT16U> gains{0};
  INT32U count = 1024;
  INT32U rate = 1000;
  INT16U clock = 0;
  INT16U trig_mode = 0;
  INT16U cyclic = 0;
  INT16U* buffer = nullptr;
};

class KalvorTest : public tavai::FaiTest {
 protected:
  void open(uint32_t type = BOARD_KALVOR) { open_typed("drv_kalvor", "kalvor", type); }
  lumsim::KalvorModel& kal() const { return model_as<lumsim::KalvorModel>(); }

  // the control register as the board holds it before a call (not logged)
  void set_control(uint16_t v) const { kal().write(kControl, 2, v); }

  INT32S dma(Dma d) {
    PT_FAIDmaExStart r{};
    r.TrigSrc = 7; /* not used */
    r.TrigMode = d.trig_mode;
    r.ClockSrc = d.clock;
    r.CyclicMode = d.cyclic;
    r.NumChans = static_cast<INT16U>(d.gains.size());
    r.StartChan = d.start;
    r.count = d.count;
    r.SampleRate = d.rate;
    r.GainList = d.gains.data();
    r.buffer0 = d.buffer ? d.buffer : buf.data();
    return call(101, &r);
  }
  size_t count_requests(unsigned long code) const { return lumsim::requests(code).size(); }
};

}  // namespace kalvor

// One Quorvel board on /dev/lumdaq0, opened through drv_quorvel's entry, with its counter
// operations resolved by name (the entry does not route them) and the virtual clock running.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lum_test.h"
#include "quorvel_model.h"

namespace quorveltest {

// The counter operations a program reaches through the exports.
struct CounterOps {
  INT32S (*config)(PTR_T, PT_CounterConfig*);
  INT32S (*event_start)(PTR_T, PT_CounterEventStart*);
  INT32S (*event_read)(PTR_T, PT_CounterEventRead*);
  INT32S (*pulse_start)(PTR_T, PT_CounterPulseStart*);
  INT32S (*freq_out_start)(PTR_T, PT_FreqOutStart*);
  INT32S (*freq_out_reset)(PTR_T, INT32U);
  INT32S (*freq_start)(PTR_T, PT_CounterFreqStart*);
  INT32S (*freq_read)(PTR_T, PT_CounterFreqRead*);
  INT32S (*pwm_setting)(PTR_T, PT_CounterPWMSetting*);
  INT32S (*pwm_enable)(PTR_T, INT32U);
  INT32S (*pwm_start_read)(PTR_T, PT_PWMStartRead*);
  INT32S (*reset)(PTR_T, INT32U);
};
const CounterOps& ops();

// Threads of this process now (a thread that ended is gone from the list).
int thread_count();
// Waits (bounded, real time) until `cond` holds; false on time-out.
bool wait_for(const std::function<bool()>& cond, int ms = 5000);

class Quorvel : public lumtest::BoardTest {
 protected:
  void SetUp() override;
  lumsim::QuorvelModel& model() const { return model_as<lumsim::QuorvelModel>(); }

  INT32S freq_start(INT16U c, INT16U gate_ms = 0) const {
    PT_CounterFreqStart r{c, gate_ms, 0};
    return ops().freq_start(handle, &r);
  }
  INT32S freq_read(INT16U c, FP32* f) const {
    PT_CounterFreqRead r{c, f};
    return ops().freq_read(handle, &r);
  }
  INT32S pulse(INT16U c, FP32 period) const {
    PT_CounterPulseStart r{c, period, 0, 0, 0};
    return ops().pulse_start(handle, &r);
  }
  INT32S event_start(INT16U c) const {
    PT_CounterEventStart r{c, 0};
    return ops().event_start(handle, &r);
  }
  INT32S event_read(INT16U c, INT32U* count) const {
    PT_CounterEventRead r{c, nullptr, count};
    return ops().event_read(handle, &r);
  }
  INT32S pwm_setting(INT16U c, FP32 period, FP32 high, INT32U count = 0) const {
    PT_CounterPWMSetting r{c, period, high, count, 0};
    return ops().pwm_setting(handle, &r);
  }
  INT32S pwm_in(INT16U c, FP32* high_us, FP32* low_us) const {
    PT_PWMStartRead r{c, high_us, low_us};
    return ops().pwm_start_read(handle, &r);
  }
  INT32S reset(INT32U c) const { return ops().reset(handle, c); }

  // Register writes since the logs were cleared: "offset=value" of the given width (1 or 2), in order.
  std::vector<uint32_t> writes(uint32_t offset, unsigned width = 2) const;
  size_t accesses() const { return lumsim::reg_log(node).size(); }
};

}  // namespace quorveltest

// A valid call of each common operation: the record a host would pass, with its embedded
// pointers aimed at buffers of the documented size, and what must run before it.
#pragma once

#include <array>
#include <optional>

#include "lumdevice.h"

namespace sweep {

// The buffers and the record of one call; the record's pointers point into the buffers.
struct CallData {
  alignas(8) std::array<unsigned char, 256> record{};
  std::array<INT16U, 4096> samples{};
  std::array<INT16U, 4096> samples2{};
  std::array<INT16U, 64> gains{};
  std::array<INT16U, 64> conds{};
  std::array<FP32, 4096> volts{};
  std::array<INT8U, 64> bytes{};
  INT16U word = 0, word2 = 0;
  INT32U dword = 0, length = 0;
  FP32 value = 0;
  PTR_T param2 = 0;  // what the entry receives: &record, or a value
};

enum class Before {
  nothing,
  acquisition,  // an interrupt acquisition runs (FID 57 with the set-up below)
};

struct Setup {
  Before before = Before::nothing;
  void (*fill)(CallData&) = nullptr;
};

// The set-up of a FID, or none when the operation has no generic valid call (open and close are
// swept on their own; calibration runs are too long to sweep request by request).
std::optional<Setup> setup_of(INT32U fid);
// The call that starts the acquisition of Before::acquisition.
void acquisition_setup(CallData& d);

}  // namespace sweep

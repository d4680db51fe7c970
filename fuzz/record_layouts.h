// Where the host records of the operations keep their pointers and their 32-bit counts, so that
// a fuzzed record points only at buffers the fuzzer owns and asks for no more than they hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lumdevice.h"

namespace lumfuzz {

constexpr size_t kNone = SIZE_MAX;

struct Layout {
  uint32_t fid;
  size_t size;                      // the record's documented size
  std::array<size_t, 6> pointers;   // offsets of the embedded pointers (kNone: unused)
  std::array<size_t, 3> counts;     // offsets of 32-bit counts, starts and lengths
};

// The layout of a FID's record; nullptr when the FID takes a value (or nothing) in param2.
const Layout* layout_of(uint32_t fid);

}  // namespace lumfuzz

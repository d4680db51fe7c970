// How a scan request becomes an acquisition buffer, and which samples a buffer half holds.
#pragma once

#include <cstdint>
#include <vector>

namespace lumdaq {

// Largest buffer the tool allocates (and locks in memory for the kernel): 32 MiB.
constexpr uint32_t kMaxScanBuffer = 16u * 1024u * 1024u;
// At or below this rate (S/s) the kernel is asked for an interrupt per sample: it costs nothing
// and lets a scan stop right at its count; faster scans are taken a FIFO half at a time.
constexpr uint32_t kPerSampleInterruptRate = 5000;

struct ScanPlan {
  uint32_t buffer_samples = 0;  // length of the acquisition buffer
  uint32_t half_samples = 0;    // one half: the unit of every transfer
  bool refill = false;          // the buffer is shorter than the count: the board refills it
                                // (cyclic) and the scan stops once the count is reached
};

// The buffer must hold two halves, each a whole number of FIFO halves (the kernel fills it in
// half-FIFO blocks) and a whole number of scans (so that every transfer starts at the first
// channel). A count that fits `max_buffer` gets the smallest such buffer not below it (the
// scan still stops after `requested` samples); a larger count gets the largest such buffer
// within `max_buffer` (at least one unit), refilled. Returns false when even one unit exceeds
// `limit` or an argument is 0.
bool plan_scan(uint64_t requested, uint32_t half_fifo, uint32_t channels, uint32_t max_buffer, uint32_t limit,
               ScanPlan* plan);

// A run of consecutive samples found in one buffer half: `first` is the sample's index counted
// from the start of the acquisition, `offset` its position within the half.
struct HalfSegment {
  uint64_t first = 0;
  uint32_t offset = 0;
  uint32_t count = 0;
};

// What half `half` (0 low, 1 high) of a buffer of two halves of `half_samples` holds once
// `delivered` samples have been written into it (wrapping, as a cyclic acquisition does),
// restricted to samples from index `from` on. A half normally holds one run; a half that the
// board has begun to overwrite holds the tail of the older fill and the head of the newer one
// (two runs, oldest first).
std::vector<HalfSegment> half_segments(unsigned half, uint64_t delivered, uint64_t from, uint32_t half_samples);

}  // namespace lumdaq

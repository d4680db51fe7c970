// Where the samples of a scan go: CSV, TSV, JSON lines, or raw little-endian floats with a JSON
// sidecar. Every format starts with a header (board, start time, rate, channels), carries the
// time of each scan, marks a gap where samples were lost, and ends on a whole row: a scan cut
// short by a stop keeps its samples, the channels not converted are left empty.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lumcpu.h"

namespace lumdaq {

enum class ScanFormat { kCsv, kTsv, kJsonLines, kRaw };

// "csv", "tsv", "json-lines" or "raw"; anything else is a UsageError.
ScanFormat parse_scan_format(const std::string& text);

struct ScanHeader {
  std::string node;
  std::string board;                // "Taviro (BOARD_TAVIRO, device type 0xC301)"
  std::string started;              // UTC, ISO 8601
  double rate = 0;                  // samples per second in all, as the board runs it
  std::string rate_origin;          // how `rate` is known ("read back from the board", ...)
  std::vector<std::string> labels;  // one per channel of the scan: "ch15", "ch0", ...
  std::vector<INT16U> gains;        // gain code per channel
};

struct ScanEnd {
  uint64_t samples = 0;  // written
  uint64_t lost = 0;     // lost in gaps
  std::string reason;    // "complete", "stopped by SIGTERM", ...
};

class ScanOutput {
 public:
  virtual ~ScanOutput();
  // `n` consecutive samples from sample index `first` (counted from the start of the
  // acquisition; sample i is channel i mod channels of scan i / channels).
  virtual void samples(uint64_t first, const float* values, uint32_t n) = 0;
  // `lost` samples before sample index `first` never reached the buffer.
  virtual void gap(uint64_t first, uint64_t lost) = 0;
  // Writes what is still held and closes; throws HostError on a write error (a full disk, say).
  virtual void close(const ScanEnd& end) = 0;
  virtual uint64_t rows() const = 0;
  const std::string& path() const { return path_; }

 protected:
  explicit ScanOutput(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// "-" writes to standard output (not for raw, whose sidecar needs a file name). Throws
// HostError when the file cannot be created.
std::unique_ptr<ScanOutput> open_scan_output(ScanFormat format, const std::string& path, const ScanHeader& header);

}  // namespace lumdaq

// Scan data as CSV: a header with one column per channel, then one row per scan, in volts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace lumdaq {

class CsvWriter {
 public:
  // "-" writes to standard output. Throws HostError when the file cannot be created.
  CsvWriter(const std::string& path, unsigned first_channel, unsigned channels);
  ~CsvWriter();
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  // Whole scans only: `count` is a multiple of the channel count.
  void write_scans(const float* samples, uint32_t count);
  // Flushes and closes; throws HostError on a write error (a full disk, say).
  void close();
  uint64_t rows() const { return rows_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  FILE* out_ = nullptr;
  unsigned channels_;
  uint64_t rows_ = 0;
};

}  // namespace lumdaq

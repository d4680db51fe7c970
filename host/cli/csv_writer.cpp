/*
 * Writes interleaved samples as CSV text, ending a row after every channels_ values. The
 * constructor opens the stream and writes the header, write_scans appends rows, and close reports
 * errors that buffering had held back. The destructor closes without reporting, so callers wanting
 * to know of a failure must call close.
 */
#include "csv_writer.h"

#include <cerrno>
#include <cstring>

#include "failures.h"

namespace lumdaq {

CsvWriter::CsvWriter(const std::string& path, unsigned first_channel, unsigned channels)
    : path_(path), channels_(channels) {
  out_ = path == "-" ? stdout : std::fopen(path.c_str(), "w");
  if (!out_) throw HostError("cannot create " + path + ": " + std::strerror(errno));
  for (unsigned c = 0; c < channels; ++c) std::fprintf(out_, "%sch%u", c ? "," : "", first_channel + c);
  std::fputc('\n', out_);
}

CsvWriter::~CsvWriter() {
  if (out_ && out_ != stdout) std::fclose(out_);
}

void CsvWriter::write_scans(const float* samples, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    std::fprintf(out_, "%.6f%c", static_cast<double>(samples[i]), (i + 1) % channels_ == 0 ? '\n' : ',');
    if ((i + 1) % channels_ == 0) ++rows_;
  }
}

void CsvWriter::close() {
  // The null pointer marks a closed writer, so a second close does nothing and the destructor does
  // not close the file again.
  if (!out_) return;
  bool failed = std::fflush(out_) != 0 || std::ferror(out_);
  if (out_ != stdout && std::fclose(out_) != 0) failed = true;
  out_ = nullptr;
  if (failed) throw HostError("writing " + path_ + " failed: " + std::strerror(errno));
}

}  // namespace lumdaq

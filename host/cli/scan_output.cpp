/*
 * Writes the samples of a scan to a file or standard output as CSV, TSV, JSON lines or raw floats.
 * open_scan_output() picks the class, and the caller then feeds samples() and gap() in acquisition
 * order and finishes with close(). For the row formats RowOutput gathers single samples into scans
 * and leaves only the layout to its subclasses. RawOutput writes samples straight through and
 * keeps the gaps in memory for a description file written at the end. Write errors surface as
 * HostError, for rows not before close().
 */
#include "scan_output.h"

#include <cerrno>
#include <cstring>

#include "cli_args.h"
#include "data_output.h"
#include "failures.h"
#include "json_text.h"

namespace lumdaq {

ScanFormat parse_scan_format(const std::string& text) {
  if (text == "csv") return ScanFormat::kCsv;
  if (text == "tsv") return ScanFormat::kTsv;
  if (text == "json-lines") return ScanFormat::kJsonLines;
  if (text == "raw") return ScanFormat::kRaw;
  throw UsageError("--format '" + text + "': use csv, tsv, json-lines or raw");
}

ScanOutput::~ScanOutput() = default;

namespace {

// One output file (or standard output) with checked closing.
class OutputFile {
 public:
  OutputFile(const std::string& path, const char* mode) : path_(path), to_stdout_(path == "-") {
    out_ = to_stdout_ ? data_stdout() : std::fopen(path.c_str(), mode);
    if (!out_) throw HostError("cannot create " + path + ": " + std::strerror(errno));
  }
  // Covers the case where an exception skips close(): the file is closed without reporting errors.
  // Standard output is left open.
  ~OutputFile() {
    if (out_ && !to_stdout_) std::fclose(out_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  FILE* get() const { return out_; }
  // Reports errors that earlier writes left on the stream, so the fprintf calls elsewhere need no
  // check of their own. Later calls do nothing.
  void close() {
    if (!out_) return;
    bool failed = std::fflush(out_) != 0 || std::ferror(out_);
    // A separate step, so that the file is closed even when the flush has failed.
    if (!to_stdout_ && std::fclose(out_) != 0) failed = true;
    // Set before the throw, so that the destructor does not close the file a second time.
    out_ = nullptr;
    if (failed) throw HostError("writing " + path_ + " failed: " + std::strerror(errno));
  }

 private:
  std::string path_;
  bool to_stdout_;
  FILE* out_ = nullptr;
};

// The header's rate counts samples over all channels: 1000 S/s on 2 channels are 500 scans per
// second.
double scan_rate(const ScanHeader& h) { return h.labels.empty() ? h.rate : h.rate / static_cast<double>(h.labels.size()); }

// Collects samples into scans and hands each scan on as one row.
class RowOutput : public ScanOutput {
 public:
  RowOutput(const std::string& path, const ScanHeader& header)
      : ScanOutput(path), file_(path, "w"), header_(header), values_(header.labels.size()), present_(header.labels.size()) {}

  // The position of a sample follows from its running index: with 2 channels, index 5 is scan 2,
  // channel 1. A scan split over two calls stays in values_ until the rest arrives. There must be
  // at least one label, since the index is divided by their number.
  void samples(uint64_t first, const float* values, uint32_t n) override {
    const uint64_t c = values_.size();
    for (uint32_t i = 0; i < n; ++i) {
      const uint64_t index = first + i;
      const uint64_t scan = index / c;
      // Reached when the indexes jump to another scan before the held one was complete; its row
      // goes out with the channels it has.
      if (held_ && scan != scan_) flush_row();
      scan_ = scan;
      held_ = true;
      values_[index % c] = values[i];
      present_[index % c] = true;
      // The last channel completes a scan, so its row is written now and not with the next sample.
      if (index % c == c - 1) flush_row();
    }
    // Readers following the file (tail -f) see each transfer as it is taken.
    std::fflush(out());
  }

  // Writes the unfinished scan first, so that its row stands before the gap mark and later samples
  // are not mixed into it.
  void gap(uint64_t first, uint64_t lost) override {
    if (held_) flush_row();
    write_gap(first / values_.size(), lost);
  }

  // Has to be the last call: it writes the unfinished scan and the end mark, and afterwards out()
  // is null.
  void close(const ScanEnd& end) override {
    if (held_) flush_row();
    write_end(end);
    file_.close();
  }

  uint64_t rows() const override { return rows_; }

 protected:
  virtual void write_row(uint64_t scan, double time, const std::vector<float>& values, const std::vector<bool>& present) = 0;
  virtual void write_gap(uint64_t scan, uint64_t lost) = 0;
  virtual void write_end(const ScanEnd& end) = 0;
  FILE* out() const { return file_.get(); }
  const ScanHeader& header() const { return header_; }

 private:
  // The time comes from the scan number, not from a clock: scan 250 at 500 scans per second is 0.5
  // s. Without a positive rate it is 0.
  void flush_row() {
    const double rate = scan_rate(header_);
    write_row(scan_, rate > 0 ? static_cast<double>(scan_) / rate : 0.0, values_, present_);
    ++rows_;
    held_ = false;
    // Only the flags are cleared. values_ keeps old numbers, so write_row() must look at present
    // before it uses a value.
    present_.assign(present_.size(), false);
  }

  OutputFile file_;
  ScanHeader header_;
  std::vector<float> values_;
  std::vector<bool> present_;
  uint64_t scan_ = 0;
  bool held_ = false;
  uint64_t rows_ = 0;
};

// CSV and TSV: '#' comment lines for the header and the marks, one row per scan.
class DelimitedOutput : public RowOutput {
 public:
  // The base class has opened the file by now, so the header can be written here. It is flushed at
  // once and can be read before the first samples arrive.
  DelimitedOutput(const std::string& path, const ScanHeader& h, char separator) : RowOutput(path, h), sep_(separator) {
    FILE* f = out();
    std::fprintf(f, "# lumdaq scan of %s: %s\n", h.node.c_str(), h.board.c_str());
    std::fprintf(f, "# started %s\n", h.started.c_str());
    std::fprintf(f, "# rate %.6g S/s in all, %.6g scans/s (%s)\n", h.rate, scan_rate(h), h.rate_origin.c_str());
    std::fprintf(f, "# channels");
    // gains is read with the index of labels and must be at least as long.
    for (size_t c = 0; c < h.labels.size(); ++c) std::fprintf(f, " %s gain %u%s", h.labels[c].c_str(), h.gains[c], c + 1 < h.labels.size() ? "," : "");
    std::fprintf(f, "\ntime_s");
    for (const std::string& label : h.labels) std::fprintf(f, "%c%s", sep_, label.c_str());
    std::fputc('\n', f);
    std::fflush(f);
  }

 protected:
  void write_row(uint64_t, double time, const std::vector<float>& values, const std::vector<bool>& present) override {
    FILE* f = out();
    std::fprintf(f, "%.6f", time);
    for (size_t c = 0; c < values.size(); ++c) {
      std::fputc(sep_, f);
      // A missing channel leaves its cell empty but keeps the separator, so the columns stay in
      // line: "0.500000,,1.250000".
      if (present[c]) std::fprintf(f, "%.6f", static_cast<double>(values[c]));
    }
    std::fputc('\n', f);
  }
  void write_gap(uint64_t scan, uint64_t lost) override {
    std::fprintf(out(), "# gap: %llu samples lost (overrun) before scan %llu\n", static_cast<unsigned long long>(lost),
                 static_cast<unsigned long long>(scan));
  }
  void write_end(const ScanEnd& end) override {
    std::fprintf(out(), "# end: %llu samples, %llu lost, %s\n", static_cast<unsigned long long>(end.samples),
                 static_cast<unsigned long long>(end.lost), end.reason.c_str());
  }

 private:
  char sep_;
};

// Leaves the object open after the gains, so that the raw format can add its own fields. Each
// caller writes the closing brace, which is why the JSON lines header ends in two.
std::string header_json(const ScanHeader& h) {
  std::string labels, gains;
  for (size_t c = 0; c < h.labels.size(); ++c) {
    labels += (c ? "," : "") + json_quote(h.labels[c]);
    gains += (c ? "," : "") + std::to_string(h.gains[c]);
  }
  return "{\"node\":" + json_quote(h.node) + ",\"board\":" + json_quote(h.board) + ",\"started\":" +
         json_quote(h.started) + ",\"rate\":" + json_number(h.rate) + ",\"scan_rate\":" + json_number(scan_rate(h)) +
         ",\"rate_origin\":" + json_quote(h.rate_origin) + ",\"channels\":[" + labels + "],\"gains\":[" + gains + "]";
}

std::string end_json(const ScanEnd& end) {
  return "{\"samples\":" + std::to_string(end.samples) + ",\"lost\":" + std::to_string(end.lost) +
         ",\"reason\":" + json_quote(end.reason) + "}";
}

// One JSON object per line: the header, then {"t":..,"ch0":..} per scan, gaps and the end.
class JsonLinesOutput : public RowOutput {
 public:
  JsonLinesOutput(const std::string& path, const ScanHeader& h) : RowOutput(path, h) {
    std::fprintf(out(), "{\"header\":%s}}\n", header_json(h).c_str());
    std::fflush(out());
  }

 protected:
  void write_row(uint64_t scan, double time, const std::vector<float>& values, const std::vector<bool>& present) override {
    std::string line = "{\"scan\":" + std::to_string(scan) + ",\"t\":" + json_number(time);
    for (size_t c = 0; c < values.size(); ++c)
      line += "," + json_quote(header().labels[c]) + ":" + (present[c] ? json_number(values[c]) : "null");
    std::fprintf(out(), "%s}\n", line.c_str());
  }
  void write_gap(uint64_t scan, uint64_t lost) override {
    std::fprintf(out(), "{\"gap\":{\"before_scan\":%llu,\"lost\":%llu}}\n", static_cast<unsigned long long>(scan),
                 static_cast<unsigned long long>(lost));
  }
  void write_end(const ScanEnd& end) override { std::fprintf(out(), "{\"end\":%s}\n", end_json(end).c_str()); }
};

// Raw: the volts as 32-bit little-endian floats, sample after sample; FILE.json describes them.
class RawOutput : public ScanOutput {
 public:
  RawOutput(const std::string& path, const ScanHeader& h) : ScanOutput(path), file_(path, "wb"), header_(h) {}

  // The index is not used: samples are stored one after another, and a gap takes up no room in the
  // file.
  void samples(uint64_t, const float* values, uint32_t n) override {
    static_assert(sizeof(float) == 4 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "floats are written as they are");
    if (std::fwrite(values, sizeof(float), n, file_.get()) != n)
      throw HostError("writing " + path_ + " failed: " + std::strerror(errno));
    written_ += n;
  }
  // Records where the file's positions and the acquired indexes part: after 1000 written samples,
  // gap(1200, 200) notes at_sample 1000, acquired_index 1200 and lost 200.
  void gap(uint64_t first, uint64_t lost) override {
    gaps_ += std::string(gaps_.empty() ? "" : ",") + "{\"at_sample\":" + std::to_string(written_) +
             ",\"acquired_index\":" + std::to_string(first) + ",\"lost\":" + std::to_string(lost) + "}";
  }
  void close(const ScanEnd& end) override {
    // The data file is closed first; if that throws, no description is written for incomplete
    // data.
    file_.close();
    const std::string sidecar = path_ + ".json";
    OutputFile side(sidecar, "w");
    std::fprintf(side.get(), "%s,\"format\":\"float32le\",\"unit\":\"V\",\"gaps\":[%s],\"end\":%s}\n",
                 header_json(header_).c_str(), gaps_.c_str(), end_json(end).c_str());
    // Closed explicitly because the destructor would drop a write error.
    side.close();
  }
  // Counts whole scans: 7 samples on 2 channels are 3 rows. Without labels each sample counts as
  // one.
  uint64_t rows() const override { return written_ / (header_.labels.empty() ? 1 : header_.labels.size()); }

 private:
  OutputFile file_;
  ScanHeader header_;
  uint64_t written_ = 0;
  std::string gaps_;
};

}  // namespace

// The constructors open the file, so a path that cannot be created throws HostError here, before
// sampling data is passed in.
std::unique_ptr<ScanOutput> open_scan_output(ScanFormat format, const std::string& path, const ScanHeader& header) {
  switch (format) {
    case ScanFormat::kCsv:
      return std::make_unique<DelimitedOutput>(path, header, ',');
    case ScanFormat::kTsv:
      return std::make_unique<DelimitedOutput>(path, header, '\t');
    case ScanFormat::kJsonLines:
      return std::make_unique<JsonLinesOutput>(path, header);
    case ScanFormat::kRaw:
      // Checked before anything is opened, since the description's name is made from the file's
      // name.
      if (path == "-") throw UsageError("--format raw needs a file name: its description goes next to it");
      return std::make_unique<RawOutput>(path, header);
  }
  return nullptr;
}

}  // namespace lumdaq

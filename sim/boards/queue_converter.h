// The queue + FIFO analog converter of the 16-bit multifunction boards (Dravel, Kalvor and the
// boards built like them): a channel/range queue in RAM, a scan pointer that the board steps
// through by itself, a sample FIFO and the converter behind the multiplexer. A board model owns
// one and maps its registers onto it; what differs between boards (channel count, FIFO depth,
// resolution, full scale per range code) is the ConverterLayout.
//
// Queue: the range byte (bits 0-4 the range code with bit 4 unipolar, bit 5 differential) is
// written for every channel from the start to the stop channel. From channel c the scan goes on
// to c + 2 when c's entry is differential (its odd partner is skipped), else to c + 1; after the
// stop channel (or the pair that holds it) it goes back to the start channel, and a start above
// the stop wraps through the last channel to 0. A differential entry reads V(c) - V(c+1).
//
// Conversions: a software trigger converts the entry at the scan pointer; the sample reaches the
// FIFO after a settable number of status reads. In external-trigger mode a sample arrives after
// a settable number of status reads. A read of an empty FIFO returns the last sample again.
// Acquisitions take their samples from convert_next() directly (the kernel empties the FIFO).
//
// Codes: bipolar 2^(bits-1) + v / FS * 2^(bits-1), unipolar v / FS * 2^bits, rounded to
// nearest (or with a deterministic dither that makes 1000 consecutive conversions average to
// the exact value), clamped to the code range. Tag mode replaces each code by
// channel << 12 | (conversion index & 0xFFF), so tests can see the scan order in the data.
#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "signal_source.h"

namespace lumsim {

struct ConverterLayout {
  unsigned channels;         // multiplexer inputs
  unsigned fifo;             // FIFO depth in samples
  unsigned bits;             // converter resolution
  const double* full_scale;  // 32 entries: volts per range code (0: the code is not valid)
};

class QueueConverter {
 public:
  explicit QueueConverter(const ConverterLayout& layout);

  // ---- queue registers
  void set_start(unsigned channel);  // also resets the scan pointer
  void set_stop(unsigned channel);
  void write_range(uint8_t range_byte);  // every entry from start to stop
  void reset_scan();                     // clears the FIFO, the scan pointer back to the start

  // ---- conversions
  uint16_t convert_next();  // one conversion of the entry at the scan pointer, which then steps
  void software_trigger();  // one conversion into the FIFO (after the latency)
  void arm_external(bool on);  // external trigger mode on or off
  bool poll_empty();        // one status read: true while the FIFO is empty
  uint16_t pop();           // read of the data register

  // ---- inputs
  void set_signal(unsigned channel, const Signal& s);
  void set_voltage(unsigned channel, double volts);
  const Signal& signal(unsigned channel) const { return signals_[channel % signals_.size()]; }
  // An input that replaces the channel's signal (loop-back, calibration sources): returns true
  // and sets *volts to take over the channel.
  void set_input_override(std::function<bool(unsigned channel, double* volts)> f) { override_ = std::move(f); }
  double input_volts(unsigned channel) const;
  // The analog path between the multiplexer and the converter (offsets, gain, trims): takes
  // the input volts and the entry's range byte, returns the volts the converter sees.
  void set_front_end(std::function<double(double volts, uint8_t range_byte)> f) { front_end_ = std::move(f); }
  void set_dither(bool on) { dither_ = on; }
  bool dither() const { return dither_; }
  void set_tag(bool on) { tag_ = on; }
  // Status reads before a software-triggered sample is in the FIFO (default 0; UINT_MAX never).
  void set_latency(unsigned reads) { latency_ = reads; }
  // Status reads before an externally triggered sample arrives (default 0; UINT_MAX never).
  void set_external_reads(unsigned reads) { ext_reads_ = reads; }

  // ---- signal time
  void set_now(double seconds) { now_ = seconds; }
  void start_paced(double rate_hz);  // conversions then happen at t0 + index / rate
  void stop_paced() { paced_ = false; }

  // ---- state
  uint8_t range_byte(unsigned channel) const { return channel < range_.size() ? range_[channel] : 0; }
  unsigned scan_start() const { return start_; }
  unsigned scan_stop() const { return stop_; }
  unsigned scan_pointer() const { return ptr_; }
  unsigned next_channel(unsigned c) const;
  size_t fifo_count() const { return fifo_.size(); }
  bool fifo_empty() const { return fifo_.empty(); }
  uint64_t conversions() const { return conversions_; }
  unsigned triggers() const { return triggers_; }
  unsigned status_reads() const { return status_reads_; }
  const ConverterLayout& layout() const { return layout_; }
  // Full scale of a range byte (an invalid code converts with code 0's scale).
  double full_scale(uint8_t range_byte) const;
  uint16_t code_for(double volts, uint8_t range_byte) const;

 private:
  double signal_time() const;
  uint16_t sample(unsigned channel);

  ConverterLayout layout_;
  std::vector<Signal> signals_;
  std::vector<uint8_t> range_;
  std::function<bool(unsigned, double*)> override_;
  std::function<double(double, uint8_t)> front_end_;
  unsigned start_ = 0, stop_ = 0, ptr_ = 0;

  struct Pending {
    uint16_t word;
    unsigned remaining;  // status reads before the sample is in the FIFO (UINT_MAX: never)
  };
  std::deque<uint16_t> fifo_;
  std::deque<Pending> pending_;
  uint16_t last_ = 0;
  unsigned latency_ = 0, ext_reads_ = 0, ext_polls_ = 0;
  bool external_ = false, dither_ = false, tag_ = false;

  double now_ = 0, t0_ = 0, rate_ = 0;
  bool paced_ = false;
  uint64_t paced_index_ = 0;
  uint64_t conversions_ = 0;
  unsigned triggers_ = 0, status_reads_ = 0;
};

}  // namespace lumsim

// The Gorvath board's calibration circuit: the 10-bit serial measuring converter (SADC), the
// system-offset line, the command register and the trims.
//
//   0x16  write: trim result, a command word (below) stores its trim for the channel, range and kind
//   0x20  calibration lines, read/write: bit 0 SADC data out (read only), bit 1 SADC clock,
//         bit 2 SADC chip select (active low), bit 3 system offset (1 = on)
//   0x26  write: calibration command, selects what the SADC measures and applies a trial trim
//   0x28  read: status, bit 2 busy, bit 0 ready
//
// Command word: bits 15-12 range (0 = 0-5 V, 1 = 0-10 V, 2 = +/-5 V, 3 = +/-10 V), bits 11-9
// channel, bit 8 kind (1 offset trim, 0 gain trim), bits 7-0 trim.
//
// Status: every write to 0x12, 0x16 or 0x26 starts a settling cycle: busy for `busy_polls`
// reads of 0x28, then neither busy nor ready for `settle_polls` reads, then ready.
//
// SADC protocol: the falling edge of chip select latches a conversion and puts its most
// significant bit on the data line; each falling clock edge while selected shifts the next bit
// out. A reader that raises the clock, reads the data line and lowers the clock ten times thus
// gets the ten bits most significant first.
//
// What the SADC measures (integer counts, clamped to 0..1023), for the last command word:
// - system offset on: the reference of the channel and range, ref_offset for kind 1 and
//   ref_gain for kind 0, whatever the trims and codes;
// - system offset off, kind 1 (offset point): ref_offset + offset_error - offset_slope *
//   (trim - 128), one count less while the channel's code is 2047;
// - system offset off, kind 0 (gain point): ref_gain + gain_error + gain_slope * (trim - 128).
// So an offset trim of 128 + offset_error / offset_slope and a gain trim of 128 - gain_error /
// gain_slope bring the output onto the reference.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace lumsim {

class GorvathCalCircuit {
 public:
  static constexpr unsigned kPoints = 16;  // channel * 4 + range

  struct Point {
    int ref_offset = 500, ref_gain = 800;  // reference readings
    int offset_error = 0, gain_error = 0;  // the output's errors at trim 128
    int offset_slope = 1, gain_slope = 1;  // counts per trim step
    int drift = 0;  // moved in and out of both errors by each gain-trim result of this point, so that
                    // successive repetitions of the searches never agree
    int drift_sign = 1;
  };

  GorvathCalCircuit();

  bool claims(uint32_t offset) const;
  uint16_t read(uint32_t offset);
  void write(uint32_t offset, uint16_t value);
  // a write to the output control register also starts a settling cycle
  void control_written() { settle_start(); }
  // the data register of each channel (the offset point depends on code 2047)
  void set_code(unsigned channel, uint16_t code) { codes_[channel & 3] = code; }

  // ---- configuration
  Point& point(unsigned channel, unsigned range) { return points_[(channel & 3) * 4 + (range & 3)]; }
  unsigned busy_polls = 1, settle_polls = 1;
  bool never_ready = false;
  unsigned ready_cycles = ~0u;  // settling cycles that end ready; every later one never does
  int noise = 0;  // each conversion adds a deterministic -noise..+noise

  // ---- test view
  struct TrimWrite {
    unsigned channel, range, kind, trim;
  };
  const std::vector<TrimWrite>& trim_log() const { return trims_; }
  uint8_t trim(unsigned channel, unsigned range, unsigned kind) const;
  uint64_t conversions() const { return conversions_; }
  uint64_t status_polls() const { return polls_; }
  uint16_t command() const { return cmd_; }
  uint16_t lines() const { return lines_; }
  bool system_offset() const { return (lines_ & 8u) != 0; }
  // the value the next conversion would give (no noise)
  int measure() const;

 private:
  void settle_start();
  uint16_t convert();

  std::array<Point, kPoints> points_{};
  std::array<uint16_t, 4> codes_{};
  std::array<uint8_t, kPoints * 2> stored_{};  // (point * 2 + kind)
  std::vector<TrimWrite> trims_;
  uint16_t cmd_ = 0, lines_ = 0x04;            // chip select high at power-up
  uint16_t shift_ = 0;                         // bits still to shift out, most significant at bit 9
  unsigned polls_left_busy_ = 0, polls_left_settle_ = 0;
  unsigned cycles_ = 0;
  uint64_t conversions_ = 0, polls_ = 0;
};

}  // namespace lumsim

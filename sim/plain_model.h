// The plain register file model: reads return what was last written (0 at first). It also
// serves two digital output ports through the kernel (request 0x6301), produces a counting
// sample sequence for acquisitions and records what the acquisition engine told it, so that
// the simulated kernel driver can be tested without a real board model.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "board_model.h"

namespace lumsim {

class PlainModel : public BoardModel {
 public:
  uint32_t read(uint32_t offset, unsigned width) override;
  void write(uint32_t offset, unsigned width, uint32_t value) override;

  // Samples count up from `next_sample` (wrapping at 16 bits).
  uint16_t convert_next() override { return next_sample++; }
  void acquisition_started(const AcqStart& a) override {
    starts.push_back(a);
    source_bits = true;
  }
  void acquisition_stopped(bool keep_source_bits) override {
    ++stops;
    if (!keep_source_bits) source_bits = false;
  }
  double pacer_rate_hz() const override { return pacer_hz; }
  uint32_t half_fifo() const override { return half_fifo_samples; }
  bool deferred_transfer() const override { return deferred; }
  bool bufsize_in_bytes() const override { return bytes; }
  void output_sample(uint16_t word) override { written.push_back(word); }

  unsigned do_ports() const override { return unsigned(outputs.size()); }
  uint8_t do_get(unsigned port) const override { return outputs.at(port); }
  void do_set(unsigned port, uint8_t value) override { outputs.at(port) = value; }

  void time_advanced(uint64_t now_usec, uint64_t delta_usec) override {
    last_now_usec = now_usec;
    elapsed_usec += delta_usec;
  }

  std::array<uint8_t, 4096> regs{};
  std::array<uint8_t, 2> outputs{{0xA5, 0x5A}};  // nonzero, so read-back is told from a shadow
  uint16_t next_sample = 0;
  double pacer_hz = 0.0;
  uint32_t half_fifo_samples = 0;
  bool deferred = false;        // samples wait in the kernel until 0x610B
  bool bytes = false;           // bufsize of interrupt starts counts bytes
  std::vector<uint16_t> written;  // waveform output, in order
  std::vector<AcqStart> starts;
  int stops = 0;
  bool source_bits = false;  // set while the engine considers the board converting
  uint64_t last_now_usec = 0, elapsed_usec = 0;
};

}  // namespace lumsim

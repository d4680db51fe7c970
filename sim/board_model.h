// The interface between the simulated kernel driver and a board model.
//
// The kernel core owns descriptors, logs, faults, events and the acquisition engine; a board
// model owns the registers and whatever sits behind them (converter, multiplexer, timer, outputs).
// Every call into a model is made with the device's lock held.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumsim {

// What the engine tells a board when an acquisition starts.
struct AcqStart {
  unsigned long code = 0;     // 0x6105, 0x6106 or 0x6107
  uint16_t trig_src = 0;      // 0 internal pacer, 1 external trigger
  uint16_t divisor1 = 0, divisor2 = 0;
  uint32_t samplerate = 0;
  bool cyclic = false;
};

class BoardModel {
 public:
  virtual ~BoardModel() = default;

  // Register access at an offset from the I/O base; width is 1, 2 or 4 bytes.
  virtual uint32_t read(uint32_t offset, unsigned width) = 0;
  virtual void write(uint32_t offset, unsigned width, uint32_t value) = 0;

  // Acquisition: the next conversion of the programmed scan, as the raw word the FIFO holds.
  virtual uint16_t convert_next() { return 0; }
  virtual void acquisition_started(const AcqStart&) {}  // e.g. set the conversion-source bits
  // An errno when the board's registers are not ready for this start (0: it may run).
  virtual int refuse_start(const AcqStart&) const { return 0; }
  virtual void acquisition_stopped(bool keep_source_bits) { (void)keep_source_bits; }
  // Samples per second the board's pacer is programmed for (0 when unknown).
  virtual double pacer_rate_hz() const { return 0.0; }
  // Samples per FIFO half (the engine's interrupt block).
  virtual uint32_t half_fifo() const { return 0; }
  // How acquired samples reach the caller: false writes them straight into the caller's buffer;
  // true keeps them in a kernel buffer until request 0x610B copies a window of it across.
  virtual bool deferred_transfer() const { return false; }
  // The same, for a board that keeps only some acquisitions (its DMA, say) in a kernel buffer:
  // asked with the start request's code.
  virtual bool deferred_transfer_for(unsigned long start_code) const {
    (void)start_code;
    return deferred_transfer();
  }
  // True when the interrupt request's bufsize counts bytes rather than samples.
  virtual bool bufsize_in_bytes() const { return false; }
  // Waveform output (0x620B): one sample word leaves the caller's buffer for the converters.
  virtual void output_sample(uint16_t word) { (void)word; }

  // Digital outputs written and read back through the kernel (request 0x6301).
  virtual unsigned do_ports() const { return 0; }
  virtual uint8_t do_get(unsigned port) const { (void)port; return 0; }
  virtual void do_set(unsigned port, uint8_t value) { (void)port; (void)value; }

  // Time passes (virtual clock advance or real time): counters and signal sources follow.
  virtual void time_advanced(uint64_t now_usec, uint64_t delta_usec) { (void)now_usec; (void)delta_usec; }

  // USB control transfer (request 0x6B01), for the USB module models. An IN transfer
  // (request_type bit 7 set) fills `length` bytes at `data`, an OUT transfer takes them.
  // Returns 0, or the errno the request fails with (ENOTTY: the board has no USB channel).
  virtual int usb_control(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                          uint16_t length, uint8_t* data) {
    (void)request_type; (void)request; (void)value; (void)index; (void)length; (void)data;
    return ENOTTY;
  }

  // Properties the kernel driver serves for this board (requests 0x6A01/0x6A02), besides the
  // board-ID switch every node has: identifier and value.
  virtual std::vector<std::pair<uint16_t, std::vector<uint8_t>>> kernel_properties() const { return {}; }

  // Configured for a tool or a demo (from LUMDAQ_SIM) rather than a test: give the inputs that
  // tests set themselves a lively default (an input frequency on the counter, say).
  virtual void use_demo_defaults() {}

  // One line describing the board state, for `lumdaq` and test failure messages.
  virtual std::string describe() const { return std::string(); }
};

// A model that can be configured on a node.
struct ModelInfo {
  const char* name;          // name used in LUMDAQ_SIM ("taviro", "plain", ...)
  uint32_t device_type;      // deviceID the kernel reports by default
  uint32_t iolength;         // size of the register window
  const char* description;   // one line for `lumdaq list --models`
  std::unique_ptr<BoardModel> (*make)(uint32_t device_type);
};
// Every known model (sim/boards/registry.cpp).
const std::vector<ModelInfo>& models();
const ModelInfo* find_model(const std::string& name);

// The plain register file: reads return what was last written (0 at first).
std::unique_ptr<BoardModel> make_plain_model(uint32_t device_type);

}  // namespace lumsim

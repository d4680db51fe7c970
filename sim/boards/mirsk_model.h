// The Mirsk and Nevrel USB multifunction modules, as their firmware answers vendor requests.
//
// Forms: the first Mirsk form (BOARD_MIRSK_A: big-endian wire, 12-bit, no channel pairs, no
// board clock request), Mirsk (BOARD_MIRSK: little-endian, 12-bit, pairs, 4/9) and Nevrel
// (BOARD_NEVREL: little-endian, 16-bit, unipolar ranges). The module has 16 analog inputs
// (pairs 2k/2k+1 read differentially when the channel configuration marks them), two analog
// outputs, one digital input and one digital output port, counter 0 (events, frequency) and
// counter 1 (pulses).
//
// Requests (group/command; payload offsets in bytes, fields in the form's wire order):
//   1/1   {0 port, 2 size, 4 data32}        port 0 and size 1, else status 2; latch = data & 0xFF
//   1/2   {0 port, 2 size} -> 1/3 {0 ret32 (2: port != 0), 4 size (echo), 8 data32 = latch}
//   1/4   {0 port, 2 size} -> 1/5 as 1/3 with the input byte
//   2/1   {0 chan, 2 gain[, 4 chancfg]}     chan < 16, gain valid for the form, else status 2
//   2/2   {0 chan, 2 trig} -> 2/3 {0 ret32 (1: no 2/2 before), 4 code32}
//   2/4   {0 start, 2 num, 4 trig[, 6 stop]} -> 2/5 {0 ret32, 4 code32[16]} in logical order;
//         ret 2 for num outside 1..16, 3 for a stop input that does not close the scan
//   2/6   {0 start, 2 num[, 4 chancfg, 6 stop], gains[16] at 4 (A) or 8}
//   2/7   arm one input {0 chan, 2 gain, 4 ext, 6 divisor, 8 conv32, 12 cyclic, 16 rate32,
//         20 chancfg}: chan < 16, gain valid, conv nonzero and even, else status 2
//   2/9   arm a scan {0 start, 2 num, 4 ext, 6 divisor, 8 conv32, 12 cyclic, 16 rate32, then
//         gains[16] at 20 (A) or 20 chancfg, 22 stop, gains[16] at 24}: num 1..16, gains valid
//         (else 2), stop closing the scan (else 3); gains beyond num must be 0
//   2/48  start converting (M, N): samples flow once the kernel runs the acquisition too
//   2/8   stop converting; M: a missed stop (test control) keeps converting and sets bit 0 of
//         127/14 until the next 2/8; A: the firmware drains k blocks, one per 2/11, and the
//         kernel reports the end only when they are gone
//   2/11  drain one block (A)
//   2/10  {0 timer clock, 2 divisor, 4 rate32} stored
//   3/1   {0 chan, 2 ref, 4 range}          chan <= 1, ref 0, range 0..4, else status 2
//   3/2   {0 chan, 2 code}                  chan <= 1, else status 2
//   4/1   {0 counter}   start counting edges on counter 0
//   4/2   {0 counter} -> 4/3 {0 ret32, 4 count32, 8 overflow16}
//   4/4   {0 counter}   counter <= 1, else status 2; stops and clears that counter
//   4/5   {0 counter, 4 p, 8 N/2, 12 N}     always little-endian (the host sends it unconverted)
//   4/6   {0 counter, 4 ctx0 (a 16-bit 15000 in the first two bytes), 8, 12}
//   4/7   {0 counter} -> 4/8 {0 RetCode, 4 c0, 8 c1, 12 c2}, always little-endian
//   4/9   -> {0 base clock32}              M and N only
//   127/5 -> 64 bytes of version text
//   127/14 -> {0 flags32}                  M only
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "acq_gate.h"
#include "usb_firmware.h"

namespace lumsim {

class MirskModel : public UsbFirmware, public AcquisitionGate {
 public:
  explicit MirskModel(UsbForm form);

  // ---- test controls: inputs
  void set_input(unsigned input, double volts);
  // wire analog output `ao` to input `ai` (-1: disconnect the input)
  void wire_loopback(int ao, unsigned ai);
  void set_di(uint8_t v);
  void fire_edges(uint32_t n);             // edges on counter 0's input
  void set_event_overflow(uint16_t v);
  void set_freq_words(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t ret = 0);
  // the words a signal of `hz` on counter 0 gives: edges in a 10000-tick gate from 1 kHz up,
  // below that the period in clock ticks (c2 = 1)
  void set_input_frequency(double hz);
  void set_base_clock(uint32_t hz);
  void set_version(const uint8_t (&text)[64]);
  void set_stop_flags(uint32_t flags);
  // paced acquisition: every sample is (input << 8) | (sample index & 0xFF) instead of a conversion
  void set_pattern(bool on);
  void fire_clock(uint32_t edges);         // edges of the external conversion clock
  void set_drain_blocks(uint32_t k);       // blocks the first form drains after a stop
  void miss_next_stop();                   // the next 2/8 does not stop the module (M)

  // ---- test observations
  double meter(unsigned ao) const;         // output voltage
  uint8_t do_latch() const;
  uint16_t input_gain(unsigned input) const;
  uint16_t chan_config() const;
  int ao_range(unsigned ao) const;         // -1 until configured
  uint16_t ao_code(unsigned ao) const;
  uint32_t event_count() const;
  bool event_running() const;
  struct Pulse {
    bool running;
    uint32_t p, half, n;
  };
  Pulse pulse() const;
  bool freq_running() const;
  uint32_t freq_context0() const;          // the 32-bit slot as received (little-endian host value)
  int last_reset() const;                  // counter of the last 4/4 (-1: none)
  struct Pacer {
    uint16_t clock, divisor;
    uint32_t rate;
  };
  Pacer pacer() const;
  enum class Armed : uint8_t { None, Single, Scan };
  Armed armed() const;
  bool converting() const;                 // armed, started, and the kernel runs the acquisition
  uint32_t drain_left() const;
  unsigned bits() const { return form() == UsbForm::N ? 16u : 12u; }

  // the code a conversion of `input` gives at `gain` now
  uint32_t convert(unsigned input, uint16_t gain) const;
  std::string describe() const override;
  void use_demo_defaults() override;

  // ---- acquisition (the engine's side)
  uint16_t convert_next() override;
  void acquisition_started(const AcqStart& a) override;
  void acquisition_stopped(bool keep_source_bits) override;
  double pacer_rate_hz() const override;
  uint32_t half_fifo() const override { return 512; }
  bool sample_ready() override;
  bool draining() const override;

 protected:
  uint32_t handle_out(uint8_t group, uint16_t command, const uint8_t* p, uint16_t len) override;
  bool handle_in(uint8_t group, uint16_t command, uint8_t* p, uint16_t len) override;

 private:
  struct State;
  bool gain_valid(uint32_t gain) const;
  double input_volts(unsigned input) const;
  bool paired(unsigned input) const;
  unsigned scan_stop(unsigned start, unsigned num) const;
  uint32_t arm(bool scan, const uint8_t* p);
  State* s_;
};

std::unique_ptr<BoardModel> make_mirsk_model(uint32_t device_type);

}  // namespace lumsim

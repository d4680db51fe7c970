// The Ostrav USB thermocouple module, as its firmware answers vendor requests (all fields
// big-endian) and as its kernel driver reports the cold-junction sensor (0x6A01, property 8).
//
// Eight differential inputs, each carrying a voltage, a loop current (read on gain code 0x1F)
// or a thermocouple whose hot end is at a set temperature and whose cold end is at the
// terminals; an open thermocouple reads up-scale and reports burn-out. One digital input and one
// digital output port; 1024 words of non-volatile memory; a version text.
//
// Requests (group/command; payload offsets in bytes):
//   1/1   {0 port, 2 size, 4 data32}          latch = data & 0xFF; status 2 unless port 0, size 1
//   1/2   {0 port, 2 size} -> 1/3 {0 ret32, 4 size, 8 data: 00 vv 00 00}
//   1/4   {0 port, 2 size} -> 1/5 as 1/3 with the input byte
//   2/4   {0 start, 2 num, 4 trig}            arm conversions; status 2 for num outside 1..8
//   2/5   -> {0 ready32, 4 code32[16]}        ready 0 for the first `ready_polls` polls (or always)
//   2/6   {0 start, 2 num, 4 gains[16]}       per input, wrapping 7 -> 0; 255 keeps the input's gain
//   2/35  -> {0 sensor code32, 4 status32}    status 0 for the first `cjc_polls` polls
//   2/36  reset the cold-junction error state; 2/37 {0 code32} store the correction (low 16 bits)
//   2/48, 2/49  start / reset conversions
//   2/64  {0 code, 2 start, 4 num} -> 2/65 {0 ret32, 4 status32[8]}
//   2/66  {0 status32[8], 32 code, 34 start, 36 num, 38 pad}
//         codes 0x210 gain index, 0x220 burn-out enable, 0x230 burn-out (open inputs), 0x240 action
//   5/33 restore, 5/34 full, 5/35 zero (gain code), 5/38 finish: recorded, status 0
//   16/16 {0 addr} -> 16/17 {0 data32, 4 error32}; 16/18 {0 data32, 4 addr, 6 pad}
//   127/5 -> 64 bytes of version text
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel_property_source.h"
#include "thermocouple_emf.h"
#include "usb_firmware.h"

namespace lumsim {

class OstravModel : public UsbFirmware, public KernelPropertySource {
 public:
  OstravModel();

  // ---- test controls: inputs
  void set_input_volts(unsigned input, double volts);
  void set_input_current(unsigned input, double milliamps);
  void set_thermocouple(unsigned input, Thermocouple type, double hot_celsius);
  void set_open(unsigned input, bool open);      // a burnt-out thermocouple
  void set_terminals(double celsius);            // the cold junction
  void set_sensor_bias(double celsius);          // what the cold-junction sensor reads too much
  void set_di(uint8_t v);
  void set_ready_polls(unsigned n);              // 2/5 polls answered "not ready" per conversion
  void set_never_ready(bool on);
  void set_cjc_polls(unsigned n);                // 2/35 polls answered with status 0
  void set_cjc_count(uint16_t n);                // the count word of property 8
  void set_cjc_empty_queries(unsigned n);        // the next n property-8 queries report no samples
  void set_cjc_fail(int err);                    // property 8 fails with this errno (0: answers)
  void set_stored_correction(uint16_t code);
  void set_ee_word(uint16_t addr, uint32_t v);

  // ---- test observations
  uint16_t input_gain(unsigned input) const;
  uint16_t stored_correction() const;
  uint8_t do_latch() const;
  uint32_t channel_status(uint16_t code, unsigned input) const;
  uint32_t ee_word(uint16_t addr) const;
  struct CalCommands {
    int zero, full, finish, restore;             // how many of each
    uint16_t last_gain;
  };
  CalCommands cal_commands() const;
  bool converting() const;

  // the code a conversion of `input` gives now
  uint16_t convert(unsigned input) const;
  // the code the cold-junction sensor shows now
  uint16_t sensor_code() const;

  bool kernel_property(uint16_t id, std::vector<uint8_t>* value, int* err) override;
  std::string describe() const override;
  void use_demo_defaults() override;

 protected:
  uint32_t handle_out(uint8_t group, uint16_t command, const uint8_t* p, uint16_t len) override;
  bool handle_in(uint8_t group, uint16_t command, uint8_t* p, uint16_t len) override;

 private:
  struct State;
  State* s_;
};

std::unique_ptr<BoardModel> make_ostrav_model(uint32_t device_type);

}  // namespace lumsim

/*
 * Simulates the firmware of an 8-input thermocouple and voltage module over vendor requests. Test
 * controls set the physical side (signals, terminal temperature, open inputs, delays), handle_out
 * stores settings or starts an operation, and handle_in computes the answer from the stored state
 * when it is asked. Several replies therefore depend on an earlier request: 2/5 needs 2/4, 2/65
 * uses the selection from 2/64, and 16/17 the address from 16/16. The cold-junction sensor is
 * reachable two ways, through request 2/35 and through kernel_property, and both use
 * sensor_code().
 */
#include "ostrav_model.h"

#include <cmath>
#include <cstdio>

#include "lumdevice.h"

namespace lumsim {

namespace {

enum class Signal : uint8_t { Volts, Current, Couple };

struct InputRange {
  uint16_t code;
  // convert() scales by max alone and looks at min just for its sign; this works because the
  // bipolar ranges are symmetric.
  double min, max;  // volts (mA for the current input)
};

// The module's input ranges by gain code.
constexpr InputRange kRanges[] = {
    {0x08, 0.0, 0.015}, {0x0A, 0.0, 0.050}, {0x0B, 0.0, 0.100},   {0x0D, 0.0, 0.500},
    {0x0E, 0.0, 1.0},   {0x0F, 0.0, 2.5},   {0x12, -0.05, 0.05},  {0x22, -0.078, 0.078},
    {0x28, 0.0, 0.019}, {0x11, -0.022, 0.022}, {0x18, 0.0, 0.015}, {0x19, 0.0, 0.022},
    {0x1D, 0.0, 0.5},   {0x1F, 0.0, 20.0},
};

// Gives null for a code outside the table, which 2/6 uses to reject a gain and convert() to answer
// 0.
const InputRange* range_of(uint16_t code) {
  for (const InputRange& r : kRanges)
    if (r.code == code) return &r;
  return nullptr;
}

// the channel-status words' blocks (the burn-out enables are kept, not acted on)
[[maybe_unused]] constexpr uint16_t kChlGainIndex = 0x210, kChlBurnoutEnable = 0x220, kChlBurnout = 0x230,
                                    kChlAction = 0x240;
constexpr size_t kEeWords = 1024;

}  // namespace

// Everything the module remembers, shared by every process that talks to it.
struct OstravModel::State {
  Signal kind[8];
  // The unit follows kind[], so the setters write both under one lock.
  double value[8];           // volts, mA, or the hot-end temperature
  Thermocouple couple[8];
  bool open[8];
  uint16_t gain[8];
  double terminals, bias;
  // conversions asked for by 2/4
  bool scan_pending;
  uint16_t scan_start, scan_num;
  // ready_polls is the setting; polls_left is the countdown that 2/4 reloads from it.
  unsigned ready_polls, polls_left;
  bool never_ready;
  unsigned cjc_polls, cjc_polls_left;
  uint16_t cjc_count;
  // Number of coming kernel_property queries that report a count of 0.
  unsigned cjc_empty;
  int cjc_err;
  uint16_t correction;
  bool converting;
  // channel status words
  uint32_t status_words[4][8];  // by (code - 0x210) >> 4
  uint16_t chl_code, chl_start, chl_num;
  // digital ports
  uint8_t do_latch, di_value;
  // calibration commands
  OstravModel::CalCommands cal;
  // memory
  uint16_t ee_addr;
  uint32_t ee[kEeWords];
  uint8_t version[64];
};

OstravModel::OstravModel() : UsbFirmware(UsbForm::O), s_(usb_shared_new<State>()) {
  s_->terminals = 25.0;
  s_->ready_polls = 1;
  s_->cjc_polls = 1;
  s_->cjc_count = 5;
  s_->correction = 0x8000;  // 0 degrees on the +-10 scale
  std::snprintf(reinterpret_cast<char*>(s_->version), sizeof s_->version, "%s", "Lumetric Ostrav firmware 1.03");
}

// ------------------------------------------------------------------ analog model

uint16_t OstravModel::sensor_code() const {
  // the sensor gives 1 mV per kelvin on the 0..0.5 V range
  const double code = std::floor((s_->terminals + s_->bias + 273.15) * 65536.0 / 500.0 + 0.5);
  // Clamped before the cast, since converting an out-of-range double to uint16_t is undefined. At
  // 25 C with no bias the code is 298.15 * 131.072 + 0.5, floored to 39079.
  return uint16_t(std::fmin(std::fmax(code, 0.0), 65535.0));
}

// Computes the code from the present signal and gain, so a changed input shows up in the next read
// without a new 2/4.
uint16_t OstravModel::convert(unsigned input) const {
  UsbSharedLock lk(const_cast<OstravModel*>(this)->state_mutex());
  input &= 7;
  if (s_->open[input]) return 0xFFFF;  // an open input reads up-scale
  const InputRange* r = range_of(s_->gain[input]);
  if (r == nullptr) return 0;
  double v = s_->value[input];
  // A couple yields the difference between the hot-end and terminal voltages, in mV, hence the
  // division to volts. With both ends at the same temperature the input sees 0 V.
  if (s_->kind[input] == Signal::Couple)
    v = (thermocouple_mv(s_->couple[input], v) - thermocouple_mv(s_->couple[input], s_->terminals)) / 1000.0;
  const bool current_range = r->code == 0x1F;
  // A mismatch in either direction reads as zero: a current source on a voltage range, or a
  // voltage or couple on 0x1F. That is code 0 on a unipolar range but 32768 on a bipolar one.
  if (current_range != (s_->kind[input] == Signal::Current)) v = 0.0;  // the jumper decides what is seen
  // Bipolar codes are offset binary around 32768. Examples: 0.25 V on 0..0.5 V gives 32768, and 12
  // mA on 0..20 mA gives 39321.6, rounded to 39322. Exact full scale gives 65536, which the clamp
  // below brings to 65535.
  double x = r->min < 0.0 ? 32768.0 + 32768.0 * v / r->max : 65536.0 * v / r->max;
  x = std::floor(x + 0.5);
  return uint16_t(std::fmin(std::fmax(x, 0.0), 65535.0));
}

// ------------------------------------------------------------------ requests

uint32_t OstravModel::handle_out(uint8_t group, uint16_t command, const uint8_t* p, uint16_t len) {
  (void)len;
  const UsbWire& w = wire();
  if (group == 1 && command == 1) {
    if (w.get16(p, 0) != 0 || w.get16(p, 2) != 1) return 2;
    s_->do_latch = uint8_t(w.get32(p, 4));
    return 0;
  }
  if (group == 2 && command == 4) {
    const uint16_t start = w.get16(p, 0), num = w.get16(p, 2);
    // start + num may pass 8, because the scan wraps: start 6 with num 4 covers inputs 6, 7, 0, 1.
    if (num == 0 || num > 8 || start > 7) return 2;
    s_->scan_pending = true;
    s_->scan_start = start;
    s_->scan_num = num;
    s_->polls_left = s_->ready_polls;
    return 0;
  }
  if (group == 2 && command == 6) {
    const uint16_t start = w.get16(p, 0), num = w.get16(p, 2);
    if (num == 0 || num > 8 || start > 7) return 2;
    for (uint16_t i = 0; i < num; ++i) {
      const uint16_t g = w.get16(p, 4 + 2 * i);
      // 255 leaves that input's gain as it was.
      if (g == 255) continue;
      // Entries are applied one by one, so when a later code is rejected with status 2 the gains
      // before it have already changed.
      if (range_of(g) == nullptr) return 2;
      s_->gain[(start + i) % 8] = g;
    }
    return 0;
  }
  if (group == 2 && command == 37) {
    s_->correction = uint16_t(w.get32(p, 0));
    return 0;
  }
  if (group == 2 && (command == 48 || command == 49)) {
    s_->converting = command == 48;
    return 0;
  }
  // Stored unchecked; 2/65 tests the code and bounds the count when it builds the reply.
  if (group == 2 && command == 64) {
    s_->chl_code = w.get16(p, 0);
    s_->chl_start = w.get16(p, 2);
    s_->chl_num = w.get16(p, 4);
    return 0;
  }
  if (group == 2 && command == 66) {
    // The eight 32-bit values come first, in bytes 0 to 31, so the selection fields follow at 32.
    const uint16_t code = w.get16(p, 32), start = w.get16(p, 34), num = w.get16(p, 36);
    // Only 0x210, 0x220, 0x230 and 0x240 pass, which keeps the index (code - 0x210) >> 4 within
    // 0..3; 0x230 gives 2.
    if (code < kChlGainIndex || code > kChlAction || (code & 0xF) || start > 7 || num > 8) return 2;
    for (uint16_t i = 0; i < num; ++i) s_->status_words[(code - kChlGainIndex) >> 4][(start + i) % 8] = w.get32(p, 4u * i);
    return 0;
  }
  if (group == 5) {
    if (command == 33) ++s_->cal.restore;
    if (command == 34 || command == 35) {
      s_->cal.last_gain = w.get16(p, 0);
      ++(command == 34 ? s_->cal.full : s_->cal.zero);
    }
    if (command == 38) ++s_->cal.finish;
    return 0;
  }
  // The address stays put until the next 16/16, so repeated 16/17 reads return the same word.
  // 16/18 carries its own address and leaves this one alone.
  if (group == 16 && command == 16) {
    s_->ee_addr = w.get16(p, 0);
    return 0;
  }
  if (group == 16 && command == 18) {
    const uint16_t addr = w.get16(p, 4);
    if (addr >= kEeWords) return 2;
    s_->ee[addr] = w.get32(p, 0);
    return 0;
  }
  // Requests matched by no branch above also end here and report success.
  return 0;  // 1/2, 1/4, 2/36: nothing to remember
}

bool OstravModel::handle_in(uint8_t group, uint16_t command, uint8_t* p, uint16_t len) {
  (void)len;
  const UsbWire& w = wire();
  if (group == 1 && (command == 3 || command == 5)) {
    w.put32(p, 0, 0);
    w.put16(p, 4, 1);
    w.put16(p, 8, command == 3 ? s_->do_latch : s_->di_value);  // the byte as a 16-bit value: 00 vv
    return true;
  }
  if (group == 2 && command == 5) {
    // With ready_polls at 1, the first 2/5 after a 2/4 answers 0 and the second delivers codes.
    // The scan stays pending afterwards, so further 2/5 requests convert again without another
    // 2/4.
    if (!s_->scan_pending || s_->never_ready || s_->polls_left > 0) {
      if (s_->polls_left > 0) --s_->polls_left;
      w.put32(p, 0, 0);  // not ready
      return true;
    }
    w.put32(p, 0, 1);
    for (uint16_t i = 0; i < s_->scan_num; ++i) w.put32(p, 4 + 4 * i, convert((s_->scan_start + i) % 8));
    return true;
  }
  // The sensor code is sent either way; the second word tells whether it counts as ready. Each
  // ready answer restarts the countdown, so with cjc_polls at 1 the answers alternate between 0
  // and 1.
  if (group == 2 && command == 35) {
    w.put32(p, 0, sensor_code());
    if (s_->cjc_polls_left > 0) {
      --s_->cjc_polls_left;
      w.put32(p, 4, 0);
    } else {
      w.put32(p, 4, 1);
      s_->cjc_polls_left = s_->cjc_polls;
    }
    return true;
  }
  if (group == 2 && command == 65) {
    w.put32(p, 0, 0);
    const uint16_t code = s_->chl_code;
    if (code < kChlGainIndex || code > kChlAction || (code & 0xF)) {
      w.put32(p, 0, 2);
      return true;
    }
    for (uint16_t i = 0; i < s_->chl_num && i < 8; ++i) {
      const unsigned in = (s_->chl_start + i) % 8u;
      // Burn-out is read live from the open-input state, so words written to 0x230 by 2/66 are
      // kept but not returned here.
      const uint32_t v = code == kChlBurnout ? uint32_t(s_->open[in]) : s_->status_words[(code - kChlGainIndex) >> 4][in];
      w.put32(p, 4 + 4 * i, v);
    }
    return true;
  }
  if (group == 16 && command == 17) {
    // An address past the end reads as 0 with status 1 in the second word.
    w.put32(p, 0, s_->ee_addr < kEeWords ? s_->ee[s_->ee_addr] : 0);
    w.put32(p, 4, s_->ee_addr < kEeWords ? 0 : 1);
    return true;
  }
  if (group == 127 && command == 5) {
    std::memcpy(p, s_->version, 64);
    return true;
  }
  return false;
}

// Returns false for an id it does not handle. True with *err set means the query was recognised
// but failed, and value is then left untouched.
bool OstravModel::kernel_property(uint16_t id, std::vector<uint8_t>* value, int* err) {
  if (id != 8) return false;
  UsbSharedLock lk(state_mutex());
  *err = s_->cjc_err;
  if (*err) return true;
  // Layout of the 14-byte value: five sensor readings, the correction code, then the count. The
  // words are in host byte order, not passed through wire().
  uint16_t words[7];
  for (int i = 0; i < 5; ++i) words[i] = sensor_code();
  words[5] = s_->correction;
  words[6] = s_->cjc_count;
  // The readings are still filled in; only the count drops to 0, and each query uses up one of the
  // set number.
  if (s_->cjc_empty > 0) {
    --s_->cjc_empty;
    words[6] = 0;
  }
  value->assign(reinterpret_cast<uint8_t*>(words), reinterpret_cast<uint8_t*>(words) + sizeof words);
  return true;
}

// ------------------------------------------------------------------ test controls

void OstravModel::set_input_volts(unsigned input, double volts) {
  UsbSharedLock lk(state_mutex());
  s_->kind[input & 7] = Signal::Volts;
  s_->value[input & 7] = volts;
}
void OstravModel::set_input_current(unsigned input, double milliamps) {
  UsbSharedLock lk(state_mutex());
  s_->kind[input & 7] = Signal::Current;
  s_->value[input & 7] = milliamps;
}
void OstravModel::set_thermocouple(unsigned input, Thermocouple type, double hot_celsius) {
  UsbSharedLock lk(state_mutex());
  s_->kind[input & 7] = Signal::Couple;
  s_->couple[input & 7] = type;
  s_->value[input & 7] = hot_celsius;
}
void OstravModel::set_open(unsigned input, bool open) { UsbSharedLock lk(state_mutex()); s_->open[input & 7] = open; }
void OstravModel::set_terminals(double celsius) { UsbSharedLock lk(state_mutex()); s_->terminals = celsius; }
void OstravModel::set_sensor_bias(double celsius) { UsbSharedLock lk(state_mutex()); s_->bias = celsius; }
void OstravModel::set_di(uint8_t v) { UsbSharedLock lk(state_mutex()); s_->di_value = v; }
// Takes effect at the next 2/4; a countdown already running is not changed.
void OstravModel::set_ready_polls(unsigned n) { UsbSharedLock lk(state_mutex()); s_->ready_polls = n; }
void OstravModel::set_never_ready(bool on) { UsbSharedLock lk(state_mutex()); s_->never_ready = on; }
void OstravModel::set_cjc_polls(unsigned n) {
  UsbSharedLock lk(state_mutex());
  s_->cjc_polls = n;
  // Reloading the countdown makes the new delay apply to the very next 2/35.
  s_->cjc_polls_left = n;
}
void OstravModel::set_cjc_count(uint16_t n) { UsbSharedLock lk(state_mutex()); s_->cjc_count = n; }
void OstravModel::set_cjc_empty_queries(unsigned n) { UsbSharedLock lk(state_mutex()); s_->cjc_empty = n; }
void OstravModel::set_cjc_fail(int err) { UsbSharedLock lk(state_mutex()); s_->cjc_err = err; }
void OstravModel::set_stored_correction(uint16_t code) { UsbSharedLock lk(state_mutex()); s_->correction = code; }
void OstravModel::set_ee_word(uint16_t addr, uint32_t v) {
  UsbSharedLock lk(state_mutex());
  if (addr < kEeWords) s_->ee[addr] = v;
}

uint16_t OstravModel::input_gain(unsigned input) const { return s_->gain[input & 7]; }
uint16_t OstravModel::stored_correction() const { return s_->correction; }
uint8_t OstravModel::do_latch() const { return s_->do_latch; }
uint32_t OstravModel::channel_status(uint16_t code, unsigned input) const {
  if (code == kChlBurnout) return s_->open[input & 7];
  // The mask keeps the index inside the table even for a code outside the four blocks.
  return s_->status_words[((code - kChlGainIndex) >> 4) & 3][input & 7];
}
uint32_t OstravModel::ee_word(uint16_t addr) const { return addr < kEeWords ? s_->ee[addr] : 0; }
OstravModel::CalCommands OstravModel::cal_commands() const { return s_->cal; }
bool OstravModel::converting() const { return s_->converting; }

std::string OstravModel::describe() const {
  char buf[160];
  std::snprintf(buf, sizeof buf, "Ostrav: terminals %.2f C, correction code %u, DO 0x%02X, DI 0x%02X", s_->terminals,
                unsigned(s_->correction), unsigned(s_->do_latch), unsigned(s_->di_value));
  return buf;
}

// Sets signals only; what they read as still depends on the gains sent by 2/6.
void OstravModel::use_demo_defaults() {
  // a type K thermocouple at 100 C on input 0, a J at 300 C on input 1, 12 mA on input 7
  set_thermocouple(0, Thermocouple::K, 100.0);
  set_thermocouple(1, Thermocouple::J, 300.0);
  set_input_volts(2, 0.25);
  set_input_current(7, 12.0);
  set_di(0x5A);
}

std::unique_ptr<BoardModel> make_ostrav_model(uint32_t) { return std::make_unique<OstravModel>(); }

}  // namespace lumsim

/*
 * Simulates the firmware of a USB measuring module with sixteen analog inputs, two analog outputs,
 * digital ports and counters. Requests come in pairs: handle_out() stores what was asked in State,
 * and a later handle_in() computes or returns the answer, as with 2/2 followed by 2/3. Paced
 * acquisition needs an arm request, a kernel start of the same kind and, except on form A, request
 * 2/48; then sample_ready() and convert_next() deliver samples until a stop. The state is shared
 * between processes, so the acquisition hooks and test controls reach it under state_mutex().
 */
#include "mirsk_model.h"

#include <cmath>
#include <cstdio>

#include "lumdevice.h"

namespace lumsim {

// Everything the module remembers, shared by every process that talks to it.
struct MirskModel::State {
  double vin[16];
  int loop[16];  // analog output wired to the input, or -1
  // Indexed by physical input; a differential pair uses the slot of its even input.
  uint16_t gain[16];
  // One bit per input; a pair is differential when the bits of both its inputs are set.
  uint16_t chancfg;
  // one conversion asked for by 2/2
  bool conv_pending;
  uint16_t conv_chan;
  // consecutive conversions asked for by 2/4
  bool scan_pending;
  uint16_t scan_start, scan_num, scan_stop;
  bool scan_has_stop;
  // digital ports: the last 1/2 or 1/4
  uint8_t do_latch, di_value;
  uint16_t dio_port, dio_size;
  // analog outputs
  int ao_range[2];
  uint16_t ao_code[2];
  // counters
  bool event_running;
  uint32_t event_count;
  uint16_t event_overflow;
  // Counter number from 4/2 or 4/7, judged when 4/3 reads the count.
  uint16_t event_asked;
  bool freq_running;
  uint32_t freq_ctx0;
  uint32_t freq_words[3];
  uint32_t freq_ret;
  MirskModel::Pulse pulse;
  int last_reset;
  MirskModel::Pacer pacer;
  uint32_t base_clk;
  // Bit 0 says that a stop was missed; 127/14 returns the word.
  uint32_t stop_flags;
  uint8_t version[64];
  // paced acquisition: what the last 2/7 or 2/9 armed, and where the run is
  MirskModel::Armed armed;
  uint16_t acq_input[16], acq_gain[16];  // per scan position
  uint16_t acq_num;
  bool ext_clock;
  uint32_t clock_edges;   // external edges not yet converted
  double acq_rate;
  bool go;                // 2/48 arrived since the arm
  bool kernel_running;    // the kernel runs an acquisition of the armed kind
  bool stopping_missed;   // the next 2/8 is missed
  uint32_t drain_blocks, drain_left;
  // Samples carry their input number and a running index in place of a measured code.
  bool pattern;
  uint32_t index;         // samples converted since the kernel start
};

namespace {

// Full-scale magnitude of a gain code (0: not a range of this module); unipolar from 16 on.
double gain_span(uint32_t gain) {
  switch (gain) {
    case 0: return 5.0;
    case 1: return 2.5;
    case 2: return 1.25;
    case 3: return 0.625;
    case 4: return 10.0;
    case 5: return 10.0;  // Mirsk calibration range: the sum of 16 conversions at +-10 V
    case 16: return 10.0;
    case 17: return 5.0;
    case 18: return 2.5;
    case 19: return 1.25;
    default: return 0.0;
  }
}

// Output range codes: 0 0..5 V, 1 0..10 V, 2 +-2.5 V (calibration), 3 +-5 V, 4 +-10 V.
struct OutRange {
  double min, max;
};
constexpr OutRange kOutRanges[5] = {{0.0, 5.0}, {0.0, 10.0}, {-2.5, 2.5}, {-5.0, 5.0}, {-10.0, 10.0}};

}  // namespace

MirskModel::MirskModel(UsbForm form) : UsbFirmware(form), s_(usb_shared_new<State>()) {
  // Zero would mean a wire to output 0, so unwired inputs need -1.
  for (int i = 0; i < 16; ++i) s_->loop[i] = -1;
  // An output without a range reads 0 V in meter() until 3/1 configures it.
  s_->ao_range[0] = s_->ao_range[1] = -1;
  s_->last_reset = -1;
  s_->base_clk = 10000000u;
  const char* text = form == UsbForm::N ? "Lumetric Nevrel firmware 2.04" : "Lumetric Mirsk firmware 1.12";
  std::snprintf(reinterpret_cast<char*>(s_->version), sizeof s_->version, "%s", text);
}

// ------------------------------------------------------------------ analog model

bool MirskModel::gain_valid(uint32_t gain) const {
  // Code 5 belongs to form M alone, and the unipolar codes 16-19 to the forms other than A and M.
  switch (form()) {
    case UsbForm::A: return gain <= 4;
    case UsbForm::M: return gain <= 5;
    default: return gain <= 4 || (gain >= 16 && gain <= 19);
  }
}

// Input 5 belongs to the pair 4/5, so bits 4 and 5 (0x30) must both be set. Form A has no pairs
// and ignores the configuration.
bool MirskModel::paired(unsigned input) const {
  if (form() == UsbForm::A) return false;
  unsigned even = input & ~1u;
  return (s_->chancfg >> even & 1) && (s_->chancfg >> (even + 1) & 1);
}

// Either input of a pair gives even minus odd: 1.5 V on input 4 and 0.5 V on input 5 read 1 V for
// both. A looped input takes the voltage of its output and ignores vin.
double MirskModel::input_volts(unsigned input) const {
  auto v = [this](unsigned i) { return s_->loop[i] >= 0 ? meter(unsigned(s_->loop[i])) : s_->vin[i]; };
  if (paired(input)) {
    unsigned even = input & ~1u;
    return v(even) - v(even + 1);
  }
  return v(input);
}

uint32_t MirskModel::convert(unsigned input, uint16_t gain) const {
  // convert_next() already holds this lock when it calls here, and meter() takes it again for a
  // looped input, so the mutex must allow nesting within a thread.
  UsbSharedLock lk(const_cast<MirskModel*>(this)->state_mutex());
  const double span = gain_span(gain);
  if (span == 0.0) return 0;
  const double full = std::ldexp(1.0, int(bits()));
  const double v = input_volts(input & 15);
  // With 12 bits and gain 4, 5 V gives 15 / 20 * 4096 = 3072. Positive full scale would give 4096,
  // which the clamp below brings to 4095.
  const double x = gain >= 16 ? v / span * full : (v + span) / (2 * span) * full;
  const double code = std::fmin(std::fmax(std::floor(x + 0.5), 0.0), full - 1);
  if (form() == UsbForm::M && gain == 5) return uint32_t(code) * 16u;
  return uint32_t(code);
}

// The input a scan of `num` logical channels from `start` ends on (the even input of a pair).
unsigned MirskModel::scan_stop(unsigned start, unsigned num) const {
  // Steps over the odd input of each pair and wraps after input 15. With inputs 2 and 3 paired,
  // three channels from 1 visit 1, 2 and 4, so the result is 4.
  unsigned in = paired(start) ? (start & ~1u) : start;
  unsigned last = in;
  for (unsigned k = 0; k < num; ++k) {
    last = in;
    in = (in + (paired(in) ? 2 : 1)) & 15;
  }
  return last;
}

double MirskModel::meter(unsigned ao) const {
  UsbSharedLock lk(const_cast<MirskModel*>(this)->state_mutex());
  if (ao > 1 || s_->ao_range[ao] < 0) return 0.0;
  const OutRange& r = kOutRanges[s_->ao_range[ao]];
  // The divisor decides whether the top code reaches full scale: on 0 to 10 V, 0xFFFF on form N
  // gives exactly 10 V, while 0x0FFF on the others gives 4095 * 10 / 4096 = 9.9976 V.
  const double steps = form() == UsbForm::N ? 65535.0 : 4096.0;
  return r.min + s_->ao_code[ao] * (r.max - r.min) / steps;
}

// ------------------------------------------------------------------ paced acquisition

// 2/7 (one input) or 2/9 (a scan): the status of the arm request.
uint32_t MirskModel::arm(bool scan, const uint8_t* p) {
  // Returns 0 when armed, 2 for a bad argument and 3 when the stop input disagrees with the scan.
  // The armed kind is set last, so a refused request leaves an earlier arm in place.
  const UsbWire& w = wire();
  const bool pairs = form() != UsbForm::A;
  const uint16_t first = w.get16(p, 0);
  const uint32_t conv = w.get32(p, 8);
  // A conversion count of zero or an odd one is refused before anything is stored.
  if (conv == 0 || (conv & 1u)) return 2;
  uint16_t num = 1;
  uint16_t gains[16] = {};
  if (scan) {
    num = w.get16(p, 2);
    if (first >= 16 || num == 0 || num > 16) return 2;
    // Forms with pairs carry the channel configuration and the stop input at 20 and 22, which
    // moves their gain table four bytes on.
    const size_t at = pairs ? 24 : 20;
    for (unsigned k = 0; k < 16; ++k) {
      gains[k] = w.get16(p, at + 2 * k);
      if (k < num && !gain_valid(gains[k])) return 2;
      // Leftover gains past the scan are reported as a protocol error but do not refuse the arm.
      if (k >= num && gains[k] != 0) protocol_error();
    }
  } else {
    gains[0] = w.get16(p, 2);
    if (first >= 16 || !gain_valid(gains[0])) return 2;
  }
  // Must be stored before scan_stop() and paired() run below, because both read chancfg.
  if (pairs) s_->chancfg = w.get16(p, 20);
  if (scan && pairs && w.get16(p, 22) != scan_stop(first, num)) {
    protocol_error();
    return 3;
  }
  // Resolves each scan position to a physical input now, so convert_next() can index the list
  // directly. With inputs 0 and 1 paired, a scan of three from 0 becomes 0, 2, 3.
  unsigned in = paired(first) ? (first & ~1u) : first;
  for (unsigned k = 0; k < num; ++k) {
    s_->acq_input[k] = uint16_t(in);
    s_->acq_gain[k] = gains[k];
    in = (in + (paired(in) ? 2 : 1)) & 15;
  }
  s_->acq_num = num;
  s_->ext_clock = w.get16(p, 4) != 0;
  // Edges fired before the arm must not count as samples of the new run.
  s_->clock_edges = 0;
  s_->acq_rate = w.get32(p, 16);
  s_->armed = scan ? Armed::Scan : Armed::Single;
  // Each arm needs its own 2/48 on the forms that wait for it.
  s_->go = false;
  s_->drain_left = 0;
  return 0;
}

void MirskModel::acquisition_started(const AcqStart& a) {
  UsbSharedLock lk(state_mutex());
  const Armed wanted = a.code == LUM_IOC_INT_SCAN_START ? Armed::Scan : Armed::Single;
  s_->kernel_running = s_->armed == wanted;  // another start kind gets no samples
  // Restarting the index makes the first sample fall on scan position 0.
  s_->index = 0;
}

void MirskModel::acquisition_stopped(bool) {
  UsbSharedLock lk(state_mutex());
  // The arm itself survives a kernel stop; request 2/8 is what clears it.
  s_->kernel_running = false;
}

double MirskModel::pacer_rate_hz() const {
  UsbSharedLock lk(const_cast<MirskModel*>(this)->state_mutex());
  return s_->armed == Armed::None ? 0.0 : s_->acq_rate;
}

// With an external clock, each true result uses up one stored edge, so a caller must follow it
// with one convert_next() or lose a sample.
bool MirskModel::sample_ready() {
  UsbSharedLock lk(state_mutex());
  // Form A runs as soon as it is armed and the kernel has started.
  const bool started = form() == UsbForm::A || s_->go;
  if (!s_->kernel_running || s_->armed == Armed::None || !started) return false;
  if (!s_->ext_clock) return true;
  if (s_->clock_edges == 0) return false;
  --s_->clock_edges;
  return true;
}

bool MirskModel::draining() const {
  UsbSharedLock lk(const_cast<MirskModel*>(this)->state_mutex());
  return s_->drain_left > 0;
}

uint16_t MirskModel::convert_next() {
  UsbSharedLock lk(state_mutex());
  // The zero test avoids a modulo by zero when nothing was ever armed.
  const unsigned pos = s_->acq_num ? s_->index % s_->acq_num : 0;
  const uint16_t in = s_->acq_input[pos];
  // In pattern mode input 3 at index 0x105 gives 0x0305: the input in the high byte, the low eight
  // index bits below it.
  const uint32_t code = s_->pattern ? (uint32_t(in) << 8 | (s_->index & 0xFFu)) : convert(in, s_->acq_gain[pos]);
  ++s_->index;
  return uint16_t(code);
}

// ------------------------------------------------------------------ requests

uint32_t MirskModel::handle_out(uint8_t group, uint16_t command, const uint8_t* p, uint16_t len) {
  const UsbWire& w = wire();
  const bool pairs = form() != UsbForm::A;
  // The key is group and command in one number, so 2/48 is 0x0230. The result is a status: 0 for
  // accepted, 2 for a bad argument, 3 for a wrong stop input.
  switch (group << 8 | command) {
    case 0x0101: {  // write the output port
      if (w.get16(p, 0) != 0 || w.get16(p, 2) != 1) return 2;
      s_->do_latch = uint8_t(w.get32(p, 4));
      return 0;
    }
    case 0x0102:
    case 0x0104:
      // Stored unchecked; the read that follows reports status 2 for a port other than 0.
      s_->dio_port = w.get16(p, 0);
      s_->dio_size = w.get16(p, 2);
      return 0;
    case 0x0201: {  // one input's gain
      const uint16_t chan = w.get16(p, 0), gain = w.get16(p, 2);
      if (chan >= 16 || !gain_valid(gain)) return 2;
      if (pairs) s_->chancfg = w.get16(p, 4);
      s_->gain[chan] = gain;
      return 0;
    }
    case 0x0202:
      // Nothing is converted yet: 2/3 samples the input, so a voltage changed in between is the
      // one measured.
      s_->conv_pending = true;
      s_->conv_chan = w.get16(p, 0);
      return 0;
    case 0x0204:
      s_->scan_pending = true;
      s_->scan_start = w.get16(p, 0);
      s_->scan_num = w.get16(p, 2);
      // The stop input is optional here; a shorter request skips the check in 2/5.
      s_->scan_has_stop = len >= 8;
      s_->scan_stop = s_->scan_has_stop ? w.get16(p, 6) : 0;
      return 0;
    case 0x0206: {  // gains of consecutive inputs
      const uint16_t start = w.get16(p, 0), num = w.get16(p, 2);
      const size_t gains = pairs ? 8 : 4;
      if (start >= 16 || num == 0 || num > 16) return 2;
      // Stored before the stop check, which depends on the pairs, and kept even if the request is
      // then refused.
      if (pairs) s_->chancfg = w.get16(p, 4);
      for (unsigned k = 0; k < 16; ++k) {
        const uint16_t g = w.get16(p, gains + 2 * k);
        if (k < num && !gain_valid(g)) return 2;
        if (k >= num && g != 0) protocol_error();  // entries beyond the scan are sent as 0
      }
      if (pairs && w.get16(p, 6) != scan_stop(start, num)) {
        protocol_error();
        return 3;
      }
      // Gains are listed by scan position but stored by input: with 0/1 and 2/3 paired, the first
      // two gains go to inputs 0 and 2.
      unsigned in = paired(start) ? (start & ~1u) : start;
      for (unsigned k = 0; k < num; ++k) {
        s_->gain[in] = w.get16(p, gains + 2 * k);
        in = (in + (paired(in) ? 2 : 1)) & 15;
      }
      return 0;
    }
    case 0x020A:
      // Kept for pacer() to report; the acquisition rate comes from the arm request instead.
      s_->pacer = {w.get16(p, 0), w.get16(p, 2), w.get32(p, 4)};
      return 0;
    case 0x0207:
    case 0x0209:
      return arm(command == 9, p);
    case 0x0230:
      if (form() == UsbForm::A) protocol_error();  // the first form converts without it
      s_->go = true;
      return 0;
    case 0x0208:
      // A missed stop leaves the arm and the go flag as they were, and works once: the next 2/8
      // clears bit 0 and stops normally.
      if (s_->stopping_missed) {  // the module goes on converting and says so in 127/14
        s_->stopping_missed = false;
        s_->stop_flags |= 1u;
        return 0;
      }
      s_->stop_flags &= ~1u;
      // Form A still has blocks to drain after a stop. Testing the arm keeps a repeated 2/8 from
      // loading the count again.
      if (form() == UsbForm::A && s_->armed != Armed::None) s_->drain_left = s_->drain_blocks;
      s_->armed = Armed::None;
      s_->go = false;
      return 0;
    case 0x020B:
      if (form() != UsbForm::A) protocol_error();
      // Each 2/11 takes one block off, and draining() turns false at zero.
      if (s_->drain_left > 0) --s_->drain_left;
      return 0;
    case 0x0301: {  // configure one output
      const uint16_t chan = w.get16(p, 0), ref = w.get16(p, 2), range = w.get16(p, 4);
      if (chan > 1 || ref != 0 || range > 4) return 2;
      // The code is left alone, so the output moves at once to the old code's voltage in the new
      // range.
      s_->ao_range[chan] = range;
      return 0;
    }
    case 0x0302: {  // write one output code
      const uint16_t chan = w.get16(p, 0), code = w.get16(p, 2);
      if (chan > 1) return 2;
      // Excess bits are reported and then dropped: 0x1234 is stored as 0x0234.
      if (form() != UsbForm::N && code > 0x0FFF) protocol_error();
      s_->ao_code[chan] = form() == UsbForm::N ? code : uint16_t(code & 0x0FFF);
      return 0;
    }
    case 0x0401:
      if (w.get16(p, 0) != 0) return 2;
      // Starting counts from zero again and clears the overflow mark.
      s_->event_running = true;
      s_->event_count = 0;
      s_->event_overflow = 0;
      return 0;
    case 0x0402:
    case 0x0407:
      s_->event_asked = w.get16(p, 0);
      return 0;
    case 0x0404: {  // stop and reset a counter
      const uint16_t c = w.get16(p, 0);
      if (c > 1) return 2;
      s_->last_reset = c;
      // Counter 0 serves both event counting and frequency measurement, so its reset ends both;
      // the overflow mark stays until the next 4/1.
      if (c == 0) {
        s_->event_running = s_->freq_running = false;
        s_->event_count = 0;
      } else {
        s_->pulse.running = false;
      }
      return 0;
    }
    case 0x0405: {  // pulse output: little-endian whatever the form
      const UsbWire le{false};
      if (le.get16(p, 0) != 1) return 2;
      s_->pulse = {true, le.get32(p, 4), le.get32(p, 8), le.get32(p, 12)};
      // Out-of-range values are reported, yet the pulse is stored as running and the status is 0.
      if (s_->pulse.n > 65535 || s_->pulse.p > 255) protocol_error();
      return 0;
    }
    case 0x0406: {
      const UsbWire le{false};
      // The counter number follows the form's byte order, unlike the word at offset 4.
      if (w.get16(p, 0) != 0) return 2;
      s_->freq_ctx0 = le.get32(p, 4);
      s_->freq_running = true;
      return 0;
    }
    default:
      protocol_error();  // a request of the table this module does not model (calibration)
      return 2;
  }
}

bool MirskModel::handle_in(uint8_t group, uint16_t command, uint8_t* p, uint16_t len) {
  // Returns false for an unknown request. Where a branch writes a status at offset 0 only for a
  // failure, success leaves the caller's bytes there untouched.
  const UsbWire& w = wire();
  (void)len;
  switch (group << 8 | command) {
    case 0x0103:
    case 0x0105:
      w.put32(p, 0, s_->dio_port != 0 ? 2u : 0u);
      w.put16(p, 4, s_->dio_size);
      // 1/3 reads back the output latch and 1/5 the input port.
      w.put32(p, 8, command == 3 ? s_->do_latch : s_->di_value);
      return true;
    case 0x0203: {
      // Status 1 means that no conversion was asked for; each 2/2 pays for one read.
      if (!s_->conv_pending) {
        w.put32(p, 0, 1);
        return true;
      }
      s_->conv_pending = false;
      const unsigned chan = s_->conv_chan & 15;
      w.put32(p, 4, convert(chan, s_->gain[paired(chan) ? chan & ~1u : chan]));
      return true;
    }
    case 0x0205: {
      if (!s_->scan_pending) {
        w.put32(p, 0, 1);
        return true;
      }
      s_->scan_pending = false;
      const unsigned start = s_->scan_start, num = s_->scan_num;
      // The range recorded by 2/4 is checked here, after the pending flag is cleared, so a refused
      // scan must be asked for again.
      if (start >= 16 || num == 0 || num > 16) {
        w.put32(p, 0, 2);
        return true;
      }
      if (s_->scan_has_stop && s_->scan_stop != scan_stop(start, num)) {
        protocol_error();
        w.put32(p, 0, 3);
        return true;
      }
      unsigned in = paired(start) ? (start & ~1u) : start;
      for (unsigned k = 0; k < num; ++k) {
        // Results follow the status word in scan order, at offsets 4, 8, 12 and so on.
        w.put32(p, 4 + 4 * k, convert(in, s_->gain[in]));
        in = (in + (paired(in) ? 2 : 1)) & 15;
      }
      return true;
    }
    case 0x0403:
      // The count is returned even when the status reports a wrong counter.
      w.put32(p, 0, s_->event_asked != 0 ? 2u : 0u);
      w.put32(p, 4, s_->event_count);
      w.put16(p, 8, s_->event_overflow);
      return true;
    case 0x0408: {  // little-endian whatever the form
      const UsbWire le{false};
      le.put32(p, 0, s_->freq_ret);
      for (int i = 0; i < 3; ++i) le.put32(p, 4 + 4 * size_t(i), s_->freq_words[i]);
      return true;
    }
    case 0x0409:
      w.put32(p, 0, s_->base_clk);
      return true;
    case 0x7F05:
      std::memcpy(p, s_->version, 64);
      return true;
    case 0x7F0E:
      w.put32(p, 0, s_->stop_flags);
      return true;
    default:
      return false;
  }
}

// ------------------------------------------------------------------ test controls

#define LOCKED UsbSharedLock lk(const_cast<MirskModel*>(this)->state_mutex())

// LOCKED declares a guard that lasts to the end of the function, so the getters below also read
// their return value under the lock.
void MirskModel::set_input(unsigned input, double volts) { LOCKED; s_->vin[input & 15] = volts; }
// An output of -1 removes the wire and gives the input its vin again.
void MirskModel::wire_loopback(int ao, unsigned ai) { LOCKED; s_->loop[ai & 15] = ao; }
void MirskModel::set_di(uint8_t v) { LOCKED; s_->di_value = v; }
void MirskModel::fire_edges(uint32_t n) {
  LOCKED;
  if (!s_->event_running) return;
  // The sum is taken in 64 bits to see the wrap: 0xFFFFFFFE plus 3 edges leaves a count of 1 and
  // sets the overflow mark.
  uint64_t c = uint64_t(s_->event_count) + n;
  if (c > 0xFFFFFFFFull) s_->event_overflow = 1;
  s_->event_count = uint32_t(c);
}
void MirskModel::set_event_overflow(uint16_t v) { LOCKED; s_->event_overflow = v; }
void MirskModel::set_freq_words(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t ret) {
  LOCKED;
  s_->freq_words[0] = c0;
  s_->freq_words[1] = c1;
  s_->freq_words[2] = c2;
  s_->freq_ret = ret;
}
// Works the counter words out backwards from a frequency and the current base clock; a later
// set_base_clock() does not refresh them.
void MirskModel::set_input_frequency(double hz) {
  LOCKED;
  const double clk = s_->base_clk;
  if (hz <= 0 || clk <= 0) {
    s_->freq_words[0] = s_->freq_words[1] = s_->freq_words[2] = 0;
    return;
  }
  // The third word tells the two methods apart: 0 for a gate count, 1 for a period. At a 10 MHz
  // clock, 1 MHz gives 1000 edges in the gate.
  if (hz >= 1000.0) {  // gate of c1 + 245 = 10000 ticks
    s_->freq_words[0] = uint32_t(std::llround(hz * 10000.0 / clk));
    s_->freq_words[1] = 9755;
    s_->freq_words[2] = 0;
    return;
  }
  // 100 Hz at 10 MHz is 100000 ticks; less 1.5 and rounded this is 99999, split into 1 * 65536 +
  // 34463.
  const double ticks = std::fmax(clk / hz - 1.5, 0.0);  // period = c1 * 65536 + c0 + 1.5 ticks
  const uint64_t t = uint64_t(std::llround(ticks));
  s_->freq_words[0] = uint32_t(t & 0xFFFF);
  s_->freq_words[1] = uint32_t(t >> 16);
  s_->freq_words[2] = 1;
}

void MirskModel::set_base_clock(uint32_t hz) { LOCKED; s_->base_clk = hz; }
void MirskModel::set_version(const uint8_t (&text)[64]) { LOCKED; std::memcpy(s_->version, text, 64); }
void MirskModel::set_stop_flags(uint32_t flags) { LOCKED; s_->stop_flags = flags; }
uint8_t MirskModel::do_latch() const { LOCKED; return s_->do_latch; }
uint16_t MirskModel::input_gain(unsigned input) const { LOCKED; return s_->gain[input & 15]; }
uint16_t MirskModel::chan_config() const { LOCKED; return s_->chancfg; }
// -1 stands for an output that does not exist as well as for one not yet configured.
int MirskModel::ao_range(unsigned ao) const { LOCKED; return ao > 1 ? -1 : s_->ao_range[ao]; }
uint16_t MirskModel::ao_code(unsigned ao) const { LOCKED; return ao > 1 ? 0 : s_->ao_code[ao]; }
uint32_t MirskModel::event_count() const { LOCKED; return s_->event_count; }
bool MirskModel::event_running() const { LOCKED; return s_->event_running; }
MirskModel::Pulse MirskModel::pulse() const { LOCKED; return s_->pulse; }
bool MirskModel::freq_running() const { LOCKED; return s_->freq_running; }
uint32_t MirskModel::freq_context0() const { LOCKED; return s_->freq_ctx0; }
int MirskModel::last_reset() const { LOCKED; return s_->last_reset; }
MirskModel::Pacer MirskModel::pacer() const { LOCKED; return s_->pacer; }
void MirskModel::set_pattern(bool on) { LOCKED; s_->pattern = on; }
// Edges add up until sample_ready() uses them, which it does only for a run armed with the
// external clock.
void MirskModel::fire_clock(uint32_t edges) { LOCKED; s_->clock_edges += edges; }
void MirskModel::set_drain_blocks(uint32_t k) { LOCKED; s_->drain_blocks = k; }
void MirskModel::miss_next_stop() { LOCKED; s_->stopping_missed = true; }
MirskModel::Armed MirskModel::armed() const { LOCKED; return s_->armed; }
bool MirskModel::converting() const {
  LOCKED;
  // The same conditions as sample_ready(), but without looking at the clock or using up an edge.
  return s_->kernel_running && s_->armed != Armed::None && (form() == UsbForm::A || s_->go);
}
uint32_t MirskModel::drain_left() const { LOCKED; return s_->drain_left; }

#undef LOCKED

std::string MirskModel::describe() const {
  char b[160];
  // The letters must stay in the order of the UsbForm values. Each getter locks separately, so the
  // line is not one consistent snapshot.
  std::snprintf(b, sizeof b, "form %c, DO 0x%02X, AO %.4f V / %.4f V, config 0x%04X, protocol errors %u",
                "AMNO"[int(form())], do_latch(), meter(0), meter(1), chan_config(), protocol_errors());
  return b;
}

void MirskModel::use_demo_defaults() {
  // Spreads the inputs from -1.875 V to +1.875 V in steps of 0.25 V, so each channel is
  // recognizable.
  for (unsigned i = 0; i < 16; ++i) set_input(i, 0.25 * (double(i) - 7.5));
  set_di(0xA5);
  set_input_frequency(1000000.0);
}

std::unique_ptr<BoardModel> make_mirsk_model(uint32_t device_type) {
  // Any device type other than the two tested below gets form M.
  UsbForm form = UsbForm::M;
  if (device_type == BOARD_MIRSK_A) form = UsbForm::A;
  if (device_type == BOARD_NEVREL) form = UsbForm::N;
  return std::make_unique<MirskModel>(form);
}

}  // namespace lumsim

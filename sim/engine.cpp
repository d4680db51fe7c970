// The acquisition engine, shared by every board model.
//
// One session per device. A start (0x6105 DMA, 0x6106 one channel, 0x6107 scan) copies the
// request, resets the flags, purges the acquisition events still queued from an earlier run and
// tells the board (which sets its conversion-source bits). Samples then come from the board's
// convert_next() and are delivered into the caller's buffer in blocks, as the interrupt handler
// would empty the FIFO: one sample per interrupt when intrcount is 1, else one FIFO half.
//
// The caller's buffer is two halves. Completing the low half sets its ready flag and raises
// 0x1006, completing the high half 0x1007. Starting to fill a half whose ready flag is still set
// (the caller has not taken it) latches the overrun flag and raises 0x1005, once per such
// entry; the samples are overwritten. At the end of a non-cyclic buffer the acquisition stops
// and raises 0x1004; a cyclic one wraps to the start.
//
// Status (0x6902, PT_FAICheck):
//   ActiveBuf  0 while the low half is being filled, 1 for the high half (1 after a
//              non-cyclic end)
//   stopped    1 unless an acquisition is running
//   retrieved  samples delivered since the start (32 bits, wrapping)
//   overrun    the latched overrun flag
//   HalfReady  bit 0: low half ready, bit 1: high half ready
//
// Waveform output (0x620B) runs the same way in the other direction: the board takes samples
// out of the buffer; a consumed half sets its flag and raises 0x2007 (low) or 0x2006 (high),
// which the caller clears after reloading it; entering a half that was not reloaded is an
// underrun (0x2005); a non-cyclic end raises 0x2004. Status 0x620D fills PT_FAOCheck with the
// mapping above, CurrentCount being the samples output since the start.
//
// Boards that hand samples over on request (deferred_transfer) get them in a kernel buffer;
// request 0x610B copies a window of it into the caller's buffer. For every board 0x610B also
// takes the halves whose last sample the window holds (their ready flags clear) and writes the
// overrun flag through the record's `overrun` pointer when there is one.
//
// A board that is an AcquisitionGate (acq_gate.h) decides when its samples come: none before
// its firmware is armed and started, one per clock edge on an external clock; and it may keep
// the status at "running" after a stop while its firmware drains.
//
// Timing: stepped by default (advance() delivers exactly the samples asked for); in real-time
// mode the device's worker produces samples at the board's pacer rate (or the requested
// sample rate), in whole blocks, following the simulator's clock (virtual or real).
#include <errno.h>

#include <cstring>

#include "acq_gate.h"
#include "sim_internal.h"

namespace lumsim {
namespace detail {
namespace {

// Events of one direction.
struct EventSet {
  uint32_t terminated, overrun, low, high;
};
const EventSet kInputEvents{EVT_AI_TERMINATED, EVT_AI_OVERRUN, EVT_AI_LOW_HALF_READY, EVT_AI_HIGH_HALF_READY};
const EventSet kOutputEvents{0x2004u, 0x2005u, 0x2007u, 0x2006u};

AcquisitionGate* gate_of(Device& dev) { return dynamic_cast<AcquisitionGate*>(dev.board.get()); }

// Moves one sample between the buffer and the board (v: the converted sample for input) and
// keeps flags, events and the position.
void step(Device& dev, uint16_t v) {
  Session& s = dev.acq;
  const EventSet& ev = s.output ? kOutputEvents : kInputEvents;
  const uint32_t half = s.n / 2;
  if ((s.pos == 0 && s.total > 0 && s.low_ready) || (s.pos == half && s.high_ready)) {
    s.overrun = true;
    post_event(dev, ev.overrun);
  }
  if (s.output)
    dev.board->output_sample(s.buf[s.pos]);
  else if (s.deferred)
    s.shadow[s.pos] = v;
  else
    s.buf[s.pos] = v;
  ++s.pos;
  ++s.total;
  if (s.pos == half) {
    s.low_ready = true;
    post_event(dev, ev.low);
  }
  if (s.pos == s.n) {
    s.high_ready = true;
    post_event(dev, ev.high);
    if (s.cyclic) {
      s.pos = 0;
    } else {
      s.running = false;
      post_event(dev, ev.terminated);
      dev.board->acquisition_stopped(dev.keep_source_bits);
    }
  }
}

// Delivers the converted samples waiting in the FIFO.
void deliver(Device& dev) {
  Session& s = dev.acq;
  for (uint16_t v : s.fifo) {
    if (!s.running) break;
    step(dev, v);
  }
  s.fifo.clear();
}

}  // namespace

void post_event(Device& dev, uint32_t type) {
  for (Descriptor* d : dev.descs)
    if (d->enabled.count(type)) d->post(type);
}

void acq_purge_events(Device& dev) {
  for (Descriptor* d : dev.descs)
    for (const EventSet* ev : {&kInputEvents, &kOutputEvents})
      for (uint32_t t : {ev->terminated, ev->overrun, ev->low, ev->high}) d->remove(t);
}

int acq_start(Device& dev, Descriptor& d, unsigned long code, const void* record) {
  if (dev.acq.running) return EBUSY;
  Session s;
  AcqStart a;
  a.code = code;
  uint16_t intrcount = 0, half_fifo = 0;
  if (code == LUM_IOC_DMA_START || code == LUM_IOC_FAO_START) {
    lum_dma_user u;
    std::memcpy(&u, record, sizeof u);
    s.record.assign(static_cast<const uint8_t*>(record), static_cast<const uint8_t*>(record) + sizeof u);
    s.buf = static_cast<uint16_t*>(u.userptr);
    s.n = u.datacnt;
    s.cyclic = u.cyclic != 0;
    intrcount = u.intrcount;
    half_fifo = u.half_fifo_size;
    a.trig_src = u.trig_src;
    a.divisor1 = u.divisor1;
    a.divisor2 = u.divisor2;
    a.samplerate = u.samplerate;
  } else {
    lum_int_user u;
    std::memcpy(&u, record, sizeof u);
    s.record.assign(static_cast<const uint8_t*>(record), static_cast<const uint8_t*>(record) + sizeof u);
    s.buf = static_cast<uint16_t*>(u.userptr);
    s.n = u.bufsize;
    if (dev.board->bufsize_in_bytes()) {
      if (s.n & 1u) return EINVAL;
      s.n /= 2;
    }
    s.cyclic = u.cyclic != 0;
    intrcount = u.intrcount;
    half_fifo = u.half_fifo_size;
    a.trig_src = u.trig_src;
    a.divisor1 = u.divisor1;
    a.divisor2 = u.divisor2;
    a.samplerate = u.samplerate;
  }
  a.cyclic = s.cyclic;
  if (!s.buf || (reinterpret_cast<uintptr_t>(s.buf) & 1u)) return EFAULT;
  if (s.n == 0 || (s.n & 1u)) return EINVAL;
  uint32_t hf = half_fifo ? half_fifo : dev.board->half_fifo();
  // Interrupt starts interrupt per sample or per FIFO half; DMA also accepts no count at all.
  bool dma = code == LUM_IOC_DMA_START || code == LUM_IOC_FAO_START;
  if (!dma && !(intrcount == 1 || (hf != 0 && intrcount == hf))) return EINVAL;
  if (int e = dev.board->refuse_start(a)) return e;  // the board is not set up for this start
  s.block = intrcount == 1 ? 1u : (hf ? hf : 1u);
  s.code = code;
  s.output = code == LUM_IOC_FAO_START;
  s.deferred = !s.output && dev.board->deferred_transfer_for(code);
  if (s.deferred) s.shadow.assign(s.n, 0);
  if (s.output) s.block = 1;  // the board takes samples as it outputs them
  s.running = true;
  s.started_once = true;
  s.owner = &d;
  acq_purge_events(dev);
  dev.acq = std::move(s);
  dev.board->acquisition_started(a);
  double rate = dev.board->pacer_rate_hz();
  dev.acq.rate_hz = rate > 0.0 ? rate : double(a.samplerate);
  if (realtime_on()) {
    dev.acq.t0_ns = sim_now_ns();
    dev.acq.converted = 0;
    dev.start_worker();
  }
  return 0;
}

void acq_stop(Device& dev) {
  Session& s = dev.acq;
  if (!s.started_once) return;  // nothing ever ran: nothing to clear on the board
  s.running = false;
  s.fifo.clear();
  dev.board->acquisition_stopped(false);
}

uint32_t acq_advance(Device& dev, uint32_t samples) {
  Session& s = dev.acq;
  uint32_t produced = 0;
  AcquisitionGate* gate = gate_of(dev);
  while (produced < samples && s.running) {
    if (gate && !s.output && !gate->sample_ready()) break;  // the module has no sample yet
    if (s.output) {
      step(dev, 0);
      ++produced;
      continue;
    }
    ++produced;
    if (s.block == 1) {  // an interrupt per sample: straight into the buffer
      step(dev, dev.board->convert_next());
      continue;
    }
    s.fifo.push_back(dev.board->convert_next());
    if (s.fifo.size() >= s.block) deliver(dev);
  }
  return produced;
}

void acq_catch_up(Device& dev, uint64_t now_ns) {
  Session& s = dev.acq;
  if (!s.running || s.rate_hz <= 0.0 || now_ns <= s.t0_ns) return;
  double due = double(now_ns - s.t0_ns) * s.rate_hz / 1e9;
  if (due <= double(s.converted)) return;
  double behind = due - double(s.converted);
  uint64_t k = behind > double(1u << 22) ? (1u << 22) : uint64_t(behind);
  k -= k % s.block;  // whole interrupt blocks only
  if (k == 0) return;
  s.converted += k;
  acq_advance(dev, uint32_t(k));
}

int acq_transfer(Device& dev, const PT_FAITransfer& t) {
  Session& s = dev.acq;
  if (!s.started_once || s.output) return EINVAL;
  if (t.count == 0 || t.start >= s.n || t.count > s.n - t.start) return EINVAL;
  if (s.deferred) std::memcpy(s.buf + t.start, s.shadow.data() + t.start, size_t(t.count) * 2u);
  // a half is taken once its last sample has been transferred: its ready flag clears
  const uint32_t half = s.n / 2, end = t.start + t.count;
  if (t.start < half && end >= half) s.low_ready = false;
  if (end == s.n) s.high_ready = false;
  if (t.overrun) *t.overrun = s.overrun ? 1 : 0;
  return 0;
}

void acq_fill_check(Device& dev, PT_FAICheck* out) {
  const Session& s = dev.acq;
  std::memset(out, 0, sizeof *out);
  out->ActiveBuf = (s.n != 0 && s.pos >= s.n / 2) ? 1 : 0;
  const AcquisitionGate* gate = gate_of(dev);
  out->stopped = (s.running || (gate && gate->draining())) ? 0 : 1;
  out->retrieved = INT32U(s.total);
  out->overrun = s.overrun ? 1 : 0;
  out->HalfReady = INT16U((s.low_ready ? 1 : 0) | (s.high_ready ? 2 : 0));
}

AcqState acq_state(Device& dev) {
  const Session& s = dev.acq;
  AcqState a;
  a.running = s.running;
  a.stopped = s.started_once && !s.running;
  a.cyclic = s.cyclic;
  a.bufsize = s.n;
  a.pos = s.pos;
  a.total = s.total;
  a.low_ready = s.low_ready;
  a.high_ready = s.high_ready;
  a.overrun = s.overrun;
  a.block = s.block;
  a.start_code = s.code;
  a.output = s.output;
  return a;
}

}  // namespace detail
}  // namespace lumsim

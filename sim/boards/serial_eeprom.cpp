// The serial EEPROM model (see serial_eeprom.h).
#include "serial_eeprom.h"

namespace lumsim {

// Decodes EEPROM frames from pin levels and changes the memory as a chip would. pins() finds the
// edges and passes rising clocks to rising_edge(), which collects bits until command_complete() or
// commit() can act. A commit starts a busy time that poll() or elapse() ends, and clocks are
// ignored until then. EepromPins feeds two such chips from one register.
void SerialEeprom::pins(bool cs, bool sclk, bool sdi) {
  if (cs && !cs_) {
    state_ = State::WaitStart;
    bits_ = 0;
  } else if (!cs && cs_) {
    // an incomplete command or data phase is a protocol error and is not executed
    if ((state_ == State::Command && bits_ > 0) || state_ == State::Data) ++bad_frames_;
    state_ = State::Idle;
  }
  if (cs && sclk && !sclk_ && busy_ == 0) rising_edge(sdi);
  cs_ = cs;
  sclk_ = sclk;
}

void SerialEeprom::poll() {
  if (busy_ != 0 && busy_ != ~0u) --busy_;
}

void SerialEeprom::elapse(uint64_t usec) {
  if (busy_ == 0 || busy_ == ~0u) return;
  busy_time_ += usec;
  if (busy_time_ >= busy_usec) busy_ = 0;
}

bool SerialEeprom::sdo() const {
  if (!cs_) return true;  // high impedance
  if (state_ == State::ReadOut) {
    if (out_bit_ < 0) return false;  // the dummy bit
    // Bit 0 of the output count is D15, so the word leaves MSB first.
    return (out_word_ >> (15 - out_bit_)) & 1u;
  }
  return busy_ == 0;  // ready status
}

void SerialEeprom::rising_edge(bool sdi) {
  switch (state_) {
    case State::WaitStart:
      // Zeros clocked in before the start bit are skipped.
      if (sdi) {
        state_ = State::Command;
        bits_ = 0;
        shift_ = 0;
      }
      break;
    case State::Command:
      shift_ = (shift_ << 1) | (sdi ? 1u : 0u);
      // Ten bits hold opcode and address: 0x205 is opcode 2, address 5.
      if (++bits_ == 10) {
        opcode_ = (shift_ >> 8) & 3u;
        addr_ = shift_ & 0xFFu;
        command_complete();
      }
      break;
    case State::Data:
      shift_ = (shift_ << 1) | (sdi ? 1u : 0u);
      if (++bits_ == 16) {
        ++frames_[1];
        if (data_is_wral_)
          erase_all(uint16_t(shift_));
        else
          commit(addr_, uint16_t(shift_));
        state_ = State::Done;
      }
      break;
    case State::ReadOut:
      // The count starts at -1, so 16 clocks show D15 to D0 and the 17th moves on; address 255
      // wraps to 0.
      if (++out_bit_ == 16) {  // sequential read: the next word follows
        addr_ = (addr_ + 1) & 0xFFu;
        out_word_ = mem_[addr_];
        out_bit_ = 0;
      }
      break;
    case State::Idle:
    case State::Done:
      break;
  }
}

void SerialEeprom::command_complete() {
  switch (opcode_) {
    case 2: {  // READ
      ++frames_[2];
      last_read_addr_ = addr_;
      out_word_ = mem_[addr_];
      auto it = flaky_reads.find(addr_);
      if (it != flaky_reads.end() && it->second > 0) {
        --it->second;
        if (flaky_toggle_++ & 1u) out_word_ ^= flaky_mask;  // every other answer is wrong
      }
      out_bit_ = -1;
      state_ = State::ReadOut;
      return;
    }
    case 1:  // WRITE
      state_ = State::Data;
      data_is_wral_ = false;
      bits_ = 0;
      shift_ = 0;
      return;
    case 3:  // ERASE
      ++frames_[3];
      commit(addr_, 0xFFFF);
      state_ = State::Done;
      return;
    default:
      ++frames_[0];
      switch (addr_ >> 6) {
        case 3: ewen_ = true; break;
        case 0: ewen_ = false; break;
        case 2: erase_all(0xFFFF); break;
        case 1:  // WRAL: 16 data bits follow
          state_ = State::Data;
          data_is_wral_ = true;
          bits_ = 0;
          shift_ = 0;
          return;
      }
      state_ = State::Done;
      return;
  }
}

void SerialEeprom::commit(unsigned addr, uint16_t data) {
  // A refused write leaves the chip ready at once, though its frame was already counted.
  if (!ewen_ || write_protect) return;
  auto stuck = stuck_low.find(addr);
  // Data 0x00FF with stuck bits 0x0001 stores 0x00FE.
  mem_[addr] = stuck == stuck_low.end() ? data : uint16_t(data & ~stuck->second);
  ++writes_[addr];
  busy_ = busy_polls;
  busy_time_ = 0;
}

void SerialEeprom::erase_all(uint16_t data) {
  if (!ewen_ || write_protect) return;
  // Every commit restarts the busy time, so the 256 words cost one cycle, not 256.
  for (unsigned a = 0; a < kWords; ++a) commit(a, data);
}

void EepromPins::write(uint32_t value) {
  if (rdy_wait_ > 0 || rdy_stuck_low) {
    ++changes_while_not_ready;  // a driver that does not wait for RDY: the change is lost
    return;
  }
  latch_ = value & 0x0Fu;
  const bool sclk = latch_ & 0x1u, sdi = latch_ & 0x2u;
  chip1_.pins(latch_ & 0x4u, sclk, sdi);
  chip2_.pins(latch_ & 0x8u, sclk, sdi);
  rdy_wait_ = rdy_low_reads;
}

uint32_t EepromPins::read() {
  // Polling comes before SDO is sampled: with busy_polls at 40, the 40th read already shows ready.
  chip1_.poll();
  chip2_.poll();
  const bool rdy = !rdy_stuck_low && rdy_wait_ == 0;
  // Counting down after rdy is taken makes exactly rdy_low_reads reads return 0.
  if (rdy_wait_ > 0) --rdy_wait_;
  bool sdo = true;
  // Chip 1 drives SDO if both selects are high; with neither, it reads 1.
  if (latch_ & 0x4u)
    sdo = chip1_.sdo();
  else if (latch_ & 0x8u)
    sdo = chip2_.sdo();
  return latch_ | (rdy ? 0x10u : 0u) | (sdo ? 0x20u : 0u);
}

}  // namespace lumsim

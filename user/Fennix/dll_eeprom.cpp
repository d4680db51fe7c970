/*
 * Serial calibration EEPROM: a 93C66-class memory of 256 sixteen-bit words (two chips), driven
 * line by line through the 32-bit pin register at 0x08. Every line change is a read-modify-write
 * of the whole register; the waited changes then poll RDY. Commands are a start bit, two opcode
 * bits and eight address bits, most significant first, then any data bits.
 *
 * The polls are bounded: when RDY never comes, or a write never finishes, the command is
 * abandoned (both chips deselected) and the internal callers hear of it.
 */
#include <cstdio>
#include <unistd.h>

#include "eeprom_bus.h"
#include "fennix_exports.h"

namespace lum::fennix {

namespace {

enum Pin : INT32U { kSclk = 0x01, kSdi = 0x02, kCs1 = 0x04, kCs2 = 0x08, kRdy = 0x10, kSdo = 0x20 };

constexpr unsigned kRdyPolls = 10000;   /* RDY after a line change */
constexpr unsigned kSdoPolls = 10000;   /* end of a write cycle */
constexpr unsigned kReadPairs = 600;    /* Read_EEP_Check */
constexpr unsigned kWriteAttempts = 8;  /* Write_EEP_Check */

/* One command's view of the pin register. Once a poll has failed, further line changes of the
 * command are skipped. */
class Bus {
 public:
  explicit Bus(INT32S fd) : fd_(fd) {}

  INT32U Read() const { return uInpdw(fd_, ivaro_reg::kPins); }
  void Set(INT32U pin, bool high) {
    INT32U v = Read();
    v = high ? (v | pin) : (v & ~pin);
    uOutpdw(fd_, ivaro_reg::kPins, v);
  }
  /* a waited line change */
  void Change(INT32U pin, bool high) {
    if (failed_) return;
    Set(pin, high);
    for (unsigned i = 0; i < kRdyPolls; ++i)
      if (Read() & kRdy) return;
    Abandon();
  }
  bool WaitSdo() {
    if (failed_) return false;
    for (unsigned i = 0; i < kSdoPolls; ++i)
      if (Read() & kSdo) return true;
    Abandon();
    return false;
  }
  bool failed() const { return failed_; }
  INT32S fd() const { return fd_; }
  INT32S result() const { return failed_ ? ERR_TIMEOUT : ERR_NONE; }

  static INT32U Cs(INT32U chip) { return chip == 1 ? kCs1 : kCs2; }

  void Start(INT32U chip) {
    const INT32U cs = Cs(chip);
    Change(cs, false);
    Change(kSclk, false);
    Change(kSdi, false);
    Change(cs, true);
    Change(kSdi, true);
    Change(kSclk, true);
  }
  /* pattern W: data while the clock is still high, three low writes, three high writes */
  void ClockW(bool bit) {
    Change(kSdi, bit);
    for (int i = 0; i < 3; ++i) Change(kSclk, false);
    for (int i = 0; i < 3; ++i) Change(kSclk, true);
  }
  /* pattern S: clock low, data, clock high */
  void ClockS(bool bit) {
    Change(kSclk, false);
    Change(kSdi, bit);
    Change(kSclk, true);
  }
  void ClockR() {
    Change(kSclk, false);
    Change(kSclk, true);
  }
  template <class Clock>
  void Bits(INT32U value, int count, Clock clock) {
    for (int i = count - 1; i >= 0; --i) clock((value >> i) & 1u);
  }
  void BitsW(INT32U value, int count) { Bits(value, count, [this](bool b) { ClockW(b); }); }
  void BitsS(INT32U value, int count) { Bits(value, count, [this](bool b) { ClockS(b); }); }

 private:
  void Abandon() {
    failed_ = true;
    Set(kCs1 | kCs2, false);
  }
  INT32S fd_;
  bool failed_ = false;
};

/* command words: two opcode bits and eight address bits */
constexpr INT32U kEwen = 0x0C0, kEwds = 0x000, kEral = 0x080, kWral = 0x040;
INT32U Cmd(INT32U opcode, INT32U addr) { return (opcode << 8) | (addr & 0xFFu); }

INT32S Ewen(Bus& bus, INT32U chip) {
  bus.Start(chip);
  bus.BitsW(kEwen, 10);
  bus.Change(Bus::Cs(chip), false);
  return bus.result();
}

INT32S Ewds(Bus& bus, INT32U chip) {
  bus.Start(chip);
  bus.BitsW(kEwds, 10);
  bus.Change(Bus::Cs(chip), false);
  return bus.result();
}

INT16U ReadWord(Bus& bus, INT32U chip, INT32U addr) {
  bus.Start(chip);
  bus.BitsS(Cmd(2, addr), 10);
  INT16U word = 0;
  for (int i = 0; i < 16; ++i) {
    bus.ClockR();
    word = static_cast<INT16U>(word << 1 | ((bus.Read() & kSdo) ? 1 : 0));
  }
  bus.Change(Bus::Cs(chip), false);
  return word;
}

INT32S WriteWord(Bus& bus, INT32U chip, INT32U addr, INT16U data) {
  const INT32U cs = Bus::Cs(chip);
  Ewen(bus, chip);
  bus.Start(chip);
  bus.BitsW(Cmd(1, addr), 10);
  bus.BitsW(data, 16);
  bus.Change(cs, false);
  bus.ClockR();
  bus.Change(cs, true);
  for (int i = 0; i < 4; ++i) bus.ClockR();
  const bool done = bus.WaitSdo();
  /* the chip is left write-disabled also after a cycle that never finished */
  Bus tail(bus.fd());
  Ewds(tail, chip);
  tail.Change(kSclk, false);
  tail.Change(cs, false);
  tail.Change(kSdi, false);
  usleep(4000);
  return done && !tail.failed() ? ERR_NONE : ERR_TIMEOUT;
}

/* the pair loop of Read_EEP_Check; *agreed tells whether a pair agreed */
INT16U ReadPairs(INT32S fd, INT32U chip, INT32U addr, bool* agreed) {
  INT16U first = 0;
  for (unsigned pair = 0; pair < kReadPairs; ++pair) {
    Bus bus(fd);
    first = ReadWord(bus, chip, addr);
    INT16U second = ReadWord(bus, chip, addr);
    if (bus.failed()) break;
    if (first == second) {
      *agreed = true;
      return first;
    }
    if (pair + 1 == kReadPairs) std::printf("Lumetric: Read EEP Check Error!\n");
  }
  *agreed = false;
  return first;
}

INT32S FdOf(PTR_T handle) { return fd_of(device(handle)); }

/* Write_EEP and a checked read until the read-back equals the data (a few attempts); returns
 * the last read-back. *verified: it did equal, from reads that agreed. */
INT16U WriteVerified(INT32S fd, INT32U chip, INT32U addr, INT16U data, bool* verified) {
  INT16U back = 0;
  *verified = false;
  for (unsigned attempt = 0; attempt < kWriteAttempts; ++attempt) {
    Bus bus(fd);
    if (WriteWord(bus, chip, addr, data) != ERR_NONE) break; /* the chip does not answer */
    bool agreed = false;
    back = ReadPairs(fd, chip, addr, &agreed);
    if (back == data) {
      *verified = agreed;
      break;
    }
  }
  return back;
}

}  // namespace

bool EepReadChecked(INT32S fd, INT32U chip, INT32U addr, INT16U* word) {
  bool agreed = false;
  *word = ReadPairs(fd, chip, addr, &agreed);
  return agreed;
}

bool EepWriteChecked(INT32S fd, INT32U chip, INT32U addr, INT16U data) {
  bool verified = false;
  WriteVerified(fd, chip, addr, data, &verified);
  return verified;
}

}  // namespace lum::fennix

using namespace lum;
using namespace lum::fennix;

/* The exported module: every function takes the device handle first; a null handle does nothing
 * (3, or a word of 0). */
#define EEP_HANDLE_OR(fail) \
  if (handle == 0) return fail; \
  Bus bus(FdOf(handle))

extern "C" {

#define EEP_PIN_OPS(name, pin, level)                                                               \
  DLL_EXPORT INT32S name##_0(PTR_T handle) {                                                        \
    EEP_HANDLE_OR(ERR_INVALID_HANDLE);                                                              \
    bus.Set(pin, level);                                                                            \
    return ERR_NONE;                                                                                \
  }                                                                                                 \
  DLL_EXPORT INT32S name(PTR_T handle) {                                                            \
    EEP_HANDLE_OR(ERR_INVALID_HANDLE);                                                              \
    bus.Change(pin, level);                                                                         \
    return bus.result();                                                                            \
  }

EEP_PIN_OPS(EEP1_CS_High, kCs1, true)
EEP_PIN_OPS(EEP1_CS_Low, kCs1, false)
EEP_PIN_OPS(EEP2_CS_High, kCs2, true)
EEP_PIN_OPS(EEP2_CS_Low, kCs2, false)
EEP_PIN_OPS(EEP_SDI_High, kSdi, true)
EEP_PIN_OPS(EEP_SDI_Low, kSdi, false)
EEP_PIN_OPS(EEP_SCLK_High, kSclk, true)
EEP_PIN_OPS(EEP_SCLK_Low, kSclk, false)
#undef EEP_PIN_OPS

DLL_EXPORT INT32U EEP_SDO_Status(PTR_T handle) {
  EEP_HANDLE_OR(0);
  return (bus.Read() & kSdo) ? 1 : 0;
}

DLL_EXPORT INT32U EEP_RDY_Status(PTR_T handle) {
  EEP_HANDLE_OR(0);
  return (bus.Read() & kRdy) ? 1 : 0;
}

DLL_EXPORT INT32S EEP_W_CLK(PTR_T handle, INT32U bit) {
  EEP_HANDLE_OR(ERR_INVALID_HANDLE);
  bus.ClockW(bit != 0);
  return bus.result();
}

DLL_EXPORT INT32S EEP_R_CLK(PTR_T handle) {
  EEP_HANDLE_OR(ERR_INVALID_HANDLE);
  bus.ClockR();
  return bus.result();
}

DLL_EXPORT INT32S EEP_START1(PTR_T handle) {
  EEP_HANDLE_OR(ERR_INVALID_HANDLE);
  bus.Start(1);
  return bus.result();
}

DLL_EXPORT INT32S EEP_START2(PTR_T handle) {
  EEP_HANDLE_OR(ERR_INVALID_HANDLE);
  bus.Start(2);
  return bus.result();
}

DLL_EXPORT INT32S EWEN_EEP(PTR_T handle, INT32U chip) {
  EEP_HANDLE_OR(ERR_INVALID_HANDLE);
  return Ewen(bus, chip);
}

DLL_EXPORT INT32S EWDS_EEP(PTR_T handle, INT32U chip) {
  EEP_HANDLE_OR(ERR_INVALID_HANDLE);
  return Ewds(bus, chip);
}

DLL_EXPORT INT16U Read_EEP(PTR_T handle, INT32U chip, INT32U addr) {
  EEP_HANDLE_OR(0);
  return ReadWord(bus, chip, addr);
}

DLL_EXPORT INT16U Read_EEP_Check(PTR_T handle, INT32U chip, INT32U addr) {
  if (handle == 0) return 0;
  bool agreed = false;
  return ReadPairs(FdOf(handle), chip, addr, &agreed);
}

DLL_EXPORT INT32S Write_EEP(PTR_T handle, INT32U chip, INT32U addr, INT16U data) {
  EEP_HANDLE_OR(ERR_INVALID_HANDLE);
  return WriteWord(bus, chip, addr, data);
}

DLL_EXPORT INT16U Write_EEP_Check(PTR_T handle, INT32U chip, INT32U addr, INT16U data) {
  if (handle == 0) return 0;
  bool verified = false;
  return WriteVerified(FdOf(handle), chip, addr, data, &verified);
}

DLL_EXPORT INT32S ERASE_EEP(PTR_T handle, INT32U chip, INT32U addr) {
  EEP_HANDLE_OR(ERR_INVALID_HANDLE);
  Ewen(bus, chip);
  bus.Start(chip);
  bus.BitsS(Cmd(3, addr), 10);
  usleep(10000);
  Ewds(bus, chip);
  bus.Change(Bus::Cs(chip), false);
  return bus.result();
}

DLL_EXPORT INT32S ERAL_EEP(PTR_T handle, INT32U chip) {
  EEP_HANDLE_OR(ERR_INVALID_HANDLE);
  Ewen(bus, chip);
  bus.Start(chip);
  bus.BitsW(kEral, 10);
  Ewds(bus, chip);
  bus.Change(Bus::Cs(chip), false);
  usleep(10000);
  return bus.result();
}

/* does not enable writing itself */
DLL_EXPORT INT32S WRAL_EEP(PTR_T handle, INT32U chip, INT16U data) {
  EEP_HANDLE_OR(ERR_INVALID_HANDLE);
  bus.Start(chip);
  bus.BitsW(kWral, 10);
  bus.BitsS(data, 16);
  Ewds(bus, chip);
  bus.Change(kSclk, false);
  bus.Change(Bus::Cs(chip), false);
  bus.Change(kSdi, false);
  usleep(50000);
  return bus.result();
}

/* two empty count-downs from n */
DLL_EXPORT INT32U delayXX(INT32U n) {
  for (volatile INT32U i = n; i > 0;) i = i - 1;
  for (volatile INT32U i = n; i > 0;) i = i - 1;
  return n;
}

}  // extern "C"

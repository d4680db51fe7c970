/*
 * The Ivaro converter: one serial word per register write (group, member, register select,
 * 14-bit value), and the calibration words it keeps in the serial EEPROM.
 */
#include <sys/time.h>
#include <cstdint>
#include <unistd.h>

#include "eeprom_bus.h"
#include "fennix_exports.h"

namespace lum::fennix {

namespace {

constexpr unsigned kBusyPolls = 10000; /* status reads before the converter counts as stuck */
constexpr INT32U kMaskA7_4[4] = {0x01, 0x02, 0x04, 0x08};

/* writes a converter word and waits until it has been shifted out; 0 or 65 */
INT32S ShiftOut(INT32S fd, INT32U word) {
  uOutpdw(fd, ivaro_reg::kWord, word);
  for (unsigned i = 0; i < kBusyPolls; ++i)
    if (!(uInpdw(fd, ivaro_reg::kStatus) & ivaro_reg::kBusy)) return ERR_NONE;
  return ERR_DA_NOT_READY;
}

uint64_t NowUsec() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<uint64_t>(tv.tv_sec) * 1000000u + static_cast<uint64_t>(tv.tv_usec);
}

}  // namespace

INT32U IvaroAddress(INT32U channel) { return 10 * (channel / 8) + channel % 8; }

void WaitMicroseconds(INT32U usec) {
  /* a busy wait on the wall clock; a clock that does not move (a stopped or simulated one) ends
   * the spin after a bounded number of readings and sleeps instead */
  const uint64_t start = NowUsec();
  for (unsigned i = 0; i < 4096; ++i)
    if (NowUsec() - start >= usec) return;
  usleep(usec);
}

INT32S IvaroWriteWord(DEVICE_DATA* dev, INT32U channel, INT32U select, INT32U value) {
  const INT32U word = SerialDataFormatA7A0(IvaroAddress(channel)) | select | (value & 0x3FFF);
  const INT32S rc = ShiftOut(fd_of(dev), word);
  if (rc == ERR_NONE) WaitMicroseconds(10);
  return rc;
}

INT32S WriteDataToDAC(DEVICE_DATA* dev, INT32U kind, INT32U channel, INT32U value) {
  INT32U word = 0;
  if (kind == static_cast<INT32U>(DacRegister::Zero))
    word = SerialDataFormatA7A0(IvaroAddress(channel)) | ivaro_reg::kSelZero | (value & 0x3FFF);
  else if (kind == static_cast<INT32U>(DacRegister::Span))
    word = SerialDataFormatA7A0(IvaroAddress(channel)) | ivaro_reg::kSelSpan | (value & 0x3FFF);
  const INT32S rc = ShiftOut(fd_of(dev), word);
  usleep(1000);
  return rc;
}

bool LoadDataFromEEPROM(DEVICE_DATA* dev, INT32U kind, INT32U channel, INT32U range, INT32U chip, INT16U* word) {
  return EepReadChecked(fd_of(dev), chip, CaliWord(IvaroAddress(channel), range, kind), word);
}

bool WriteCaliToEEPROM(DEVICE_DATA* dev, INT32U channel, INT32U range, INT32U kind, INT32U value) {
  return EepWriteChecked(fd_of(dev), kCaliChip, CaliWord(IvaroAddress(channel), range, kind),
                         static_cast<INT16U>(value));
}

bool LoadCaliData(DEVICE_DATA* dev, INT32U channel, INT32U range) {
  const INT32S fd = fd_of(dev);
  /* the range record of the channel's group: rewritten only when it changes, and never from an
   * unreliable read */
  const INT32U record = kRangeRecordWord + channel / 8;
  const unsigned shift = 2 * (channel % 8);
  INT16U word = 0;
  if (!EepReadChecked(fd, kCaliChip, record, &word)) return false;
  if (((word >> shift) & 3u) != range) {
    const INT16U updated = static_cast<INT16U>((word & ~(3u << shift)) | (range << shift));
    EepWriteChecked(fd, kCaliChip, record, updated);
  }
  INT16U span = 0, zero = 0;
  bool ok = true;
  if (LoadDataFromEEPROM(dev, static_cast<INT32U>(DacRegister::Span), channel, range, kCaliChip, &span))
    WriteDataToDAC(dev, static_cast<INT32U>(DacRegister::Span), channel, span);
  else
    ok = false;
  if (LoadDataFromEEPROM(dev, static_cast<INT32U>(DacRegister::Zero), channel, range, kCaliChip, &zero))
    WriteDataToDAC(dev, static_cast<INT32U>(DacRegister::Zero), channel, zero);
  else
    ok = false;
  return ok;
}

}  // namespace lum::fennix

using namespace lum;
using namespace lum::fennix;

extern "C" DLL_EXPORT INT32U SerialDataFormatA7A0(INT32U address) {
  if (address == 55) return 0xF00000u; /* every group, member 0 */
  const INT32U group = address / 10, member = address % 10;
  if (group >= 4) return 0;            /* no such group */
  return ((kMaskA7_4[group] << 4) | member) << 16;
}

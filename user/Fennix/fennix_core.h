/*
 * drv_fennix core: the device record of the analog-output boards (Fennix, Hestrel, Ivaro,
 * Sarnel) and the internal routines that several operations and the calibration utility share.
 * Which board does what is the variant table (fennix_variants.h); no routine here tests a
 * device type by name.
 */
#pragma once

#include "plugin.h"
#include "fennix_exports.h"
#include "fennix_variants.h"

namespace lum::fennix {

inline constexpr unsigned kMaxChannels = 32;

enum class OutputKind : INT8U { Voltage = 0, Current = 1 };

struct DEVICE_DATA {
  LUM_DEVICE_HEAD_FIELDS

  /* copied from the device information record at open */
  INT32U iobase;
  INT32U iolength;    /* raw port access stays below it */
  INT32U switch_id;
  INT32U pci_slot;
  INT32U pci_bus;
  INT32U irq;
  INT32U device_id;   /* second copy of the type; the calibration utility selects by it */

  /* Hestrel digital ports */
  INT16U port_dir[2]; /* 0 or 1 per port */
  INT16U dio_ctrl;    /* image of the direction control register */

  /* output ranges and kinds, per channel (the first 4, 8, 12 or 32 entries are used) */
  FP32 ao_max_vol[kMaxChannels];
  FP32 ao_min_vol[kMaxChannels];
  FP32 ao_max_cur[kMaxChannels];
  FP32 ao_min_cur[kMaxChannels];
  INT16U ao_src[kMaxChannels];      /* reference source as configured; no hardware effect */
  INT8U output_type[kMaxChannels];  /* 0 voltage, 1 current */
};

inline DEVICE_DATA* device(PTR_T handle) { return reinterpret_cast<DEVICE_DATA*>(handle); }
inline INT32S fd_of(const DEVICE_DATA* dev) { return static_cast<INT32S>(dev->fd); }

/* The board row of an open device and the common check of the output operations: a known
 * device type (else 24) and a channel of the board (else 7). */
INT32S CheckChannel(const DEVICE_DATA* dev, INT32U channel, const Variant** out);

/* Writes a code to a channel as the board takes it (register traffic per output path). */
INT32S AOBinaryOutCode(DEVICE_DATA* dev, const Variant& v, INT16U channel, INT16U code);

/* Range index of the calibration memory: 0 for -10..10 V, 1 for 0..20 mA, 2 for 4..20 mA. */
INT32U GetRangeIndex(const DEVICE_DATA* dev, INT16U channel);

/* Ivaro converter */
INT32U IvaroAddress(INT32U channel);  /* 10 * (channel / 8) + channel % 8 */
enum class DacRegister : INT32U { Zero = 0, Span = 1 };
/* one converter word to a channel (register select and 14-bit value), then the 10 us the
 * converter needs; 0 or 65 when the converter never finishes */
INT32S IvaroWriteWord(DEVICE_DATA* dev, INT32U channel, INT32U select, INT32U value);
/* writes a zero or span register value, waits for the converter and 1 ms; 0 or 65 */
INT32S WriteDataToDAC(DEVICE_DATA* dev, INT32U kind, INT32U channel, INT32U value);
/* restores a channel's calibration for a range index from the EEPROM; false when the memory
 * could not be read reliably (then nothing is loaded or written) */
bool LoadCaliData(DEVICE_DATA* dev, INT32U channel, INT32U range);
/* one calibration word of a channel and range (kind 0 zero, 1 span) */
bool LoadDataFromEEPROM(DEVICE_DATA* dev, INT32U kind, INT32U channel, INT32U range, INT32U chip, INT16U* word);
/* stores one calibration word with verification; true when the read-back matches */
bool WriteCaliToEEPROM(DEVICE_DATA* dev, INT32U channel, INT32U range, INT32U kind, INT32U value);

/* waits at least `usec` microseconds on the wall clock */
void WaitMicroseconds(INT32U usec);

}  // namespace lum::fennix

/*
 * The boards of drv_fennix as one table: every operation asks its row what the board has and
 * how it takes a value, never which board it is.
 */
#pragma once

#include <span>

#include "lumdevice.h"

namespace lum::fennix {

/* How a code reaches a channel's converter. */
enum class OutputPath : INT8U {
  RangeField,    /* range field per channel in one register, then the data word (Fennix) */
  SelectReload,  /* channel select with range code, parameter reload, data word (Hestrel) */
  SerialWord,    /* one addressed converter word, busy poll (Ivaro) */
  BytePair,      /* high and low byte, refused while the converter is not ready (Sarnel) */
};

/* The calibration procedure the utility runs on the board. */
enum class CalProcedure : INT8U { None, Potentiometers, Automatic, Manual };

/* One voltage pair a board accepts (exact values). */
struct VoltPair {
  FP32 min, max;
};

/* One register write of a fixed width. */
struct RegPort {
  INT16U offset;
  INT8U width; /* 1, 2 or 4 bytes; 0: none */
};

struct Variant {
  INT32U device_type;
  const char* name;
  INT16U max_chan;                 /* highest channel number */
  OutputPath path;
  /* scaling: code = (v - min) * full / span (+ offset) */
  INT32U volt_full, cur_full, cur_offset;
  bool volt_pm10_for_low_min;      /* a voltage range with min 0 or -5 is scaled on -10..10 V */
  std::span<const VoltPair> volt_pairs; /* accepted voltage ranges; empty: any ordered pair */
  FP32 cur_volt_max;               /* voltage upper limit stored with a current range */
  std::span<const AORANGESET> ranges; /* PROP_AO_RANGE_LIST */
  RegPort sync_enable, sync_strobe;
  bool clear_range_at_open;        /* range control register written 0 at open */
  bool load_cali_at_open;          /* converter calibration restored from the EEPROM at open */
  bool sync_off_at_open;           /* synchronous output switched off at open */
  bool has_dio;                    /* two digital input and two output ports */
  bool has_port_dir;               /* port directions through PROP_DIO_PORT_DIR */
  CalProcedure cal;
  const char* cal_title;           /* title of the calibration utility's menu */
};

/* The row of a device type, or nullptr. */
const Variant* FindVariant(INT32U device_type);

/* Register maps */
namespace fennix_reg {
inline constexpr INT16U kData0 = 0x00;      /* data of channel n at 2n, 16-bit, low 12 bits */
inline constexpr INT16U kRange = 0x08;      /* 2 bits per channel */
inline constexpr INT16U kSyncStrobe = 0x09;
inline constexpr INT16U kSyncEnable = 0x0F;
}  // namespace fennix_reg

namespace hestrel_reg {
inline constexpr INT16U kData0 = 0x00;      /* data of channel n at 2n, 16-bit */
inline constexpr INT16U kSyncEnable = 0x12; /* bit 0; the calibration SYN bit */
inline constexpr INT16U kSelect = 0x14;     /* channel, zero flag, range, self-calibration */
inline constexpr INT16U kSadc = 0x16;       /* measuring ADC lines */
inline constexpr INT16U kStore = 0x18;      /* coefficient store strobe */
inline constexpr INT16U kDioDir = 0x1A;
inline constexpr INT16U kDi0 = 0x1C, kDi1 = 0x1D;
inline constexpr INT16U kTrim = 0x1E;       /* trim value, low 8 bits */
inline constexpr INT16U kSyncStrobe = 0x20;
inline constexpr INT16U kReset = 0x24;      /* calibration controller reset */
inline constexpr INT16U kReload = 0x26;     /* parameter reload strobe */
inline constexpr INT16U kReference = 0x28;  /* 0: -10 V, 1: 0 V, 3: +10 V */

inline constexpr INT16U kSelZero = 0x0008;
inline constexpr INT16U kSelSelf = 0x0100;
inline constexpr INT16U kSelInit = 0x4000;
inline constexpr INT16U kSelReady = 0x8000;
}  // namespace hestrel_reg

namespace ivaro_reg {
inline constexpr INT16U kWord = 0x00;       /* serial converter word */
inline constexpr INT16U kStatus = 0x04;     /* read: bit 1 busy; write: sync enable */
inline constexpr INT16U kPins = 0x08;       /* serial EEPROM lines */
inline constexpr INT16U kSyncStrobe = 0x0C;
inline constexpr INT32U kBusy = 0x2;
inline constexpr INT32U kSelData = 0xC000, kSelZero = 0x8000, kSelSpan = 0x4000;
}  // namespace ivaro_reg

namespace sarnel_reg {
inline constexpr INT16U kData0 = 0x00;      /* channel n: 2n bits 13-8, 2n+1 bits 7-0 */
inline constexpr INT16U kDo1 = 0x18, kDo0 = 0x19, kDi1 = 0x1A, kDi0 = 0x1B;
inline constexpr INT16U kSyncEnable = 0x1C, kSyncStrobe = 0x1D;
inline constexpr INT16U kStatus = 0x22;     /* bit 0: converter not ready */
}  // namespace sarnel_reg

}  // namespace lum::fennix

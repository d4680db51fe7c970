/*
 * The Gorvath waveform output board: four 12-bit outputs with per-channel range and reference,
 * a DMA waveform stream paced by the on-board 8254 (10 MHz), one user counter, two 8-bit
 * digital ports and an on-board calibration circuit. Register map, device record, the board's
 * variant row and the plug-in's internal routines.
 */
#ifndef UGORVATH_H
#define UGORVATH_H

#include <sys/time.h>
#include "plugin.h"

namespace lum::gorvath {

/* ---------------------------------------------------------------- register map (word access unless noted) */
constexpr INT16U kRegData0 = 0x00;      /* channel n data at 2n (low 12 bits) */
constexpr INT16U kRegCounterSel = 0x06; /* byte: bit 6 set in event counting, clear in pulse output */
constexpr INT16U kRegControl = 0x12;    /* output control, bits below */
constexpr INT16U kRegTrim = 0x16;       /* trim result (calibration) */
constexpr INT16U kRegCalLines = 0x20;   /* calibration lines (calibration) */
constexpr INT16U kRegSync = 0x22;       /* bit 0: synchronous output */
constexpr INT16U kRegSyncStrobe = 0x24; /* write 1: update the held outputs */
constexpr INT16U kRegCalCmd = 0x26;     /* calibration command */
constexpr INT16U kRegCalStat = 0x28;    /* calibration status */
constexpr INT16U kRegClock = 0x2A;      /* byte for counter and direction bits, word for the clock bits */
constexpr INT16U kRegCounter0 = 0x30;   /* 8254: counter 0 (user), 1 and 2 (pacer), control */
constexpr INT16U kRegTimerCtrl = 0x36;
constexpr INT16U kRegDio = 0x3E;        /* port 0 low byte, port 1 high byte */

/* output control 0x12, channel n */
constexpr INT16U CtlFull10(unsigned n) { return INT16U(1u << (2 * n)); }
constexpr INT16U CtlBipolar(unsigned n) { return INT16U(1u << (2 * n + 1)); }
constexpr INT16U CtlStream(unsigned n) { return INT16U(1u << (8 + n)); }
constexpr INT16U CtlExtRef(unsigned n) { return INT16U(1u << (12 + n)); }
constexpr INT16U kCtlStreamMask = 0x0F00;

/* 0x2A */
constexpr INT8U kClkCounterGate = 0x03;  /* bits 1-0: counter 0 clock and gate */
constexpr INT8U kClkPortDir0 = 0x08;     /* bit 3 + port: set for direction 0x00 */
constexpr INT16U kClkOutMask = 0x60;     /* bits 6-5: output clock */
constexpr INT16U kClkOut5M = 0x20;
constexpr INT16U kClkOut10M = 0x40;
constexpr INT8U kCounterSelEvent = 0x40; /* 0x06 bit 6 */

/* ---------------------------------------------------------------- the board's variant row */
struct GorvathVariant {
  INT32U type;
  const char* name;
  INT16U channels;       /* analog outputs */
  INT16U code_span;      /* converter codes: 4096 */
  INT16U pacer_mhz;      /* pacer time base, MHz */
  INT32U max_rate;       /* highest stream rate */
  INT32U pacer_limit;    /* highest rate the pacer itself makes */
  INT32U fixed_clocks[2];/* rates of the fixed output clocks (bits 6-5 = 01, 10) */
  INT32U max_count;      /* largest stream in samples */
  INT16U dio_ports;
  FP32 counter_clock_hz; /* counter 0 in pulse output */
};
const GorvathVariant* FindVariant(INT32U device_type);

/* output kinds of a channel */
constexpr INT16U kKindVoltage = 0;
constexpr INT16U kKindCurrent = 1;

struct CALIB_INFO {
  INT16U gain_trim[4];
  INT16U offs_trim[4];
};

struct DEVICE_DATA {
  LUM_DEVICE_HEAD_FIELDS

  CALIB_INFO calib_info;     /* room for trims; the calibration keeps its own */
  INT16U output_type[4];     /* kKindVoltage or kKindCurrent per channel */
  INT16U sync_flag;
  FP32 ao_max_vol[4], ao_min_vol[4];
  FP32 ao_max_cur[4], ao_min_cur[4];
  INT16U ao_src[4];          /* reference: 0 internal, 1 external */
  AORANGESET ao_range_set[4];/* last record accepted through property 17 */

  /* the waveform stream that runs (committed only by a start the kernel accepted) */
  INT16U enabled_chan;       /* channel mask */
  INT16U* user_buf;          /* the caller's buffer, locked while the stream runs */
  INT32U conv_num;           /* samples in it */
  INT32U sample_rate;
  INT16U divisor1, divisor2;

  /* counter 0 */
  INT32U first_count[3], pre_count[3], err_count[3], overflow[3];

  INT8U port_dir[2];         /* direction byte last set per port */
  INT8U do_prestate[2];
};

LUM_STATIC_ASSERT(offsetof(DEVICE_DATA, fd) == offsetof(LUM_DEVICE_HEAD, fd), "head");

/* the record behind a handle and its board row: nullptr for a null handle */
inline DEVICE_DATA* Dev(PTR_T handle) { return reinterpret_cast<DEVICE_DATA*>(handle); }
inline INT32S Fd(const DEVICE_DATA* dev) { return INT32S(dev->fd); }

/* register reads whose failure the caller must see (read-modify-write paths): false when the
 * kernel refused the read */
bool ReadWord(INT32S fd, INT16U reg, INT16U* value);
bool ReadByte(INT32S fd, INT16U reg, INT8U* value);
inline bool ReadWord(const DEVICE_DATA* dev, INT16U reg, INT16U* value) { return ReadWord(Fd(dev), reg, value); }
inline bool ReadByte(const DEVICE_DATA* dev, INT16U reg, INT8U* value) { return ReadByte(Fd(dev), reg, value); }

/* ---------------------------------------------------------------- analog output (dll_ao.cpp) */
INT32S AORangeSet(PTR_T phandle, INT16U output_type, INT16U channel, INT16U ref_src, FP32 max_value, FP32 min_value);
INT32S AOScale(PTR_T phandle, INT16U channel, FP32 output_value, INT16U output_type, INT16U* bin_data);
INT32S AOBinaryOut(PTR_T phandle, INT16U channel, INT16U bin_data);
/* the range, reference and full-scale bits of channel n from the stored settings, applied to `ctrl` */
INT16U ChannelBits(const DEVICE_DATA* dev, unsigned n, INT16U ctrl);

/* ---------------------------------------------------------------- pacer */
VOID PacerSetup(const DEVICE_DATA* dev, INT32S rate);

}  // namespace lum::gorvath

#endif

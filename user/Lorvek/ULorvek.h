/*
 * The Lorvek boards (Lorvek, Lorvek B): registers, the device record, the table of variants and
 * the board's internal helpers. Every source of drv_lorvek includes this header.
 */
#ifndef ULORVEK_H
#define ULORVEK_H

#include <stddef.h>

#include "lorvek_scan.h"
#include "plugin.h"

namespace lum::lorvek {

/* ---------------------------------------------------------------- registers (offsets from the I/O base) */
constexpr INT16U REG_AD_DATA = 0x00;   /* read word: FIFO; write byte 1: software trigger */
constexpr INT16U REG_RANGE = 0x02;     /* gain/polarity/mode byte of the selected channel */
constexpr INT16U REG_SCAN_START = 0x04;
constexpr INT16U REG_SCAN_STOP = 0x05;
constexpr INT16U REG_CONTROL = 0x06;   /* word: conversion source bits 2-0, bits 15 and 6 kept */
constexpr INT16U REG_STATUS = 0x07;    /* bit 0 set while the FIFO is empty */
constexpr INT16U REG_DELAY = 0x08;     /* read only as a delay; written 0 after a configuration */
constexpr INT16U REG_SCAN_END = 0x09;  /* written 0 after a configuration */
constexpr INT16U REG_TRIM = 0x12;      /* word: trim selector x 256 + value */

constexpr INT16U CTRL_SOURCE_BITS = 0x0007; /* non-zero: an acquisition or conversion runs */
constexpr INT16U CTRL_SOFTWARE = 0x0001;
constexpr INT16U CTRL_EXTERNAL = 0x000C;
constexpr INT16U CTRL_KEEP = 0x8040;        /* bits every write keeps */
constexpr INT16U CTRL_CALIBRATE = 0x8001;   /* reference inputs, software conversions */
constexpr INT8U STATUS_FIFO_EMPTY = 0x01;
constexpr INT16U WORD_FIFO_EMPTY = 0x0100;  /* the status bit as seen in a word read of 0x06 */

/* ---------------------------------------------------------------- board data */
constexpr INT16U kHalfFifo = 512;           /* the unit of every background acquisition */
constexpr INT32U kFifoSize = 1024;
constexpr INT32U kMaxRate = 250000;
constexpr INT32U kMinRate = 154;
constexpr INT32U kMaxDmaCount = 0x100000;
constexpr INT16U kPacerClockMHz = 10;       /* the pacer's 10 MHz base */
constexpr INT32U kPacerBaseHz = 10000000;
constexpr INT32U kSoftwarePolls = 2048;     /* status reads of a software conversion */
constexpr INT32U kExternalPolls = 1000;     /* status reads of an externally triggered one */
constexpr INT16U kDelayReads = 10;          /* GetOneSample's delay: delaytime - 1 reads of 0x08 */
constexpr INT16U kMaxGainArg = 32;

/* full scale per gain code (0.0: not a code of the board); codes above 15 are unipolar */
extern const FP32 max_volt_Lorvek[kMaxGainArg + 1];

/* One row per device type: what the operations ask the table instead of the type. */
struct Variant {
  INT32U device_type;
  bool int_single; /* DLL_FAIIntStart served */
};
/* the row of a Lorvek type, NULL for any other type */
const Variant* FindVariant(INT32U device_type);

/* ---------------------------------------------------------------- the device record */
struct DEVICE_DATA {
  LUM_DEVICE_HEAD_FIELDS
  INT16U gain_array[kScanChannels]; /* gain code last configured per physical channel */
  INT32U sd_mask[2];                /* channel c: bit c % 32 of word c / 32, set = part of a pair */
  INT16U start_chan, stop_chan;     /* first and last physical channel of the configured scan */
  INT16U num_chan;                  /* logical channels of the last configuration */
  INT16U* user_buf;                 /* the running acquisition's buffer */
  INT16U trig_mode, clk_src, cyclic;
  INT16U half_fifo_size;
  INT16U int_cnt;
  INT32U conv_num;                  /* samples in the buffer */
  INT32U sample_rate;               /* Hz */
  INT16U divisor1, divisor2;        /* pacer divisors */
  INT16U overrun_flag;
  /* the running acquisition's scan: the gain code of each sample position, so that a later
   * configuration or a refused start does not change how its samples are scaled */
  INT16U acq_gain[kScanChannels];
  INT16U acq_nchan;
  INT32U buf_locked;                /* 1 while an interrupt acquisition's buffer is locked */
};

static inline DEVICE_DATA* Dev(PTR_T handle) { return reinterpret_cast<DEVICE_DATA*>(handle); }
static inline INT32S Fd(const DEVICE_DATA* d) { return static_cast<INT32S>(d->fd); }

/* ---------------------------------------------------------------- analog input helpers (ai_*.cpp) */
/* true when `gain` is a code of the board */
bool CheckGain(INT16U gain);
/* full scale and polarity offset of a gain code; ERR_INVALID_GAIN for a code the board lacks */
INT32S GetScaleInfo(INT16U gain, FP32* max_volt, INT16U* gain_offset);
/* volts of a reading: signed difference to the offset over the span above it */
FP32 AIScale(INT16U raw, FP32 max_volt, INT16U gain_offset);
/* checks a configuration without touching the board: 0, ERR_INVALID_CHANNEL or ERR_INVALID_GAIN */
INT32S CheckRangeSet(const DEVICE_DATA* dev, INT16U start, INT16U num, const INT16U* gain_list);
/* programs the scan: `num` logical channels from `start` with one gain code each */
INT32S ExAIRangeSet(DEVICE_DATA* dev, INT16U start, INT16U num, const INT16U* gain_list);
/* one polled conversion of the next channel of the scan; ERR_TIMEOUT when none arrives */
INT32S AIBinaryIn(DEVICE_DATA* dev, INT16U trigmode, INT16U* sample);
/* the pacer counters: the parking pair for `rate` 255, else the record's divisors */
VOID PacerSetup(DEVICE_DATA* dev, INT32S rate);

}  // namespace lum::lorvek

#endif

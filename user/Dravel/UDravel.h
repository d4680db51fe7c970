/*
 * The Dravel boards (Dravel, Dravel L): registers, the device record, the table of variants and
 * the board's internal helpers. Every source of drv_dravel includes this header.
 */
#ifndef UDRAVEL_H
#define UDRAVEL_H

#include <stddef.h>
#include <sys/time.h>

#include "counter.h"
#include "plugin.h"

namespace lum::dravel {

/* ---------------------------------------------------------------- registers (offsets from the I/O base) */
constexpr INT16U REG_AD_DATA = 0x00;    /* read word: sample; write: software conversion */
constexpr INT16U REG_RANGE = 0x02;      /* range byte of the selected queue entries */
constexpr INT16U REG_QUEUE_START = 0x04;
constexpr INT16U REG_QUEUE_STOP = 0x05;
constexpr INT16U REG_CONTROL = 0x06;    /* word: trigger bits 0-2, bit 6 counter 0 clock, bit 15 */
constexpr INT16U REG_STATUS = 0x07;     /* bit 0 set while the FIFO is empty */
constexpr INT16U REG_QUEUE_END0 = 0x08; /* written 0 after the queue has been programmed */
constexpr INT16U REG_QUEUE_END1 = 0x09;
constexpr INT16U REG_AO0 = 0x0A;        /* output codes 0x0A + 2c; a 32-bit read: sync strobe */
constexpr INT16U REG_AO_CONTROL = 0x0E;
constexpr INT16U REG_DIO0 = 0x10, REG_DIO1 = 0x11;
constexpr INT16U REG_COUNTER0 = 0x18, REG_COUNTER1 = 0x1A, REG_COUNTER2 = 0x1C, REG_TIMER_CTRL = 0x1E;

/* control register */
constexpr INT16U CTRL_TRIGGER_BITS = 0x0007;
constexpr INT16U CTRL_TRIGGER_PACER = 0x0002; /* an acquisition runs */
constexpr INT16U CTRL_SOFTWARE = 0x0001;
constexpr INT16U CTRL_EXTERNAL = 0x000C;
constexpr INT16U CTRL_KEEP = 0x8040;          /* bits kept when the trigger bits are cleared */
constexpr INT16U CTRL_COUNTER0_EXT = 0x0040;
constexpr INT8U STATUS_FIFO_EMPTY = 0x01;
/* output control, channel c: bit 8c 10 V, 8c+1 unipolar, 8c+2 external reference */
constexpr INT16U AO_SYNC_BITS = 0x0808;

/* ---------------------------------------------------------------- board data */
constexpr INT16U kChannels = 16;
constexpr INT16U kHalfFifo = 512;            /* the unit of every background acquisition */
constexpr INT32U kMaxRate = 250000;
constexpr INT32U kMinDmaRate = 154;
constexpr INT32U kMaxCount = 0x100000;
constexpr INT16U kPacerClockMHz = 10;
constexpr INT32U kSoftwarePolls = 2048;       /* status reads of a software conversion */
constexpr INT32U kExternalPolls = 1000;       /* status reads of an externally triggered one */
constexpr INT16U kMaxRangeCode = 19;
constexpr INT16U kAoChannels = 2;

/* full scale per range code (0.0: not a range of the board); codes 16-19 are unipolar */
extern const FP32 max_volt_Dravel[32];

/* One row per device type: what the operations ask the table instead of the type. */
struct Variant {
  INT32U device_type;
  bool ai_config;     /* DLL_AIConfig served */
  bool int_scan;      /* DLL_FAIIntScanStart served */
  bool ao;            /* outputs and the synchronous update */
  bool ao_properties; /* properties 16 and 17 (else 62) */
};
/* the row of a Dravel type, NULL for any other type */
const Variant* FindVariant(INT32U device_type);

/* ---------------------------------------------------------------- the device record */
struct DEVICE_DATA {
  LUM_DEVICE_HEAD_FIELDS
  INT16U fai_stopped;            /* 0 from the start of an acquisition, 1 after a stop */
  INT8U do_prestate[2];          /* output-port shadow */
  /* counter 0 */
  LumEventState event;           /* event counting */
  LumFreqState freq;             /* frequency measurement */
  /* outputs */
  INT8U output_type[2];          /* always 0 (voltage) */
  FP32 ao_max_vol[2], ao_min_vol[2]; /* configured range per output (0.0 until configured) */
  INT16U ao_src[2];              /* 0 internal, 1 external reference */
  INT16U sync_flag;              /* synchronous update enabled */
  /* analog input */
  INT16U gain_array[16];         /* range code of each programmed queue entry, in queue order */
  INT32U sd_mask;                /* bit n: channel n is part of a differential pair */
  INT16U start_chan, stop_chan;  /* first and last channel of the programmed queue */
  INT16U num_codes;              /* range codes of the programmed queue (one per sample position) */
  INT16U num_chan;               /* queue length, counting the skipped odd channels of pairs */
  INT16U* user_buf;              /* the caller's acquisition buffer */
  INT16U trig_mode, clk_src, trig_src, cyclic;
  INT16U half_fifo_size;
  INT16U int_cnt;
  INT32U conv_num;               /* samples of the acquisition (buffer length) */
  INT32U sample_rate;            /* requested rate */
  INT16U divisor1, divisor2;     /* pacer divisors */
  INT32U buf_locked;             /* 1 while the buffer is locked for a running acquisition */
  /* the manual A/D calibration screen, per channel */
  FP32 ad_decimal[16];           /* last averaged reading */
  FP32 ad_voltage[16];           /* ... in volts */
  FP32 ad_span[16];              /* span in volts of the range selected */
};

static inline DEVICE_DATA* Dev(PTR_T handle) { return reinterpret_cast<DEVICE_DATA*>(handle); }
static inline INT32S Fd(const DEVICE_DATA* d) { return static_cast<INT32S>(d->fd); }

/* ---------------------------------------------------------------- analog input helpers (dll_ai.cpp) */
/* true when `code` is a range of the board */
bool GainValid(INT16U code);
/* programs the queue: `num_chan` entries from `start_chan` with one code each */
INT32S user_ai_range_set(DEVICE_DATA* dev, INT16U start_chan, INT16U num_chan, const INT16U* gain_list);
/* independent inputs left by the differential mask */
INT16U IndependentInputs(INT32U sd_mask);
/* one polled conversion of the next queue entry */
INT32S user_gp_ai(DEVICE_DATA* dev, INT16U trig_mode, INT16U chan, INT16U* reading);
/* full scale and offset of a range code; ERR_INVALID_GAIN for a code the board lacks */
INT32S user_get_scale_info(INT16U code, FP32* max_volt, INT16U* offset);
INT32S user_gp_aiscale(INT16U reading, FP32 max_volt, INT32U max_count, INT32U offset, FP32* voltage);
/* the pacer counters: the parking pair for `arg` -1, else the record's divisors */
VOID PacerSetup(DEVICE_DATA* dev, INT32S arg);

/* ---------------------------------------------------------------- shared between the operations */
/* control word (n x 64) | 0x39 and a zero count: counter n parked */
VOID ResetCounter(DEVICE_DATA* dev, INT16U n);

}  // namespace lum::dravel

extern "C" {
DLL_EXPORT INT32S DLL_FAIStop(PTR_T phandle);
}

#endif

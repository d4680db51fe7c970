/*
 * Taviro family core: the device record and the internal routines shared by the plug-ins built
 * on the Taviro design (drv_taviro, and with their own board configuration drv_jexil and
 * drv_kalvor). Board differences live in the plug-in's board configuration, the constant
 * records `kBoard` (board_cfg.cpp) and `kOutCnt` (outcnt_cfg.cpp) that each plug-in defines,
 * and in its variant table; these sources never test a plug-in by name.
 */
#ifndef TAVIRO_CORE_H
#define TAVIRO_CORE_H

#include <sys/time.h>

#include <array>
#include "plugin.h"

namespace lum::taviro {

/* register map (offsets from the I/O base) */
#define TAV_REG_AD_DATA 0    /* read word: sample; write: software trigger */
#define TAV_REG_RANGE 2      /* range control of the addressed channel(s) */
#define TAV_REG_MUX_START 4
#define TAV_REG_MUX_STOP 5
#define TAV_REG_CONTROL 6    /* control register (word) */
#define TAV_REG_STATUS 7     /* bit 0 set while no sample is available */
#define TAV_REG_FIFO_CLEAR 8 /* written 0 after a scan is programmed; dummy reads for delays */
#define TAV_REG_FIFO_CLEAR2 9
#define TAV_REG_AO0 10
#define TAV_REG_AO1 12
#define TAV_REG_AO_REF 14
#define TAV_REG_DI0 16
#define TAV_REG_DI1 17
#define TAV_REG_COUNTER0 24
#define TAV_REG_COUNTER1 26
#define TAV_REG_COUNTER2 28
#define TAV_REG_TIMER_CTRL 30

#define TAV_CTRL_COUNTER_EXT 0x40 /* counter 0 counts its external input */

typedef struct DEVICE_DATA {
  LUM_DEVICE_HEAD_FIELDS

  /* polled input: the programmed scan */
  INT16U gain_array[32];
  INT32U sd_mask;
  INT16U start_chan;
  INT16U stop_chan;
  INT16U num_chan;
  INT16U scan_list[32]; /* physical channel of each logical channel of the programmed scan */

  /* interrupt acquisition */
  INT16U fai_running;
  INT16U* user_buf;
  INT32U conv_num;
  INT32U sample_rate;
  INT16U divisor1;
  INT16U divisor2;
  INT16U clk_src;
  INT16U cyclic;
  INT16U int_cnt;
  INT16U half_fifo_size;
  INT16U trig_mode; /* DMA start: the trigger mode asked for */

  /* analog output, per channel */
  FP32 ao_max_vol[2];
  FP32 ao_min_vol[2];
  INT16U ao_src[2];
  INT8U output_type[2];
  AORANGESET ao_range_set[2];
  INT16U sync_flag; /* outputs wait for the synchronous-update strobe (boards that have it) */

  /* counters, index = counter number (only 0 is used) */
  INT32U first_count[3];
  INT32U pre_count[3];
  INT32U err_count[3];
  INT32U overflow[3];
  INT32U freq_precount[3];
  struct timeval freq_pretick[3];
} DEVICE_DATA;

LUM_STATIC_ASSERT(offsetof(DEVICE_DATA, devinfo) == offsetof(LUM_DEVICE_HEAD, devinfo), "head");
LUM_STATIC_ASSERT(offsetof(DEVICE_DATA, fd) == offsetof(LUM_DEVICE_HEAD, fd), "head");

/* ---------------------------------------------------------------- board variants
 * One row per device type; every board-specific decision consults it. */
struct TaviroVariant {
  INT32U type{};              /* device type (devinfo.deviceID) */
  const char* name{};
  INT16U phys_chans{};        /* P: physical input channels */
  const INT16U* gain_codes{}; /* valid gain codes */
  INT16U ngain{};
  const FP32* max_volt{};     /* full scale by gain code, 32 entries */
  INT16U fifo_size{};         /* samples */
  INT16U half_fifo{};         /* samples per FIFO half */
  INT8U ao_channels{};        /* 0: no analog output */
  INT8U has_dio_counter{};    /* digital ports and counter 0 */
  INT8U high_gain{};          /* pacer limit by gain class (GetMaxRate) */
  INT8U belvane{};            /* Belvane types: single-ended only */
  INT8U corvix{};             /* Corvix types */
  INT32U pacer_limit{};       /* S/s; high-gain types: GetMaxRate */
};

/* a full-scale table by gain code from the codes a board has; unused codes stay 0 */
struct GainVolts {
  INT16U code;
  FP32 volts;
};
template <size_t N>
constexpr std::array<FP32, 32> full_scale_by_code(const GainVolts (&codes)[N]) {
  std::array<FP32, 32> table{};
  for (const GainVolts& g : codes) table[g.code] = g.volts;
  return table;
}

/* the row of a device type, or NULL for a type this plug-in does not know (24) */
const TaviroVariant* FindVariant(INT32U device_type);

/* ---------------------------------------------------------------- board configuration
 * What differs between the plug-ins built on the Taviro input and acquisition code. Each
 * plug-in defines the one `kBoard` (its board_cfg.cpp) as a constexpr record. */
struct TaviroBoardCfg {
  const TaviroVariant* variants{}; /* the device types this plug-in serves */
  INT32U nvariants{};
  INT16U sample_mask{};        /* bits of the data word that carry the sample */
  INT32U full_scale{};         /* converter codes: 4096 (12 bits) or 65536 (16 bits) */
  FP32 bipolar_offset{};       /* scaling offset of the bipolar codes (below 16) */
  INT32U soft_polls{};         /* status polls after the first one (software trigger) */
  INT32U ext_polls{};          /* status polls waiting for an external trigger */
  INT8U fai_busy_request{};    /* ask the kernel (0x6110/0x6111) whether an acquisition runs */
  INT16U fai_busy_source{};    /* conversion-source value a single-channel start answers 43 (0: none) */
  INT32U fai_rate_limit{};     /* highest interrupt-acquisition rate, S/s */
  INT16U fai_single_ctrl[2]{}; /* control masks ANDed in before a single channel is programmed (0: none) */
  INT16U fai_scan_ctrl{};      /* control mask ANDed in before a scan is programmed */
  INT8U fai_running_guard{};   /* terminate does nothing before the first successful start */
  INT8U tcmux_known_ok{};      /* DLL_TCMuxRead answers 0 for a known type (else always 24) */
};

extern LUM_HIDDEN const TaviroBoardCfg kBoard;

/* ---------------------------------------------------------------- polled input (dll_ai.cpp) */
INT32S CheckGain(PTR_T phandle, INT16U gain);
VOID GetScaleInfo(PTR_T phandle, INT16U gain, FP32* max_volt, FP32* gain_offset);
INT32S AIRangeSet(PTR_T phandle, INT16U start, INT16U num, INT16U* gain_list, INT16U gain_range);
INT32S GetOneSample(DEVICE_DATA* privdata, INT16U delaytime, INT16U* pbuf);
INT32S AIBinaryIn(PTR_T phandle, INT16U trigmode, INT16U channel, INT16U* reading);
INT32S AIScale(DEVICE_DATA* privdata, INT16U raw, FP32 max_volt, INT16U gain_offset, FP32* scaled);
INT32U GetMaxRate(PTR_T phandle);
VOID PacerSetup(DEVICE_DATA* privdata, INT8U rate);

/* ---------------------------------------------------------------- analog output (dll_ao.cpp) */
INT32S CheckInternalRef(PTR_T phandle, FP32 max_value, FP32 min_value);
INT32S CheckExternalRef(PTR_T phandle, FP32 max_value, FP32 min_value);
INT32S AORangeSet(PTR_T phandle, INT16U output_type, INT16U channel, INT16U ref_src, FP32 max_value, FP32 min_value);
INT32S AOScale(PTR_T phandle, INT16U channel, FP32 output_value, INT16U* bin_data);
INT32S AOBinaryOut(PTR_T phandle, INT16U channel, INT16U bin_data);

/* ---------------------------------------------------------------- exported operations */
extern "C" {
DLL_EXPORT INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle);
DLL_EXPORT INT32S DLL_DeviceClose(PTR_T* phandle);
DLL_EXPORT INT32S DLL_AIConfig(PTR_T phandle, PT_AIConfig* lpAIConfig);
DLL_EXPORT INT32S DLL_AIBinaryIn(PTR_T phandle, PT_AIBinaryIn* lpAIBinaryIn);
DLL_EXPORT INT32S DLL_AIScale(PTR_T phandle, PT_AIScale* lpAIScale);
DLL_EXPORT INT32S DLL_AIVoltageIn(PTR_T phandle, PT_AIVoltageIn* lpAIVoltageIn);
DLL_EXPORT INT32S DLL_MAIConfig(PTR_T phandle, PT_MAIConfig* lpMAIConfig);
DLL_EXPORT INT32S DLL_MAIBinaryIn(PTR_T phandle, PT_MAIBinaryIn* lpMAIBinaryIn);
DLL_EXPORT INT32S DLL_MAIVoltageIn(PTR_T phandle, PT_MAIVoltageIn* lpMAIVoltageIn);
DLL_EXPORT INT32S DLL_TCMuxRead(PTR_T phandle, PT_TCMuxRead* lpTCMuxRead);
DLL_EXPORT INT32S DLL_AOConfig(PTR_T phandle, PT_AOConfig* lpAOConfig);
DLL_EXPORT INT32S DLL_AOBinaryOut(PTR_T phandle, PT_AOBinaryOut* lpAOBinaryOut);
DLL_EXPORT INT32S DLL_AOVoltageOut(PTR_T phandle, PT_AOVoltageOut* lpAOVoltageOut);
DLL_EXPORT INT32S DLL_AOScale(PTR_T phandle, PT_AOScale* lpAOScale);
DLL_EXPORT INT32S DLL_WritePortByte(PTR_T phandle, PT_WritePortByte* lpWritePortByte);
DLL_EXPORT INT32S DLL_WritePortWord(PTR_T phandle, PT_WritePortWord* lpWritePortWord);
DLL_EXPORT INT32S DLL_ReadPortByte(PTR_T phandle, PT_ReadPortByte* lpReadPortByte);
DLL_EXPORT INT32S DLL_ReadPortWord(PTR_T phandle, PT_ReadPortWord* lpReadPortWord);
DLL_EXPORT INT32S DLL_CounterEventStart(PTR_T phandle, PT_CounterEventStart* lpCounterEventStart);
DLL_EXPORT INT32S DLL_CounterEventRead(PTR_T phandle, PT_CounterEventRead* lpCounterEventRead);
DLL_EXPORT INT32S DLL_CounterFreqStart(PTR_T phandle, PT_CounterFreqStart* lpCounterFreqStart);
DLL_EXPORT INT32S DLL_CounterFreqRead(PTR_T phandle, PT_CounterFreqRead* lpCounterFreqRead);
DLL_EXPORT INT32S DLL_CounterPulseStart(PTR_T phandle, PT_CounterPulseStart* lpCounterPulseStart);
DLL_EXPORT INT32S DLL_CounterReset(PTR_T phandle, INT32U channel);
DLL_EXPORT INT32S DLL_FAIIntStart(PTR_T phandle, PT_FAIIntStart* lpFAIIntStart);
DLL_EXPORT INT32S DLL_FAIIntScanStart(PTR_T phandle, PT_FAIIntScanStart* lpFAIIntScanStart);
DLL_EXPORT INT32S DLL_FAICheck(PTR_T phandle, PT_FAICheck* lpFAICheck);
DLL_EXPORT INT32S DLL_FAITransfer(PTR_T phandle, PT_FAITransfer* lpFAITransfer);
DLL_EXPORT INT32S DLL_FAITerminate(PTR_T phandle);
DLL_EXPORT INT32S DLL_EnableEvent(PTR_T phandle, PT_EnableEvent* lpEnableEvent);
DLL_EXPORT INT32S DLL_CheckEvent(PTR_T phandle, PT_CheckEvent* lpCheckEvent);
DLL_EXPORT INT32S DLL_ClearFlag(PTR_T phandle, INT32U ID);
DLL_EXPORT INT32S DLL_DeviceSetProperty(PTR_T phandle, PT_DeviceSetParam* lpDeviceSetParam);
DLL_EXPORT INT32S DLL_DeviceGetProperty(PTR_T phandle, PT_DeviceGetParam* lpDeviceGetParam);
DLL_EXPORT INT32S DLL_DioReadDIPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer);
DLL_EXPORT INT32S DLL_DioWriteDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer);
DLL_EXPORT INT32S DLL_DioReadDOPorts(PTR_T phandle, INT32U portstart, INT32U portcount, INT8U* buffer);
DLL_EXPORT INT32S DLL_DeviceCalibrate(PTR_T phandle);
DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2);
}  // extern "C"

}  // namespace lum::taviro

#endif

/*
 * Eskran boards: the register map, the device record and the internal routines of drv_eskran.
 *
 * The board is a 16-channel (8 differential) 12-bit multifunction card: a multiplexer whose
 * channel pointer advances after every conversion, one 12-bit output, two digital ports and an
 * 8254 whose counters 1 and 2 pace acquisitions and whose counter 0 is the user's. Every
 * register is a byte register and every access goes through PortOp. The two variants differ
 * only in their input ranges (eskran_variants.cpp).
 */
#ifndef UESKRAN_H
#define UESKRAN_H

#include <stddef.h>

#include "counter.h"
#include "plugin.h"

namespace lum::eskran {

/* ---------------------------------------------------------------- register map */
enum EskranReg : INT16U {
  REG_AD_LOW = 0,       /* read: data bits 3-0 in bits 7-4, channel in bits 3-0; write: start */
  REG_AD_HIGH = 1,      /* read: data bits 11-4; write: range of the channel at the pointer */
  REG_MUX = 2,          /* stop channel in bits 7-4, start channel in bits 3-0 */
  REG_DIO0 = 3,         /* digital input / output port 0 */
  REG_AO_LOW = 4,       /* output data bits 3-0 in bits 7-4 */
  REG_AO_HIGH = 5,      /* output data bits 11-4 */
  REG_FIFO_INT = 6,     /* 1: FIFO half-full interrupt */
  REG_STATUS = 8,       /* read: status bits; write: clears the interrupt flag */
  REG_CONTROL = 9,      /* trigger source, interrupt per conversion */
  REG_CLOCK = 10,       /* pacer preparation; counter 0 clock selection */
  REG_DIO1 = 11,        /* digital input / output port 1 */
  REG_COUNTER0 = 12,
  REG_COUNTER1 = 13,
  REG_COUNTER2 = 14,
  REG_TIMER_CTRL = 15,
  REG_ACQ_PREP = 20,    /* written 0 when an acquisition is prepared */
  REG_FIFO_RESET = 25,  /* written 0 before the FIFO interrupt is enabled */
};

constexpr INT8U STATUS_BUSY = 0x80;   /* a conversion is running */
constexpr INT8U STATUS_READY = 0x10;  /* a conversion has completed (interrupt flag) */
constexpr INT8U CTRL_SOFTWARE = 0;
constexpr INT8U CTRL_EXTERNAL = 2;
constexpr INT8U CTRL_PACER = 3;
constexpr INT8U CTRL_INT_EACH = 0x80; /* interrupt after every conversion */
constexpr INT8U CLOCK_COUNTER0_100K = 2; /* counter 0 clocked at 100 kHz */

constexpr INT16U HALF_FIFO = 512;          /* samples per FIFO half */
constexpr INT32U MAX_AI_RATE = 100000;     /* samples per second */
constexpr INT32U AI_FULL_COUNT = 4096;     /* 12-bit converter */
constexpr INT16U BIPOLAR_ZERO = 2048;
constexpr INT16U SAMPLE_TIMEOUT = 0xFFFF;  /* GetOneSample: no conversion */
constexpr INT32U BUSY_POLLS = 2047;        /* status polls while a conversion is busy */
constexpr INT32U RANGE_SETTLE_READS = 29;  /* status reads after a range write */
constexpr INT16U CHANGE_GAIN_TIME = 80;    /* extra status reads before the first sample after a range change */
constexpr FP32 COUNTER0_CLOCK_HZ = 100000.0f;
constexpr INT16U USER_COUNTER = 0;

/* ---------------------------------------------------------------- board variants */
struct EskranVariant {
  INT32U type;             /* device type (deviceID) */
  const char* name;
  INT16U max_gain_code;    /* highest range code */
  const FP32* max_volt;    /* full scale by range code, max_gain_code + 1 entries */
};
/* the row of a device type, or nullptr for a type outside the family */
const EskranVariant* FindVariant(INT32U device_type);
/* the row a device is opened as: HDU for its own type, HGU for every other */
const EskranVariant& OpenVariant(INT32U device_type);

/* ---------------------------------------------------------------- device record */
struct AOSET {
  INT16U usAOSource; /* 0 internal reference, 1 external */
  INT16U usAOType;
  FP32 fAOMaxVol;
  FP32 fAOMinVol;
  FP32 fAOMaxCur; /* not used */
  FP32 fAOMinCur; /* not used */
};

#ifdef __i386__
LUM_STATIC_ASSERT(sizeof(AOSET) == 20 && offsetof(AOSET, fAOMaxVol) == 4 && offsetof(AOSET, fAOMinCur) == 16,
                  "AOSET layout");
#endif

/* the multi-channel read a progress count belongs to */
enum class MuxRead : INT16U { None = 0, Binary, Volts };

struct DEVICE_DATA {
  LUM_DEVICE_HEAD_FIELDS /* the kernel's device information, device type, descriptor */

  /* copied from the device information at open */
  INT32U io_base;
  INT32U io_length;
  INT32U io_dma_base;
  INT32U io_dma_length;
  INT32U board_id; /* the switch number */
  INT32U pci_slot;
  INT32U pci_bus;
  INT32U irq;

  /* digital ports */
  INT16U di_max_port_num;
  INT16U do_max_port_num;
  INT8U do_last_status[2]; /* last bytes written to the output ports */

  /* counter 0: event counting (first phase, last latch, wraps, events before the first wrap)
   * and frequency measurement (last latch, time of the last reading) */
  LumEventState evn[3];
  INT16U cnt_init_data[3];
  LumFreqState freq[3];

  /* analog output */
  AOSET ao_setting[1];

  /* polled input */
  INT32U ai_chan_config;   /* 0 single-ended, 0xFFFF differential */
  INT16U max_ai_chan_num;  /* 16, or 8 when differential */
  INT16U max_ai_gain_code; /* 8 or 11 */
  INT16U change_gain_time; /* extra status reads before a sample is taken */
  INT16U mux_chan_count;   /* progress of a multi-channel read */
  MuxRead mux_read;        /* the read that progress belongs to */
  INT16U mux_start;
  INT16U mux_num;

  /* interrupt acquisition */
  INT32U timer_clock; /* pacer input clock, Hz */
  INT16U ai_start_status;
  INT16U half_fifo_size;
  INT16U start_chan;
  INT16U stop_chan;
  INT16U num_chan;
  INT16U divisor1;
  INT16U divisor2;
  INT16U* ubuffer;
  INT32U convert_num;   /* samples */
  INT32U buffer_locked; /* ubuffer is locked in memory */
  INT16U gain_array[16];
};

LUM_STATIC_ASSERT(offsetof(DEVICE_DATA, devinfo) == offsetof(LUM_DEVICE_HEAD, devinfo), "head");
LUM_STATIC_ASSERT(offsetof(DEVICE_DATA, fd) == offsetof(LUM_DEVICE_HEAD, fd), "head");

inline DEVICE_DATA* Device(PTR_T handle) { return reinterpret_cast<DEVICE_DATA*>(handle); }

/* ---------------------------------------------------------------- register access (dll_devfun.cpp) */
/* One port request with PortType 0 and the width in DataLength: 0, or 64 when it is refused.
 * A refused read leaves *pdata as it was. */
INT32S PortOp(const DEVICE_DATA* dev, INT32U offset, VOID* pdata, INT32U len, INT32U read);
INT8U uInp(const DEVICE_DATA* dev, INT16U offset); /* 0 when refused */
INT16U uInpw(const DEVICE_DATA* dev, INT16U offset);
INT32U uInpdw(const DEVICE_DATA* dev, INT16U offset);
VOID uOutp(const DEVICE_DATA* dev, INT16U offset, INT8U data);
VOID uOutpw(const DEVICE_DATA* dev, INT16U offset, INT16U data);
VOID uOutpdw(const DEVICE_DATA* dev, INT16U offset, INT32U data);

/* ---------------------------------------------------------------- polled input (dll_ai.cpp) */
INT32S AIChannelRangeConfig(DEVICE_DATA* dev, INT16U channel, INT16U gain_code);
INT16U GetOneSample(DEVICE_DATA* dev, INT16U delaytime);
INT32S AIChannelBinaryIn(DEVICE_DATA* dev, INT16U trig_mode, INT16U channel, INT16U* bin_data);
INT32S GetChannelScaleInfo(const DEVICE_DATA* dev, INT16U gain, FP32* max_volt, FP32* gain_offset);

/* ---------------------------------------------------------------- scaling (ai_scale.cpp, pure) */
/* the 12-bit sample of a conversion's two data bytes */
constexpr INT16U AssembleSample(INT8U high, INT8U low) {
  return static_cast<INT16U>(((static_cast<INT32U>(high) << 4) & 0xFFFu) | ((static_cast<INT32U>(low) >> 4) & 0xFu));
}
/* volts = (raw - zero) x max_volt / (max_count - zero); 5 when max_count is the zero code */
INT32S AIChannelScale(INT16U raw, FP32 max_volt, INT32U max_count, INT16U gain_offset, FP32* scaled);
/* scan position of a sample's channel: (channel - start) modulo the channel count, never negative */
constexpr INT16U ScanPosition(INT16U channel, INT16U start_chan, INT16U max_chan) {
  return static_cast<INT16U>((channel % max_chan + max_chan - start_chan % max_chan) % max_chan);
}

/* ---------------------------------------------------------------- acquisition (dll_fai.cpp) */
VOID PacerSetup(const DEVICE_DATA* dev, INT8U setup);

/* ---------------------------------------------------------------- output (dll_ao.cpp) */
INT32S AOScale(const DEVICE_DATA* dev, INT16U channel, FP32 value, INT16U* bin_data);
INT32S AOBinaryOut(const DEVICE_DATA* dev, INT16U channel, INT16U bin_data);
/* code of `value` on the range [min, max]: 4095 at or above max, 0 at or below min */
INT16U AOCode(FP32 value, FP32 min, FP32 max);

/* ---------------------------------------------------------------- calibration (dll_calib.cpp) */
INT32S AD_DeviceCalibrate(DEVICE_DATA* dev);
INT32S DA_DeviceCalibrate(DEVICE_DATA* dev);

/* ---------------------------------------------------------------- property entry (dll_property.cpp)
 * FIDs 108 and 109 take the PT record; the exported operations take its fields. */
INT32S SetPropertyEntry(PTR_T handle, PT_DeviceSetParam* rec);
INT32S GetPropertyEntry(PTR_T handle, PT_DeviceGetParam* rec);

/* ---------------------------------------------------------------- exported operations */
#define ESK_OP extern "C" DLL_EXPORT INT32S
ESK_OP DLL_DeviceOpen(INT8S* filename, PTR_T* phandle);
ESK_OP DLL_DeviceClose(PTR_T* phandle);
ESK_OP DLL_AIConfig(PTR_T handle, PT_AIConfig* lpAIConfig);
ESK_OP DLL_AIBinaryIn(PTR_T handle, PT_AIBinaryIn* lpAIBinaryIn);
ESK_OP DLL_AIScale(PTR_T handle, PT_AIScale* lpAIScale);
ESK_OP DLL_AIVoltageIn(PTR_T handle, PT_AIVoltageIn* lpAIVoltageIn);
ESK_OP DLL_MAIConfig(PTR_T handle, PT_MAIConfig* lpMAIConfig);
ESK_OP DLL_MAIBinaryIn(PTR_T handle, PT_MAIBinaryIn* lpMAIBinaryIn);
ESK_OP DLL_MAIVoltageIn(PTR_T handle, PT_MAIVoltageIn* lpMAIVoltageIn);
ESK_OP DLL_AOConfig(PTR_T handle, PT_AOConfig* lpAOConfig);
ESK_OP DLL_AOBinaryOut(PTR_T handle, PT_AOBinaryOut* lpAOBinaryOut);
ESK_OP DLL_AOVoltageOut(PTR_T handle, PT_AOVoltageOut* lpAOVoltageOut);
ESK_OP DLL_AOScale(PTR_T handle, PT_AOScale* lpAOScale);
ESK_OP DLL_WritePortByte(PTR_T handle, PT_WritePortByte* lpWritePortByte);
ESK_OP DLL_WritePortWord(PTR_T handle, PT_WritePortWord* lpWritePortWord);
ESK_OP DLL_ReadPortByte(PTR_T handle, PT_ReadPortByte* lpReadPortByte);
ESK_OP DLL_ReadPortWord(PTR_T handle, PT_ReadPortWord* lpReadPortWord);
ESK_OP DLL_WritePortDword(PTR_T handle, PT_WritePortDword* lpWritePortDword);
ESK_OP DLL_ReadPortDword(PTR_T handle, PT_ReadPortDword* lpReadPortDword);
ESK_OP DLL_CounterEventStart(PTR_T handle, PT_CounterEventStart* lpCounterEventStart);
ESK_OP DLL_CounterEventRead(PTR_T handle, PT_CounterEventRead* lpCounterEventRead);
ESK_OP DLL_CounterFreqStart(PTR_T handle, PT_CounterFreqStart* lpCounterFreqStart);
ESK_OP DLL_CounterFreqRead(PTR_T handle, PT_CounterFreqRead* lpCounterFreqRead);
ESK_OP DLL_CounterPulseStart(PTR_T handle, PT_CounterPulseStart* lpCounterPulseStart);
ESK_OP DLL_CounterReset(PTR_T handle, INT32U counter);
ESK_OP DLL_FAIIntStart(PTR_T handle, PT_FAIIntStart* lpFAIIntStart);
ESK_OP DLL_FAIIntScanStart(PTR_T handle, PT_FAIIntScanStart* lpFAIIntScanStart);
ESK_OP DLL_FAICheck(PTR_T handle, PT_FAICheck* lpFAICheck);
ESK_OP DLL_FAITransfer(PTR_T handle, PT_FAITransfer* lpFAITransfer);
ESK_OP DLL_FAITerminate(PTR_T handle);
ESK_OP DLL_EnableEvent(PTR_T handle, PT_EnableEvent* lpEnableEvent);
ESK_OP DLL_CheckEvent(PTR_T handle, PT_CheckEvent* lpCheckEvent);
ESK_OP DLL_ClearFlag(PTR_T handle, INT32U ID);
ESK_OP DLL_DeviceSetProperty(PTR_T handle, INT16U nID, VOID* pBuffer, INT32U dwLength);
ESK_OP DLL_DeviceGetProperty(PTR_T handle, INT16U nID, VOID* pBuffer, INT32U* pLength);
ESK_OP DLL_DioReadDIPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);
ESK_OP DLL_DioWriteDOPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);
ESK_OP DLL_DioReadDOPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);
ESK_OP DLL_DeviceCalibrate(PTR_T handle);
ESK_OP dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2);
#undef ESK_OP

}  // namespace lum::eskran

#endif

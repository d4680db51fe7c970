/*
 * The Mirsk and Nevrel USB multifunction modules: one source for drv_mirsk and drv_nevrel.
 *
 * Two axes, kept apart:
 *  - the module form (UsbForm, from the device type at open): wire order, payload lengths,
 *    channel pairs, board clock, per-form property values;
 *  - the plug-in dialect (UsbDaqTraits, one constant per plug-in in its *_dialect.cpp): which
 *    forms it serves, its lock key, resolution, gain table, and the result codes and messages
 *    where the two plug-ins answer differently.
 */
#ifndef LUM_MIRSK_H
#define LUM_MIRSK_H

#include "plugin.h"
#include "usbio.h"

/* the operations the plug-ins export (each defined in its dll_*.cpp) */
extern "C" {
INT32S DLL_FAIIntStart(PTR_T, PT_FAIIntStart*);
INT32S DLL_FAIIntScanStart(PTR_T, PT_FAIIntScanStart*);
INT32S DLL_FAICheck(PTR_T, PT_FAICheck*);
INT32S DLL_FAITransfer(PTR_T, PT_FAITransfer*);
INT32S DLL_FAIStop(PTR_T);
INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle);
INT32S DLL_DeviceClose(PTR_T* phandle);
INT32S DLL_AIConfig(PTR_T, PT_AIConfig*);
INT32S DLL_AIBinaryIn(PTR_T, PT_AIBinaryIn*);
INT32S DLL_AIScale(PTR_T, PT_AIScale*);
INT32S DLL_AIVoltageIn(PTR_T, PT_AIVoltageIn*);
INT32S DLL_MAIConfig(PTR_T, PT_MAIConfig*);
INT32S DLL_MAIBinaryIn(PTR_T, PT_MAIBinaryIn*);
INT32S DLL_MAIVoltageIn(PTR_T, PT_MAIVoltageIn*);
INT32S DLL_AOConfig(PTR_T, PT_AOConfig*);
INT32S DLL_AOBinaryOut(PTR_T, PT_AOBinaryOut*);
INT32S DLL_AOVoltageOut(PTR_T, PT_AOVoltageOut*);
INT32S DLL_AOScale(PTR_T, PT_AOScale*);
INT32S DLL_CounterEventStart(PTR_T, PT_CounterEventStart*);
INT32S DLL_CounterEventRead(PTR_T, PT_CounterEventRead*);
INT32S DLL_CounterFreqStart(PTR_T, PT_CounterFreqStart*);
INT32S DLL_CounterFreqRead(PTR_T, PT_CounterFreqRead*);
INT32S DLL_CounterPulseStart(PTR_T, PT_CounterPulseStart*);
INT32S DLL_CounterReset(PTR_T, INT32U);
INT32S DLL_EnableEvent(PTR_T, PT_EnableEvent*);
INT32S DLL_CheckEvent(PTR_T, PT_CheckEvent*);
INT32S DLL_ClearFlag(PTR_T, INT32U);
INT32S DLL_DeviceSetProperty(PTR_T, PT_DeviceSetParam*);
INT32S DLL_DeviceGetProperty(PTR_T, PT_DeviceGetParam*);
INT32S DLL_DioReadDIPorts(PTR_T, INT32U, INT32U, INT8U*);
INT32S DLL_DioWriteDOPorts(PTR_T, INT32U, INT32U, INT8U*);
INT32S DLL_DioReadDOPorts(PTR_T, INT32U, INT32U, INT8U*);
}

namespace lum::usbdaq {

enum class UsbForm : INT8U { A, M, N };

/* What a module form decides (one row per device type). */
struct FormInfo {
  INT32U device_type;
  UsbForm form;
  INT16U byte_order;        /* 1: big-endian wire */
  bool pairs;               /* differential pairs and usChanConfig/usStopChan in the records */
  bool reads_clock;         /* the board clock (4/9) is read at open */
  bool pacer_actual_rate;   /* the pacer and property 10 carry the actual rate (else the requested) */
  INT32U feature_flags[2];  /* property 40 */
  INT32U nfeature_flags;
  INT32U info125;           /* property 125 */
  INT32U info126[2];        /* property 126 */
  INT32U ninfo126;
  bool max_rate_served;     /* property 46 (the board clock) */
  bool pulse_served;        /* a clock to count pulses with */
  INT32U fai_single_max;    /* highest paced rate of a single-input acquisition */
  INT32U fai_scan_max;      /* highest paced rate of a scan */
  INT32U fai_rate_floor;    /* a paced rate must exceed this (0: any nonzero rate) */
  bool fai_go;              /* the module converts only after the start request 2/48 */
};

/* The differences between the two plug-ins. */
struct UsbDaqTraits {
  const INT32U* forms;      /* device types served */
  INT32U nforms;
  key_t sema_key_base;
  INT16U full_count;        /* full-scale count of the converters */
  INT16U mid_count;         /* code of 0 V on the bipolar ranges */
  INT16U code_mask;         /* bits of a reading (also applied to codes given to AIScale) */
  const FP32* max_volt;     /* gain-code table, 32 entries, 0: not a range */
  INT16U gain_range;        /* highest accepted gain code */
  INT32S alloc_fail;        /* open: the record cannot be allocated */
  const char* info_fail_msg; /* open: printed when 0x6A04 fails, then 101; null: the request's result */
  bool clock_locked;        /* 4/9 is read under the board lock */
  bool version_locked;      /* 127/5 is read under the board lock */
  bool null_gains_first;    /* MAIConfig: a missing gain list is 59 at once (else 67 after allocating) */
  INT32S null_reading;      /* AIBinaryIn: no reading pointer */
  const char* bad_chan_msg; /* AIBinaryIn: printed with the channel before 7, or null */
  INT32S null_bindata;      /* AOScale: no BinData pointer */
  bool ao_clamp;            /* AOScale limits the value to the range (else refuses it with 32) */
  FP64 ao_steps;            /* codes per range span */
  INT32U ao_max_code;
  bool pulse_needs_cycle;   /* a pulse cycle of one count is refused */
  bool prop2_requery;       /* property 2 repeats the device-information request */
  const char* prop17_msg;   /* printed with the record's length before property 17 is read, or null */
  bool set_len0_refused;    /* a set with Length 0 gives 10 */
  bool scan_gains_first;    /* a scan start tests its gain codes before anything else (else after
                               the settings are recorded) */
  bool go_locked;           /* the start request 2/48 is sent under the board lock */
  bool stop_module_first;   /* a stop tells the module (2/8) before the kernel (0x6108) */
};

/* the dialect of this plug-in (drv_mirsk or drv_nevrel) */
extern LUM_HIDDEN const UsbDaqTraits usb_traits;

/* The private device record. */
struct DEVICE_DATA {
  LUM_DEVICE_HEAD_FIELDS
  UsbChannel usb;           /* descriptor, board semaphore, wire order */
  const FormInfo* form;
  INT32U device_type2;      /* copy of device_type after a successful open */
  INT32U base_clk;          /* board clock, counts per second (0 on the first Mirsk form) */
  INT16U usb_speed;
  INT8U output_type[2];     /* per output channel: 0 voltage */
  FP32 ao_max_vol[2], ao_min_vol[2];
  INT16U ao_src[2];
  INT16U gain_array[16];    /* gain code per scanned position of the running acquisition */
  INT16U sd_mask;           /* single-ended/differential mask of the 16 inputs */
  INT16U start_chan, stop_chan, num_chan;
  INT16U* user_buf;
  INT16U trig_mode, clk_src, cyclic, fifo_size, half_fifo_size, fifo_enable, int_cnt;
  INT32U conv_num, sample_rate, actual_rate;
  INT16U divisor;
  INT8U do_prestate[1];     /* last byte written to the digital output port */
};

inline DEVICE_DATA* device_of(PTR_T handle) { return reinterpret_cast<DEVICE_DATA*>(handle); }

/* the row of a device type, or null */
const FormInfo* FindForm(INT32U device_type);
/* the device's form when this plug-in serves its type (else null: 24) */
const FormInfo* ServedForm(const DEVICE_DATA* dev);
inline bool is_form_a(const DEVICE_DATA* dev) { return dev->form->form == UsbForm::A; }

/* program the module pacer (2/10) */
INT32S PacerSetup(DEVICE_DATA* dev, INT32U rate);
/* the module clock the pacer divisor is computed for, in MHz */
constexpr INT16U kModuleClockMHz = 10;

/* the volts of a reading at a gain code (8 for a code the module does not have) */
INT32S ScaleReading(INT16U raw, INT32U gain, FP32* volts);

/* store an output range (no request is sent) */
INT32S AORangeSet(DEVICE_DATA* dev, INT32U output_type, INT16U channel, INT16U ref_src, FP32 max_value,
                  FP32 min_value);

/* the digital port transfers behind the frame's USB form of the port operations */
extern LUM_HIDDEN const LumUsbPorts usb_ports;

/* the frame rows both plug-ins share: digital ports (with the `portcount` 0 rule of the
 * plug-in) and events (messages printed on a failure, or null) */
LumDioRow usb_dio_row(LumTypeSet types, bool count0_reads_ok);
LumEventPolicy usb_event_policy(const char* fail_fmt);

}  // namespace lum::usbdaq

#endif
